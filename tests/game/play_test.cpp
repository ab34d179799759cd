// The game played frame by frame in this process: the whole runner on SDL's
// dummy video driver with a fake clock, the board room shown twice its size
// through view 0, and the player's pointer and keys pushed into SDL's queue
// as window events. The driver's script pushes the events of a frame, which
// the pump hands on after the frame and the next frame's step commits, and
// reads the board back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/vsl.h"
#include "platform/window/window_feed.h"
#include "platform/window/window_input.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/game/game_world.h"
#include "tests/support/collected_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace game_test {
namespace {

constexpr int32_t kEscape = 27, kShift = 16, kControl = 17, kR = 82;

// The board as the driver reads it.
double Own(int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(Game()), id, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

double Member(const RValue& of, const char* name) {
  ValueGuard v;
  vsl::StructGet(nullptr, nullptr, of, name, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

struct CellState {
  int32_t i, j;
  double x, y;
  bool mined, uncovered, flagged;
  int32_t count;
};

std::vector<CellState> Board() {
  std::vector<CellState> cells;
  ValueGuard map;
  vsl::Read(vsl::Obj(Game()), kVar_map, &map.value);
  for (int32_t i = 0; i < 10; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      const RValue* cell = RValue_ArrayElement(RValue_ArrayElement(&map.value, i), j);
      cells.push_back({i, j, Member(*cell, "x"), Member(*cell, "y"), Member(*cell, "mined") == 1,
                       Member(*cell, "uncovered") == 1, Member(*cell, "flagged") == 1,
                       int32_t(Member(*cell, "mined_neighbors"))});
    }
  }
  return cells;
}

const CellState& At(const std::vector<CellState>& board, int32_t i, int32_t j) {
  return board[size_t(i * 5 + j)];
}

// The pointer goes to the cell's centre in window pixels, then the button
// goes down and up: released on the next frame.
void Click(int32_t button, const CellState& cell) {
  const auto x = int32_t(cell.x) * kScale, y = int32_t(cell.y) * kScale;
  WindowFeed_MouseMove(x, y);
  WindowFeed_MouseButton(button, true, x, y);
  WindowFeed_MouseButton(button, false, x, y);
}

double Seconds() {
  ValueGuard time;
  vsl::Read(vsl::Global(), kVar_time, &time.value);
  return Member(time.value, "seconds");
}

// The end screen: its instance, and whether it sits on "Instances_top".
CInstance* EndScreen(bool* on_top) {
  CInstance* found = Instance_Find(nullptr, nullptr, kObject_endgame, 0);
  if (found != nullptr) {
    CLayer* top = LayerManager_GetLayerByName(g_CurrentRoom, "Instances_top");
    *on_top = top != nullptr && top->id == found->layer;
  }
  return found;
}

double Of(CInstance* instance, int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(instance), id, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

class PlayTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // As the game's program: the draw pass, which leaves the view ports the
    // pointer is converted through, and the graphics builtins.
    Views_InstallServices();
    Played_Install();
    StandIns({"audio_play_sound", "randomize"});
    StandInRows({kRow_obj_init_Create_0, kRow_jsons_save_encrypted});
  }
  void TearDown() override {
    Played_Uninstall();
    Views_Reset();
    CollectedTest::TearDown();
  }

  int Play() { return ::game_test::Play(folder.path().string(), &log); }

  test_support::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  test_support::ScratchFolder folder;
  std::string log;
};

TEST_F(PlayTest, ReleasesUncoverAndFlagCellsAndThreeBeesLose) {
  std::vector<CellState> bees;
  CellState open{}, flag{};
  struct Seen {
    bool opened = false, region = false, flagged = false;
    std::vector<double> lives, bees_left;
    double game_over = -1, victory = -1;
    bool end_screen = false, on_top = false;
    double end_victory = -1, end_high_score = -1;
    int32_t room = -1;
  } seen;
  g_fakes.script = [&](int32_t frame) {
    if (g_CurrentRoomIndex == 2) {
      seen.room = 2;
      Command_GameEnd();
      return;
    }
    const std::vector<CellState> board = Board();
    switch (frame) {
      case 1:
        // A safe cell with no bee around (the seed gives one), a bee to
        // flag and three more to step on.
        for (const CellState& c : board) {
          if (!c.mined && c.count == 0 && open.count == 0 && open.x == 0) open = c;
          if (c.mined) bees.push_back(c);
        }
        ASSERT_GT(open.x, 0) << "no cell without bees around";
        ASSERT_GE(bees.size(), 4u);
        flag = bees[3];
        Click(1, open);
        break;
      case 3: {
        seen.opened = At(board, open.i, open.j).uncovered;
        // Every cell around the opened one is open too.
        int32_t around = 0, opened = 0;
        for (const CellState& c : board) {
          const bool near = (c.x - open.x) * (c.x - open.x) + (c.y - open.y) * (c.y - open.y) <
                            50 * 50 && !(c.i == open.i && c.j == open.j);
          around += near;
          opened += near && c.uncovered;
        }
        seen.region = around > 0 && opened == around;
        Click(2, flag);
        break;
      }
      case 5:
        seen.flagged = At(board, flag.i, flag.j).flagged;
        seen.lives.push_back(Own(kVar_lives_left));
        seen.bees_left.push_back(Own(kVar_bees_left));
        Click(1, bees[0]);
        break;
      case 7:
      case 9:
      case 11:
        seen.lives.push_back(Own(kVar_lives_left));
        seen.bees_left.push_back(Own(kVar_bees_left));
        if (frame < 11) Click(1, bees[size_t(frame - 5) / 2]);
        if (frame == 11) {
          seen.game_over = Own(kVar_game_over);
          seen.victory = Own(kVar_victory);
          CInstance* end = EndScreen(&seen.on_top);
          seen.end_screen = end != nullptr;
          if (end != nullptr) {
            seen.end_victory = Of(end, kVar_victory);
            seen.end_high_score = Of(end, kVar_high_score);
          }
          Window_InjectKey(kEscape, true);
        }
        break;
      default: break;
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_TRUE(seen.opened);
  EXPECT_TRUE(seen.region) << "the flood opens the cells around a cell without bees";
  EXPECT_TRUE(seen.flagged);
  EXPECT_EQ(seen.lives, (std::vector<double>{3, 2, 1, 0}));
  EXPECT_EQ(seen.bees_left, (std::vector<double>{14, 13, 12, 11}));
  EXPECT_EQ(seen.game_over, 1);
  EXPECT_EQ(seen.victory, 0);
  EXPECT_TRUE(seen.end_screen);
  EXPECT_TRUE(seen.on_top);
  EXPECT_EQ(seen.end_victory, 0);
  EXPECT_EQ(seen.end_high_score, 0);
  EXPECT_EQ(seen.room, 2) << "Escape leaves for room 2";
  // Uncovering plays 5, a flag 3, each bee 5 then 4.
  std::vector<double> sounds;
  for (const Call& s : Calls("audio_play_sound")) sounds.push_back(s.args[0]);
  EXPECT_EQ(sounds, (std::vector<double>{5, 3, 5, 4, 5, 4, 5, 4}));
}

TEST_F(PlayTest, FlagsOnEveryBeeWin) {
  std::vector<CellState> bees;
  struct Seen {
    double game_over = -1, victory = -1, high_score = -1;
    bool end_screen = false, on_top = false;
    double end_victory = -1, end_high_score = -1;
  } seen;
  g_fakes.script = [&](int32_t frame) {
    if (frame == 1) {
      for (const CellState& c : Board()) {
        if (c.mined) bees.push_back(c);
      }
    }
    const size_t k = size_t(frame - 1) / 2;
    if (frame % 2 == 1 && k < bees.size()) {
      Click(2, bees[k]);
      return;
    }
    if (frame == int32_t(bees.size()) * 2 + 2) {
      seen.game_over = Own(kVar_game_over);
      seen.victory = Own(kVar_victory);
      seen.high_score = Own(kVar_high_score);
      CInstance* end = EndScreen(&seen.on_top);
      seen.end_screen = end != nullptr;
      if (end != nullptr) {
        seen.end_victory = Of(end, kVar_victory);
        seen.end_high_score = Of(end, kVar_high_score);
      }
      Command_GameEnd();
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_EQ(bees.size(), 15u);
  EXPECT_EQ(seen.game_over, 1);
  EXPECT_EQ(seen.victory, 1);
  EXPECT_EQ(seen.high_score, 1) << "a game of seconds beats 0:59:59";
  EXPECT_EQ(Calls("jsons_save_encrypted").size(), 1u);
  EXPECT_TRUE(seen.end_screen);
  EXPECT_TRUE(seen.on_top);
  EXPECT_EQ(seen.end_victory, 1);
  EXPECT_EQ(seen.end_high_score, 1);
}

TEST_F(PlayTest, TheClockGainsASecondEverySixtyStepsAndStandsWithTheMenu) {
  constexpr int32_t kOpen = 80, kClose = 110;
  std::vector<int32_t> ticks;  // the frames on which the seconds changed
  double last = 0;
  g_fakes.script = [&](int32_t frame) {
    const double now = Seconds();
    if (now != last) ticks.push_back(frame);
    last = now;
    if (frame == kOpen) {
      ValueGuard ignored;
      RValue x = vsl::Real(0), y = vsl::Real(0), menu = vsl::Real(kObject_ingame_menu_mgr);
      vsl::Text layer("Instances");
      static vsl::NamedBuiltin create{"instance_create_layer"};
      vsl::CallNamed(create, Game(), Game(), ignored.value, {&x, &y, &layer.value, &menu});
    }
    if (frame == kClose) {
      ValueGuard ignored;
      RValue menu = vsl::Real(kObject_ingame_menu_mgr);
      static vsl::NamedBuiltin destroy{"instance_destroy"};
      vsl::CallNamed(destroy, Game(), Game(), ignored.value, {&menu});
    }
    if (frame == 240) Command_GameEnd();
  };
  ASSERT_EQ(Play(), 0) << log;
  ASSERT_EQ(ticks.size(), 3u);
  // The tick of step 60 runs in the alarm stage, after the driver's Begin
  // Step, which sees it on step 61.
  EXPECT_EQ(ticks[0], 61);
  EXPECT_EQ(ticks[1] - ticks[0], 60 + (kClose - kOpen)) << "the menu held the clock";
  EXPECT_EQ(ticks[2] - ticks[1], 60);
}

// What the code resolved once (member ids at link, the rows of builtins it
// calls by name) serves the game that starts again: on the new board, after
// rooms changed and the game restarted, a release still uncovers the cell
// under the pointer.
TEST_F(PlayTest, AfterARestartAReleaseStillUncoversTheCellUnderThePointer) {
  std::vector<bool> uncovered;  // the clicked cell after each board's release
  int32_t clicked = -1;
  CellState safe{};
  g_fakes.script = [&](int32_t frame) {
    // Between the boards (the restart asked for, the rooms on the way) the
    // script waits.
    if (Game() == nullptr || int32_t(uncovered.size()) >= g_fakes.starts) return;
    const std::vector<CellState> board = Board();
    if (clicked < 0) {
      for (const CellState& c : board) {
        if (!c.mined && c.count > 0) safe = c;
      }
      Click(1, safe);
      clicked = frame;
    } else if (frame == clicked + 2) {
      uncovered.push_back(At(board, safe.i, safe.j).uncovered);
      clicked = -1;
      if (g_fakes.starts == 1) {
        Command_GameRestart();
      } else {
        Command_GameEnd();
      }
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_EQ(g_fakes.starts, 2);
  EXPECT_EQ(uncovered, (std::vector<bool>{true, true}));
}

TEST_F(PlayTest, KeyCombinationsAndTheRestartKeys) {
  struct Seen {
    std::vector<std::string> combos;  // frame: key_combo(R, Shift, Control), (R, Shift)
  } seen;
  auto combo = [](int32_t key, int32_t mod1, int32_t mod2) {
    RValue k = vsl::Real(key), m1 = vsl::Real(mod1), m2 = vsl::Real(mod2);
    RValue* args[3] = {&k, &m1, &m2};
    ValueGuard result;
    vsl_Script_key_combo(Game(), Game(), result.value, mod2 < 0 ? 2 : 3, args);
    return RValue_ToReal(&result.value) == 1;
  };
  g_fakes.script = [&](int32_t frame) {
    if (g_fakes.starts == 2) {
      seen.combos.push_back("restarted at " + std::to_string(frame));
      Command_GameEnd();
      return;
    }
    seen.combos.push_back(std::string(combo(kR, kShift, kControl) ? "1" : "0") +
                          (combo(kR, kShift, -1) ? "1" : "0"));
    ValueGuard ignored;
    vsl_Script_debug_commands(Game(), Game(), ignored.value, 0, nullptr);
    switch (frame) {
      case 1: Window_InjectKey(kShift, true); break;  // Shift alone, then R
      case 2: Window_InjectKey(kR, true); break;
      case 4: Window_InjectKey(kR, false); break;
      case 5: Window_InjectKey(kR, true); break;  // R held, then Control
      case 6: Window_InjectKey(kControl, true); break;
      case 8: Window_InjectKey(kR, false); break;
      case 9: Window_InjectKey(kR, true); break;  // with Shift and Control: restart
      default: break;
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_EQ(seen.combos,
            (std::vector<std::string>{"00", "00", "01", "00", "00", "01", "00", "00", "00", "11",
                                      "restarted at 11"}));
  EXPECT_EQ(g_fakes.starts, 2);
}

}  // namespace
}  // namespace game_test
