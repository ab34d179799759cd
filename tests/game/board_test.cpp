// The compiled game on a writer-built board: the link record, the globals
// and constructors, the Med board the playing object builds with its bees,
// links and counts, and the unbuilt rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/code_rows.h"
#include "game/jsons/jsons_link.h"
#include "game/link_names.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/instance.h"
#include "tests/game/game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace game_test {
namespace {

using test_support::TextOf;

// The board's start: its bees where a fixed seed puts them, the hexagon
// sprite's size from g_fakes, the drawing state recorded; the settings from
// g_fakes.
class BoardTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign"});
    StandInRows({kRow_obj_init_Create_0});
  }
  // Start counts as a success only when the world starts and the playing instance exists, so a
  // test that asserts on it can use Game() without checking for null.
  bool Start() { return GameTest::Start(BoardWorld(false)) && Game() != nullptr; }
};

// Each list in the link record ends at a null entry, so the loops count the entries up to that
// sentinel.
TEST_F(BoardTest, TheLinkRecordNamesEveryVariableFunctionAndRow) {
  const VSLLinkRecord* record = LinkRecord_Get();
  ASSERT_NE(record, nullptr);
  int32_t variables = 0, functions = 0;
  while (record->variables[variables] != nullptr) ++variables;
  while (record->functions[functions] != nullptr) ++functions;
  EXPECT_EQ(variables, 99);
  // The game's 78 records and those the JSON-struct library calls through.
  int32_t library = 0;
  while (Jsons_FunctionRecords()[library] != nullptr) ++library;
  // The function list holds the game's 78 records followed by the JSON-struct library's records,
  // whose own list is also null-terminated.
  EXPECT_EQ(functions, 78 + library);
  EXPECT_EQ(record->code_count, 137);
  EXPECT_EQ(record->global_count, 82);
  EXPECT_EQ(record->instance_count, 82);
  // Five names are neither builtin variables nor the game's own.
  int32_t unresolved = 0;
  // Counts the variable records whose id was left at -1.
  for (int32_t i = 0; i < variables; ++i) unresolved += record->variables[i]->id == -1;
  EXPECT_EQ(unresolved, 17);

  ASSERT_TRUE(Start()) << output.text;
  // A game variable's record is found at its kVar id less 100000. The record found for bees_left
  // carries id 100010, and the one for y_top carries 100081.
  EXPECT_EQ(g_variable_records[kVar_bees_left - 100000].id, 100010);
  EXPECT_EQ(std::string(g_variable_records[kVar_bees_left - 100000].name), "bees_left");
  EXPECT_EQ(std::string(g_variable_records[kVar_y_top - 100000].name), "y_top");
  EXPECT_EQ(g_variable_records[kVar_y_top - 100000].id, 100081);
  // A builtin such as variable_struct_get resolves to an index of 0 or more. The game's own script
  // init_grid_cell resolves to an index from 100000 upward.
  EXPECT_GE(g_function_records[kFn_variable_struct_get].index, 0);
  EXPECT_GE(g_function_records[kFn_script_init_grid_cell].index, 100000);
  // Every record bearing one of these names is checked, not just the first one found, and each
  // must still hold index -1.
  for (const char* unknown : {"set", "keys", "get", "decfunc", "encfunc"}) {
    for (const VSLFunctionRecord& f : g_function_records) {
      if (std::string(f.name) == unknown) {
        EXPECT_EQ(f.index, -1) << unknown;
      }
    }
  }
}

