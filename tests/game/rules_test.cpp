// The rules on text boards of the Med size (10 columns, 5 rows; one string
// per row): the neighbour flood, the victory test, and the left and right
// releases with their sounds, alarms, lives, counter and end screen.
//   .  covered safe     B  covered bee     F  flagged safe    X  flagged bee
//   U  uncovered safe   H  uncovered bee   u  uncovered safe that kept a flag
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runner/core/foundation/script_exception.h"
#include "runner/world/instances/instance.h"
#include "tests/game/game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace game_test {
namespace {

constexpr int32_t kColumns = 10, kRows = 5;
using Rows = std::vector<std::string>;

// The started board with the menu's presence, the sounds, the room
// requests, the end screen's creation and the best-times save stood in.
class RulesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign", "instance_exists", "instance_create_layer", "instance_destroy",
              "audio_play_sound", "room_goto"});
    StandInRows({kRow_obj_init_Create_0, kRow_jsons_save_encrypted});
    ASSERT_TRUE(Start(BoardWorld(false)) && Game() != nullptr) << output.text;
    g_fakes.calls.clear();
  }

  // Lays out the board and recounts every cell's bees around it.
  void Lay(const Rows& rows) {
    int32_t bees = 0;
    for (int32_t j = 0; j < kRows; ++j) {
      for (int32_t i = 0; i < kColumns; ++i) {
        const char c = rows[j][i];
        ValueGuard cell;
        cell.value = Cell(i, j);
        const bool bee = c == 'B' || c == 'X' || c == 'H';
        bees += bee;
        SetMember(cell.value, "mined", bee);
        SetMember(cell.value, "flagged", c == 'F' || c == 'X' || c == 'u');
        SetMember(cell.value, "uncovered", c == 'U' || c == 'H' || c == 'u');
      }
    }
    for (int32_t j = 0; j < kRows; ++j) {
      for (int32_t i = 0; i < kColumns; ++i) {
        ValueGuard cell, neighbors;
        cell.value = Cell(i, j);
        vsl::StructGet(Game(), Game(), cell.value, "neighbors", &neighbors.value);
        int32_t around = 0;
        for (const char* link : {"upper_left", "upper_right", "upper_center", "bottom_left",
                                 "bottom_right", "bottom_center"}) {
          ValueGuard n;
          vsl::StructGet(Game(), Game(), neighbors.value, link, &n.value);
          if (RValue_Kind(&n.value) == KIND_OBJECT) around += Member(n.value, "mined") == 1;
        }
        SetMember(cell.value, "mined_neighbors", around);
      }
    }
    vsl::Write(vsl::Obj(Game()), kVar_mines_qty, vsl::Real(bees));
    vsl::Write(vsl::Obj(Game()), kVar_bees_left, vsl::Real(bees));
  }

  // The board in the same letters.
  Rows Board() {
    Rows rows(kRows, std::string(kColumns, '?'));
    for (int32_t j = 0; j < kRows; ++j) {
      for (int32_t i = 0; i < kColumns; ++i) {
        ValueGuard cell;
        cell.value = Cell(i, j);
        const bool bee = Member(cell.value, "mined") == 1;
        const bool flag = Member(cell.value, "flagged") == 1;
        const bool open = Member(cell.value, "uncovered") == 1;
        rows[j][i] = open ? (bee ? 'H' : flag ? 'u' : 'U') : bee ? (flag ? 'X' : 'B')
                                                                  : (flag ? 'F' : '.');
      }
    }
    return rows;
  }

  void Hover(int32_t i, int32_t j) {
    ValueGuard cell;
    cell.value = Cell(i, j);
    vsl::Write(vsl::Obj(Game()), kVar_hovering, cell.value);
  }

  void Flood(int32_t i, int32_t j) {
    ValueGuard cell, result;
    cell.value = Cell(i, j);
    RValue* args[1] = {&cell.value};
    vsl_Script_check_empty_neighbors(Game(), Game(), result.value, 1, args);
  }

  bool Won() {
    ValueGuard result;
    vsl_Script_check_victory(Game(), Game(), result.value, 0, nullptr);
    return RValue_ToReal(&result.value) == 1;
  }

  void SetBeesLeft(double n) { vsl::Write(vsl::Obj(Game()), kVar_bees_left, vsl::Real(n)); }
  void Left() { Run(vsl_Object_obj_game_Mouse_56); }
  void Right() { Run(vsl_Object_obj_game_Mouse_57); }
};