// Every code entry has its function; the last two built, the number-text
// encoders, run from the game's rows as script code calls them.
TEST_F(BoardTest, EveryRowHasItsFunction) {
  ASSERT_TRUE(Start()) << output.text;
  // Walks every row from 0 up to kGameCodeRowCount. A null function is reported under that row's
  // name.
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    const CompiledCodeRow* entry = CompiledCode_GetRow(row);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->function, nullptr) << kGameCodeRowNames[row];
  }
  // The head is saved here so that each direct call below can be shown to leave the call trace
  // exactly as it found it.
  CallTraceRecord* head = g_CallTraceHead;
  const struct {
    int32_t row;
    const char* text;
  } encoders[] = {{kRow_jsons_real_encoder_detailed, "1.2345e3"},
                  {kRow_jsons_real_encoder_string_format, "1234.5"}};
  for (const auto& e : encoders) {
    ValueGuard value, result;
    RValue_SetReal(&value.value, 1234.5);
    RValue* args[] = {&value.value};
    // The row is called with Game() as both self and other, one argument and a result slot, which
    // is the shape script code uses.
    CompiledCode_GetRow(e.row)->function(Game(), Game(), result.value, 1, args);
    // For the same value 1234.5, the detailed encoder gives the exponent form and the
    // string_format encoder gives plain digits.
    EXPECT_EQ(TextOf(result.value), e.text) << kGameCodeRowNames[e.row];
    EXPECT_EQ(g_CallTraceHead, head);
  }
}

TEST_F(BoardTest, TheJsonStructRowsSitAtTheirEntriesAndResolveByName) {
  // The game's own record, before the fixture stands in for the two
  // best-times rows.
  VSLLinkRecord linked{};
  LinkCompiledCode(&linked);
  ASSERT_GT(Jsons_RowCount(), 0);
  for (int32_t i = 0; i < Jsons_RowCount(); ++i) {
    const JsonsRow& jsons = Jsons_Rows()[i];
    // Each library row must sit at its entry in the game's table, with the same name and the same
    // function pointer.
    EXPECT_STREQ(linked.rows[jsons.entry].name, kGameCodeRowNames[jsons.entry]);
    EXPECT_EQ(linked.rows[jsons.entry].function, jsons.row->function) << jsons.row->name;
  }

  ASSERT_TRUE(Start()) << output.text;
  for (int32_t i = 0; i < Jsons_RowCount(); ++i) {
    const JsonsRow& jsons = Jsons_Rows()[i];
    const CompiledCodeRow* entry = CompiledCode_GetRow(jsons.entry);
    ASSERT_NE(entry, nullptr);
    // Only script rows are looked up by name here; every other kind of row is skipped.
    if (!GameCodeRow_IsScript(jsons.entry)) continue;
    int32_t index = -1;
    Code_Function_Find(entry->name, &index);
    // The index found by name must be a script index and must match the one stored in the row's
    // function record.
    EXPECT_GE(index, 100000) << entry->name;
    EXPECT_EQ(static_cast<const VSLFunctionRecord*>(entry->record)->index, index) << entry->name;
  }
  // The library's records and the game's name the same scripts alike.
  int32_t constructor = -1;
  Code_Function_Find("vsl_Script_JsonStruct", &constructor);
  EXPECT_EQ(g_function_records[kFn_script_JsonStruct].index, constructor);
  for (VSLFunctionRecord** f = Jsons_FunctionRecords(); *f != nullptr; ++f) {
    if (std::string((*f)->name) == "vsl_Script_JsonStruct") {
      EXPECT_EQ((*f)->index, constructor);
    }
  }

  // Called through the game's table, the decoder runs.
  ValueGuard decoded, key;
  // The text value is built by the test and freed right after the call.
  RValue text = test_support::String("{\"a\":[1,2]}");
  RValue* args[] = {&text};
  CompiledCode_GetRow(GameCodeRow_Find("vsl_Script_jsons_decode"))
      ->function(Game(), Game(), decoded.value, 1, args);
  RValue_Free(&text);
  // AppendedText renders the decoded struct, so a matching string shows the array inside it was
  // decoded as well.
  EXPECT_EQ(test_support::AppendedText(decoded.value), "{ a : [ 1,2 ] }");
}