const Rows kWall = {"....B.....", "....B.....", "....B.....", "....B.....", "....B....."};

TEST_F(RulesTest, TheFloodOpensTheBeeFreeRegionAndItsBorder) {
  Lay(kWall);
  Flood(0, 0);
  EXPECT_EQ(Board(), (Rows{"UUUUB.....", "UUUUB.....", "UUUUB.....", "UUUUB.....", "UUUUB....."}));
}

TEST_F(RulesTest, TheFloodLeavesABeeAloneAndKeepsFlagsOnWhatItOpens) {
  Lay({"B.........", "..........", ".F........", "..........", ".........."});
  // The bee has no bee around it: nothing opens from it.
  Flood(0, 0);
  EXPECT_EQ(Board()[0], "B.........");
  Flood(9, 4);
  const Rows board = Board();
  EXPECT_EQ(board[2][1], 'u');
  EXPECT_EQ(board[0][0], 'B');
}

TEST_F(RulesTest, VictoryNeedsEveryBeeAccountedNoWrongFlagAndTheCounterAtZero) {
  const struct {
    Rows board;
    double bees_left;
    bool won;
  } kCases[] = {
      {{"X.........", "..X.......", "..........", "..........", "........X."}, 0, true},
      {{"X.........", "..X....F..", "..........", "..........", "........X."}, 0, false},
      {{"H.........", "..X.......", "..........", "..........", "........X."}, 0, true},
      {{"X.........", "..X.......", "..........", "..........", "........X."}, 1, false},
      {{"X.........", "..B.......", "UUUUUUUUUU", "..........", "........X."}, 0, false},
      // A flagged safe cell the flood opened no longer stands in the way.
      {{"X.........", "..X.......", "...u......", "..........", "........X."}, 0, true},
  };
  for (const auto& c : kCases) {
    Lay(c.board);
    SetBeesLeft(c.bees_left);
    EXPECT_EQ(Won(), c.won) << c.board[0] << "/" << c.board[1] << "/" << c.board[2];
  }
}

TEST_F(RulesTest, AnErrorInTheVictoryTestNamesItsRowAndLine) {
  Lay(Rows(kRows, std::string(kColumns, '.')));
  vsl::Write(vsl::Obj(Game()), kVar_map_width, vsl::Real(kColumns + 1));
  std::string script = "<none>", stack;
  double line = -2;
  try {
    Won();
  } catch (KKVSLException& e) {
    script = test_support::TextOf(*e.value.obj->FindMemberByName("script"));
    line = e.value.obj->FindMemberByName("line")->real;
    ValueGuard frames;
    RValue_Copy(&frames.value, e.value.obj->FindMemberByName("stacktrace"));
    stack = test_support::AppendedText(frames.value);
    RValue_Free(&e.value);
  }
  EXPECT_EQ(script, "vsl_Script_check_victory");
  EXPECT_EQ(line, 1);
  EXPECT_NE(stack.find("vsl_Script_check_victory (line 1)"), std::string::npos) << stack;
}

TEST_F(RulesTest, ALeftReleaseUncoversPlaysAndRearmsTheHint) {
  Lay(kWall);
  Hover(0, 0);
  Left();
  EXPECT_EQ(Board()[0], "UUUUB.....");
  EXPECT_EQ(g_fakes.calls, (std::vector<Call>{{"audio_play_sound", {5, 1, 0}}}));
  EXPECT_EQ(Game()->alarm[0], 5 * 60);
  // An uncovered cell changes nothing, plays nothing, leaves the alarm.
  g_fakes.calls.clear();
  Game()->alarm[0] = 7;
  Left();
  EXPECT_TRUE(g_fakes.calls.empty());
  EXPECT_EQ(Game()->alarm[0], 7);
}