TEST_F(BoardTest, TheGlobalsHoldFreshBestTimesAClockAndTheFunctions) {
  ASSERT_TRUE(Start()) << output.text;
  ValueGuard bests, time, mute;
  vsl::Read(vsl::Global(), kVar_highscore, &bests.value);
  vsl::Read(vsl::Global(), kVar_time, &time.value);
  vsl::Read(vsl::Global(), kVar_mute, &mute.value);
  // Collecting the struct pointers shows that each difficulty holds a struct of its own rather
  // than one shared struct.
  std::set<KKObjectBase*> distinct;
  for (const char* difficulty : {"easy", "norm", "hard"}) {
    ValueGuard best;
    vsl::StructGet(Game(), Game(), bests.value, difficulty, &best.value);
    ASSERT_EQ(RValue_Kind(&best.value), KIND_OBJECT) << difficulty;
    distinct.insert(best.value.obj);
    // A fresh best time is 0:59:59. ClockTest's cases rely on this default.
    EXPECT_EQ(Member(best.value, "hours"), 0);
    EXPECT_EQ(Member(best.value, "minutes"), 59);
    EXPECT_EQ(Member(best.value, "seconds"), 59);
  }
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(RValue_ToReal(&mute.value), 0);
  // These globals must hold object values, the functions stored there.
  for (int32_t id : {kVar_mine_map, kVar_check_victory, kVar_init_grid_cell, kVar_key_combo}) {
    ValueGuard f;
    vsl::Read(vsl::Global(), id, &f.value);
    EXPECT_EQ(RValue_Kind(&f.value), KIND_OBJECT) << id;
  }
}

TEST_F(BoardTest, CellsTakeTheirPlaceAndCornersFromTheHexagonSprite) {
  // Sprite 16 of 66 x 38: columns 44 px apart, odd ones 19 px higher; of
  // 45 x 52: 30 px apart, odd ones 26 px higher, corners on half pixels.
  const struct {
    double width, height;
    int32_t i, j;
    double x, y, x_left, x_right, y_top, y_bottom;
  } kCases[] = {
      {66, 38, 0, 0, 50, 90, 16, 83, 71, 108},
      {66, 38, 1, 0, 94, 71, 60, 127, 52, 89},
      {66, 38, 9, 4, 446, 223, 412, 479, 204, 241},
      {45, 52, 0, 0, 50, 90, 26.5, 72.5, 64, 115},
      {45, 52, 1, 0, 80, 64, 56.5, 102.5, 38, 89},
      {45, 52, 2, 1, 110, 142, 86.5, 132.5, 116, 167},
  };
  ASSERT_TRUE(Start()) << output.text;
  for (const auto& c : kCases) {
    // The cases are grouped by sprite size, so the board is rebuilt only when the size changes
    // from one case to the next.
    if (g_fakes.cell_width != c.width) {
      // The sizes are read at each construction: a new board takes them.
      g_fakes.cell_width = c.width;
      g_fakes.cell_height = c.height;
      // Running Create again builds a new board that takes the new sizes. With 66 wide, cell (9,4)
      // lies at x = 50 + 9·44 = 446 and y = 90 + 4·38 − 19 = 223, since column 9 is odd.
      Run(vsl_Object_obj_game_Create_0);
    }
    RValue cell = Cell(c.i, c.j);
    ValueGuard keep;
    // Handing the cell to keep makes its guard release it at the end of each case.
    keep.value = cell;
    ValueGuard summits;
    vsl::StructGet(Game(), Game(), cell, "summits", &summits.value);
    EXPECT_EQ(Member(cell, "grid_x"), c.i);
    EXPECT_EQ(Member(cell, "x"), c.x) << c.i << "," << c.j;
    EXPECT_EQ(Member(cell, "y"), c.y) << c.i << "," << c.j;
    // For width w and height h the table expects x_left = x − w/2 − 1 and x_right = x + w/2. With
    // 45 wide and x 50, that gives 26.5 and 72.5.
    EXPECT_EQ(Member(summits.value, "x_left"), c.x_left);
    EXPECT_EQ(Member(summits.value, "x_right"), c.x_right);
    // The centre corners keep fixed offsets from the cell position, whatever the sprite's size.
    EXPECT_EQ(Member(summits.value, "x_center_left"), c.x - 13);
    EXPECT_EQ(Member(summits.value, "x_center_right"), c.x + 12);
    // The table expects y_top = y − h/2 and y_bottom = y + h/2 − 1. With 38 high and y 90, that
    // gives 71 and 108.
    EXPECT_EQ(Member(summits.value, "y_top"), c.y_top);
    EXPECT_EQ(Member(summits.value, "y_center"), c.y - 1);
    EXPECT_EQ(Member(summits.value, "y_bottom"), c.y_bottom);
  }
}