TEST_F(RulesTest, ThreeBeesLoseAndTheEndScreenComesOnTheTopLayerOnce) {
  Lay({"B.B.B.....", "..........", "..........", "..........", ".........."});
  for (int32_t bee : {0, 2, 4}) {
    Hover(bee, 0);
    Left();
  }
  EXPECT_EQ(Own(kVar_lives_left), 0);
  EXPECT_EQ(Own(kVar_game_over), 1);
  EXPECT_EQ(Own(kVar_victory), 0);
  EXPECT_EQ(g_fakes.created_layers, (std::vector<std::string>{"Instances_top"}));
  EXPECT_EQ(DebugLines("Hit a bee").size(), 3u);
  // A right release after the end leaves for the menu room.
  g_fakes.calls.clear();
  Right();
  EXPECT_EQ(g_fakes.calls, (std::vector<Call>{{"room_goto", {2}}}));
}

TEST_F(RulesTest, FlagsOnEveryBeeWin) {
  Lay({"B.........", "....B.....", "..........", "..........", ".........B"});
  for (auto [i, j] : {std::pair{0, 0}, {4, 1}, {9, 4}}) {
    Hover(i, j);
    Right();
  }
  EXPECT_EQ(Own(kVar_bees_left), 0);
  EXPECT_EQ(Own(kVar_game_over), 1);
  EXPECT_EQ(Own(kVar_victory), 1);
  EXPECT_EQ(DebugLines("victory").size(), 1u);
  EXPECT_EQ(g_fakes.created_layers.size(), 1u);
}

TEST_F(RulesTest, WhileTheMenuIsOpenReleasesLeaveTheBoard) {
  Lay(kWall);
  g_fakes.existing = {9};
  Hover(0, 0);
  Left();
  Right();
  EXPECT_EQ(Board(), kWall);
  EXPECT_TRUE(g_fakes.calls.empty());
}

TEST_F(RulesTest, TwelveFlagsOnTenBeesThenTheTwoWrongOnesRemovedWin) {
  Lay({"BBBBBBBBBB", "..........", "..........", "..........", ".........."});
  for (int32_t i = 0; i < 10; ++i) {
    Hover(i, 1 + i % 2);
    if (i < 2) Right();
  }
  for (int32_t i = 0; i < 10; ++i) {
    Hover(i, 0);
    Right();
  }
  EXPECT_EQ(Own(kVar_bees_left), 0);
  EXPECT_EQ(Own(kVar_game_over), 0);
  for (int32_t i = 0; i < 2; ++i) {
    Hover(i, 1 + i % 2);
    Right();
  }
  EXPECT_EQ(Own(kVar_bees_left), 0);
  EXPECT_EQ(Own(kVar_victory), 1);
}

// The counter is recounted from the board after every move (bees less the
// flags on covered cells and the bees hit, never below 0) rather than
// stepped by one per move, and a flag on an opened safe cell no longer
// stands in the way of victory. Stepped by one, the counter counts a
// flagged bee twice when it is opened, loses the flags it floored at 0,
// and keeps the flags a flood opened; the last two leave boards that can
// never be won. After each move: the counter, and whether the game is won.
TEST_F(RulesTest, TheCounterFollowsTheBoardInTheListedCases) {
  struct Move {
    char button;  // L uncovers, R flags
    int32_t i, j;
    double bees_left;
    bool won;
  };
  const struct {
    const char* name;
    Rows board;
    std::vector<Move> moves;
  } kCases[] = {
      // Stepped by one: 2, 1, 0 (one bee still unflagged), 0.
      {"a bee flagged, then uncovered",
       {"B.........", "....B.....", "..........", "..........", ".........B"},
       {{'R', 0, 0, 2, false}, {'L', 0, 0, 2, false}, {'R', 4, 1, 1, false},
        {'R', 9, 4, 0, true}}},
      // Stepped by one: 0, then 1 and 2 as the wrong flags go; never won.
      {"twelve flags on ten bees, then the wrong ones removed",
       {"BBBBBBBBBB", "..........", "..........", "..........", ".........."},
       {{'R', 0, 1, 9, false}, {'R', 1, 2, 8, false}, {'R', 0, 0, 7, false},
        {'R', 1, 0, 6, false},  {'R', 2, 0, 5, false}, {'R', 3, 0, 4, false},
        {'R', 4, 0, 3, false},  {'R', 5, 0, 2, false}, {'R', 6, 0, 1, false},
        {'R', 7, 0, 0, false},  {'R', 8, 0, 0, false}, {'R', 9, 0, 0, false},
        {'R', 0, 1, 0, false},  {'R', 1, 2, 0, true}}},
      // Stepped by one: 4 after the flood, 0 one flag early; never won.
      {"a flagged safe cell opened by a flood", kWall,
       {{'R', 1, 2, 4, false}, {'L', 0, 0, 5, false}, {'R', 4, 0, 4, false},
        {'R', 4, 1, 3, false}, {'R', 4, 2, 2, false}, {'R', 4, 3, 1, false},
        {'R', 4, 4, 0, true}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Lay(c.board);
    vsl::Write(vsl::Obj(Game()), kVar_game_over, vsl::Real(0));
    vsl::Write(vsl::Obj(Game()), kVar_victory, vsl::Real(0));
    vsl::Write(vsl::Obj(Game()), kVar_lives_left, vsl::Real(3));
    for (size_t m = 0; m < c.moves.size(); ++m) {
      const Move& move = c.moves[m];
      Hover(move.i, move.j);
      if (move.button == 'L') {
        Left();
      } else {
        Right();
      }
      EXPECT_EQ(Own(kVar_bees_left), move.bees_left) << "move " << m;
      EXPECT_EQ(Own(kVar_victory), move.won ? 1 : 0) << "move " << m;
    }
  }
}

// Whatever order flags come and go in, the counter is 0 once every bee is
// flagged or hit and no covered safe cell carries a flag: the game is won.
TEST_F(RulesTest, TheCounterCannotDriftFromTheFlags) {
  std::mt19937 random(7);
  const Rows kBoard = {"B..B......", "......B...", "..B.......", ".......B..", "B........B"};
  for (int32_t round = 0; round < 6; ++round) {
    Lay(kBoard);
    vsl::Write(vsl::Obj(Game()), kVar_game_over, vsl::Real(0));
    vsl::Write(vsl::Obj(Game()), kVar_victory, vsl::Real(0));
    vsl::Write(vsl::Obj(Game()), kVar_lives_left, vsl::Real(3));
    std::vector<std::pair<int32_t, int32_t>> bees, safe;
    for (int32_t j = 0; j < kRows; ++j) {
      for (int32_t i = 0; i < kColumns; ++i) (kBoard[j][i] == 'B' ? bees : safe).push_back({i, j});
    }
    std::shuffle(safe.begin(), safe.end(), random);
    safe.resize(2 + random() % 6);
    // Wrong flags first (the counter floors at 0), bees in between, a bee
    // uncovered on the way, then the wrong flags taken back.
    std::vector<std::pair<int32_t, int32_t>> moves = safe;
    moves.insert(moves.end(), bees.begin(), bees.end());
    std::shuffle(moves.begin(), moves.end(), random);
    moves.insert(moves.end(), safe.begin(), safe.end());
    const auto hit = bees[random() % bees.size()];
    for (auto [i, j] : moves) {
      ASSERT_EQ(Own(kVar_game_over), 0) << "round " << round;
      Hover(i, j);
      if (std::pair{i, j} == hit) {
        Left();
      } else {
        Right();
      }
    }
    EXPECT_EQ(Own(kVar_bees_left), 0) << "round " << round;
    EXPECT_EQ(Own(kVar_victory), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace game_test