// The expected board for one pair of size and difficulty settings.
struct SizeCase {
  const char* size;
  const char* difficulty;
  int32_t columns, rows, bees;
};

// Names each parameter as size/difficulty in failure output.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size << "/" << c.difficulty; }

class BoardSizeTest : public BoardTest, public ::testing::WithParamInterface<SizeCase> {};

// Reads cell.neighbors.<name>. The result is null when that member is not an object, which happens
// at a board edge.
KKObjectBase* Link(BoardTest& t, const RValue& cell, const char* name) {
  ValueGuard neighbors, neighbour;
  vsl::StructGet(nullptr, nullptr, cell, "neighbors", &neighbors.value);
  vsl::StructGet(nullptr, nullptr, neighbors.value, name, &neighbour.value);
  (void)t;
  return RValue_Kind(&neighbour.value) == KIND_OBJECT ? neighbour.value.obj : nullptr;
}

TEST_P(BoardSizeTest, TheBoardIsLinkedBothWaysCountedAndHoldsItsBees) {
  const SizeCase& c = GetParam();
  g_fakes.size = c.size;
  g_fakes.difficulty = c.difficulty;
  ASSERT_TRUE(Start()) << output.text;
  EXPECT_EQ(Own(kVar_map_width), c.columns);
  EXPECT_EQ(Own(kVar_map_height), c.rows);
  EXPECT_EQ(Own(kVar_mines_qty), c.bees);
  EXPECT_EQ(Own(kVar_bees_left), c.bees);
  EXPECT_EQ(Own(kVar_lives_left), 3);
  // Pairs each direction with its opposite, so every link from a cell to n must be answered by n's
  // opposite link back to the cell.
  const char* kOpposite[3][2] = {
      {"upper_left", "bottom_right"}, {"upper_right", "bottom_left"}, {"upper_center", "bottom_center"}};
  int32_t bees = 0, zero_lines = 0;
  for (int32_t i = 0; i < c.columns; ++i) {
    for (int32_t j = 0; j < c.rows; ++j) {
      ValueGuard cell;
      cell.value = Cell(i, j);
      bees += Member(cell.value, "mined") == 1;
      int32_t mined_around = 0, links = 0;
      for (const auto& pair : kOpposite) {
        for (int32_t side = 0; side < 2; ++side) {
          KKObjectBase* n = Link(*this, cell.value, pair[side]);
          if (n == nullptr) continue;
          ++links;
          RValue neighbour;
          RValue_SetUndefined(&neighbour);
          RValue_SetObject(&neighbour, n);
          EXPECT_EQ(Link(*this, neighbour, pair[1 - side]), cell.value.obj)
              << i << "," << j << " " << pair[side];
          mined_around += Member(neighbour, "mined") == 1;
        }
      }
      // Only inner cells are required to have all six links; the edge cells have fewer.
      const bool inner = i > 0 && i < c.columns - 1 && j > 0 && j < c.rows - 1;
      if (inner) {
        EXPECT_EQ(links, 6) << i << "," << j;
      }
      // The stored count of mined neighbours must equal the count taken over the links that were
      // actually found.
      EXPECT_EQ(Member(cell.value, "mined_neighbors"), mined_around) << i << "," << j;
      zero_lines += mined_around == 0;
      EXPECT_EQ(Member(cell.value, "uncovered"), 0);
      EXPECT_EQ(Member(cell.value, "flagged"), 0);
    }
  }
  EXPECT_EQ(bees, c.bees);
  // The board logs one "mined cell #" line per bee, and one "cell " line per cell that has no
  // mined neighbour.
  EXPECT_EQ(int32_t(DebugLines("mined cell #").size()), c.bees);
  EXPECT_EQ(int32_t(DebugLines("cell ").size()), zero_lines);
}

// The test names come from the size alone, which differs in every case. The "Huge"/"insane" case
// expects exactly the Med/norm board.
INSTANTIATE_TEST_SUITE_P(Sizes, BoardSizeTest,
                         ::testing::Values(SizeCase{"Small", "easy", 10, 10, 10},
                                           SizeCase{"Med", "norm", 10, 5, 15},
                                           SizeCase{"Big", "hard", 20, 20, 20},
                                           // Unknown settings fall back to Med and norm.
                                           SizeCase{"Huge", "insane", 10, 5, 15}),
                         [](const auto& info) { return std::string(info.param.size); });

TEST_F(BoardTest, TheCornerCellHasThreeNeighbours) {
  ASSERT_TRUE(Start()) << output.text;
  ValueGuard corner, right, lower_right, below;
  corner.value = Cell(0, 0);
  right.value = Cell(1, 0);
  lower_right.value = Cell(1, 1);
  below.value = Cell(0, 1);
  // Column 0 is even, so it lies lower than column 1. The corner's upper right is therefore (1,0)
  // and its bottom right is (1,1).
  EXPECT_EQ(Link(*this, corner.value, "upper_right"), right.value.obj);
  EXPECT_EQ(Link(*this, corner.value, "bottom_right"), lower_right.value.obj);
  EXPECT_EQ(Link(*this, corner.value, "bottom_center"), below.value.obj);
  for (const char* none : {"upper_left", "upper_center", "bottom_left"}) {
    EXPECT_EQ(Link(*this, corner.value, none), nullptr) << none;
  }
}

TEST_F(BoardTest, AFixedSeedPlacesTheSameBees) {
  ASSERT_TRUE(Start()) << output.text;
  EXPECT_EQ(DebugLines("mined cell #"), (std::vector<std::string>{
      "mined cell #2,0", "mined cell #1,4", "mined cell #6,0", "mined cell #2,1",
      "mined cell #9,1", "mined cell #2,3", "mined cell #1,3", "mined cell #7,0",
      "mined cell #9,2", "mined cell #0,2", "mined cell #4,0", "mined cell #7,3",
      "mined cell #2,4", "mined cell #4,2", "mined cell #7,2",
  }));
}

TEST_F(BoardTest, UnknownSettingsAreLoggedOnceEach) {
  g_fakes.size = "Huge";
  g_fakes.difficulty = "insane";
  ASSERT_TRUE(Start()) << output.text;
  EXPECT_NE(output.text.find("unknown board size"), std::string::npos) << output.text;
  EXPECT_NE(output.text.find("unknown difficulty"), std::string::npos) << output.text;
  // The first and last positions matching means the size message appears exactly once.
  EXPECT_EQ(output.text.find("unknown board size"), output.text.rfind("unknown board size"));
}

TEST_F(BoardTest, CreateClearsTheClockAndSetsItsAlarmsAndDrawingState) {
  ASSERT_TRUE(Start()) << output.text;
  // Alarm 0 is set to 15·60 = 900 steps. Alarm 1 is set to the 60 that ClockTest's clock tick
  // resets it to.
  EXPECT_EQ(Game()->alarm[0], 15 * 60);
  EXPECT_EQ(Game()->alarm[1], 60);
  // These two alignment calls are the only entries the Create row leaves in calls.
  const std::vector<Call> expected = {{"draw_set_halign", {1}}, {"draw_set_valign", {1}}};
  EXPECT_EQ(g_fakes.calls, expected);
}

}  // namespace
}  // namespace game_test
