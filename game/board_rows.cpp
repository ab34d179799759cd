// The board: bee placement, the playing object's Create event that builds
// and links the grid, the neighbour flood and the victory test.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/base/console.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/math_functions.h"
#include "runner/graphics/drawing/draw_state.h"

using namespace vsl;

namespace {

// How long before the hint alarm fires. Step 5 of obj_game's Create multiplies it by the game
// speed to get a count of steps.
constexpr double kHintSeconds = 15;

// Item index of an array value, copied into out.
void Item(const RValue& array, int32_t index, RValue* out) {
  // The const_cast is there only to pass the array to the runner's non-const parameter.
  Array_GetChecked(*out, const_cast<RValue*>(&array), index, false);
}

// The cell in column i, row j of self's grid.
void Cell(CInstance* self, int32_t i, int32_t j, RValue* out) {
  // The map is an array of columns, each an array of cells, so it is indexed by column first. The
  // guards release the map and column copies when the function returns.
  ValueGuard map, column;
  Read(Obj(self), kVar_map, &map.value);
  Item(map.value, i, &column.value);
  Item(column.value, j, out);
}

// An undefined member is returned as NaN, so callers can tell an unset value from zero.
double Number(CInstance* self, int32_t id) {
  ValueGuard v;
  Read(Obj(self), id, &v.value);
  return vsl::IsUndefined(v.value) ? NAN : RValue_ToReal(&v.value);
}

// `i < bound` with the bound read afresh; undefined ends the loop.
bool Below(CInstance* self, int32_t i, int32_t bound_id) {
  // The bound is read again on every loop test, so the board loops follow the current map_width
  // and map_height. A NaN bound fails the test and ends the loop.
  const double bound = Number(self, bound_id);
  return !std::isnan(bound) && i < bound;
}

void DebugLine(const char* format, int64_t a, int64_t b) {
  char text[64];
  // Text longer than 63 characters is cut off by snprintf.
  std::snprintf(text, sizeof text, format, a, b);
  Debug(text);
}

struct BoardSize {
  const char* name;
  int32_t columns, rows;
};
// Columns, then rows. The "Med" board is 10 columns by 5 rows, which makes 50 cells.
constexpr BoardSize kBoardSizes[] = {{"Small", 10, 10}, {"Med", 10, 5}, {"Big", 20, 20}};
// Index 1 of each table: the "Med" size and "norm" difficulty are used when the settings name no
// known entry.
constexpr int32_t kFallbackSize = 1;

struct Difficulty {
  const char* name;
  int32_t bees;
};
constexpr Difficulty kDifficulties[] = {{"easy", 10}, {"norm", 15}, {"hard", 20}};
constexpr int32_t kFallbackDifficulty = 1;

// The six links in the order the board fills and counts them.
constexpr Member kLinks[6] = {kVar_upper_left,  kVar_upper_right,  kVar_upper_center,
                              kVar_bottom_left, kVar_bottom_right, kVar_bottom_center};

}  // namespace

// Arguments are the last column index, the last row index and the difficulty name. The function
// sets bees_left and mines_qty and marks that many distinct cells as mined. It returns undefined.
GAME_ROW(vsl_Script_mine_map) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_mine_map], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  const RValue& max_x = Arg(argc, args, 0);
  const RValue& max_y = Arg(argc, args, 1);
  const RValue& difficulty = Arg(argc, args, 2);
  int32_t count = -1;
  for (const Difficulty& d : kDifficulties) {
    if (CaseEquals(difficulty, d.name)) {
      count = d.bees;
      break;
    }
  }
  // An unknown difficulty would leave the count undefined and the placing
  // loop without end.
  if (count < 0) {
    OutputConsole->Output("mine_map: unknown difficulty, placing the bees of \"%s\"\n",
                          kDifficulties[kFallbackDifficulty].name);
    count = kDifficulties[kFallbackDifficulty].bees;
  }
  // Each value is cut to 32 bits before it is widened, so adding 1 and multiplying cannot
  // overflow. Example: a last index of 9 on both axes gives 10x10 = 100 cells. A negative last
  // index gives zero cells, a count of zero and no placing.
  const int64_t columns = int64_t(int32_t(RValue_ToInt64(&max_x))) + 1;
  const int64_t rows = int64_t(int32_t(RValue_ToInt64(&max_y))) + 1;
  // More bees than cells could never all be placed.
  const int64_t cells = columns > 0 && rows > 0 ? columns * rows : 0;
  if (count > cells) count = int32_t(cells);
  scope.SetLine(1);
  // Both counters start at the placed count, including any reduction made by the cap.
  Write(Obj(self), kVar_bees_left, Real(count));
  Write(Obj(self), kVar_mines_qty, Real(count));
  int32_t placed = 0;
  // Picks random cells until count of them are unmined and then mines them. An already mined pick
  // is only logged and drawn again. Example: with 10 bees on a 100-cell board, every pick after
  // the first hits an already mined cell with chance (placed/100), so the loop ends while free
  // cells remain.
  while (placed < count) {
    scope.SetLine(2);
    const auto x = int64_t(Math_IRandom(int32_t(RValue_ToInt64(&max_x))));
    const auto y = int64_t(Math_IRandom(int32_t(RValue_ToInt64(&max_y))));
    ValueGuard cell, mined;
    Cell(self, int32_t(x), int32_t(y), &cell.value);
    StructGet(self, other, cell.value, kVar_mined, &mined.value);
    // Only a mined value equal to 0 counts as free, so a cell must have been built with mined set
    // to 0.
    if (Equals(mined.value, 0)) {
      StructSet(self, other, cell.value, kVar_mined, Real(1));
      ++placed;
      DebugLine("mined cell #%" PRId64 ",%" PRId64, x, y);
    } else {
      DebugLine("Skipped cell #%" PRId64 ",%" PRId64, x, y);
    }
  }
  return result;
}

// Builds a new board in order: clear the old end screen, reset the shared time and the fields of
// this instance, set the alarms, size the grid, fill it with cells, place the bees, link each cell
// to its neighbours and count the mined ones. Bees are placed before the counting because step 10
// reads the mined flags.
GAME_ROW(vsl_Object_obj_game_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Create_0], self);
  KKObjectBase* me = Obj(self);
  ValueGuard scratch;
  Call(kFn_randomize, self, other, scratch.value, {});
  scope.SetLine(1);
  RValue endgame = Real(kObject_endgame);
  if (screen::Exists(self, other, kObject_endgame)) {
    static NamedBuiltin instance_destroy{"instance_destroy"};
    CallNamed(instance_destroy, self, other, scratch.value, {&endgame});
  }
  scope.SetLine(2);
  RValue centre = Real(1);
  static NamedBuiltin halign{"draw_set_halign"}, valign{"draw_set_valign"};
  CallNamed(halign, self, other, scratch.value, {&centre});
  CallNamed(valign, self, other, scratch.value, {&centre});
  Draw_SetColour(0);
  scope.SetLine(3);
  ValueGuard time;
  // The hours, minutes and seconds of the global time struct are zeroed for every new board.
  Read(Global(), kVar_time, &time.value);
  for (Member member : {kVar_hours, kVar_minutes, kVar_seconds}) {
    StructSet(self, other, time.value, member, Real(0));
  }
  scope.SetLine(4);
  Write(me, kVar_map_width, Real(0));
  Write(me, kVar_map_height, Real(0));
  Write(me, kVar_mines_qty, Real(0));
  ValueGuard grid;
  Call(kFn_NewVSLArray, self, other, grid.value, {});
  Write(me, kVar_map, grid.value);
  Write(me, kVar_hovering, Undefined());
  Write(me, kVar_lives_left, Real(3));
  for (int32_t id : {kVar_display_hint, kVar_game_over, kVar_victory, kVar_high_score}) {
    Write(me, id, Real(0));
  }
  scope.SetLine(5);
  ValueGuard speed;
  RValue zero = Real(0);
  // If the game speed is 60, alarm 0 fires after 60 * 15 = 900 steps and alarm 1 after 60 steps.
  Call(kFn_game_get_speed, self, other, speed.value, {&zero});
  ValueGuard hint;
  RValue_Mul_VR(&hint.value, &speed.value, kHintSeconds);
  WriteBuiltin(self, kNamed_alarm, 0, hint.value);
  WriteBuiltin(self, kNamed_alarm, 1, speed.value);
  scope.SetLine(6);
  ValueGuard settings, size;
  Read(Global(), kVar_map, &settings.value);
  StructGet(self, other, settings.value, kVar_size, &size.value);
  int32_t chosen = -1;
  // Three is the number of entries in kBoardSizes.
  for (int32_t s = 0; s < 3; ++s) {
    if (CaseEquals(size.value, kBoardSizes[s].name)) {
      chosen = s;
      break;
    }
  }
  // An unknown size would leave an empty board and ask for bees on it.
  if (chosen < 0) {
    OutputConsole->Output("obj_game: unknown board size, building the \"%s\" board\n",
                          kBoardSizes[kFallbackSize].name);
    chosen = kFallbackSize;
  }
  Write(me, kVar_map_width, Real(kBoardSizes[chosen].columns));
  Write(me, kVar_map_height, Real(kBoardSizes[chosen].rows));
  scope.SetLine(7);
  // The cell constructor is passed by its function index. Each cell is built from its column, its
  // row and zero.
  const RValue cell_constructor = Real(g_function_records[kFn_script_init_grid_cell].index);
  for (int32_t i = 0; Below(self, i, kVar_map_width); ++i) {
    for (int32_t j = 0; Below(self, j, kVar_map_height); ++j) {
      RValue column_index = Real(i), row_index = Real(j);
      ValueGuard cell;
      Call(kFn_NewVSLObject, self, other, cell.value,
           {&cell_constructor, &column_index, &row_index, &zero});
      // The map starts as the empty array written in step 4. Its columns come only from these
      // writable-element calls, and a null at either level leaves that cell unset. The map slot is
      // fetched again after each constructor call.
      RValue* map = me->GetMemberSlotForWrite(kVar_map);
      GCOwner_Push(me);
      RValue* column = RValue_GetWritableElement(map, i);
      RValue* item = column != nullptr ? RValue_GetWritableElement(column, j) : nullptr;
      if (item != nullptr) RValue_Copy(item, &cell.value);
      GCOwner_Pop(1);
    }
  }
  scope.SetLine(8);
  ValueGuard difficulty;
  StructGet(self, other, settings.value, kVar_difficulty, &difficulty.value);
  // mine_map takes the last indices, not the counts. A 10x5 board passes 9 and 4.
  RValue last_column = Real(Number(self, kVar_map_width) - 1);
  RValue last_row = Real(Number(self, kVar_map_height) - 1);
  RValue* placement[3] = {&last_column, &last_row, &difficulty.value};
  vsl_Script_mine_map(self, other, scratch.value, 3, placement);
  scope.SetLine(9);
  const double max_x = Number(self, kVar_map_width) - 1;
  const double max_y = Number(self, kVar_map_height) - 1;
  for (int32_t i = 0; Below(self, i, kVar_map_width); ++i) {
    for (int32_t j = 0; Below(self, j, kVar_map_height); ++j) {
      ValueGuard cell, gx_value, gy_value, neighbors;
      Cell(self, i, j, &cell.value);
      StructGet(self, other, cell.value, kVar_grid_x, &gx_value.value);
      StructGet(self, other, cell.value, kVar_grid_y, &gy_value.value);
      StructGet(self, other, cell.value, kVar_neighbors, &neighbors.value);
      const double gx = RValue_ToReal(&gx_value.value);
      const double gy = RValue_ToReal(&gy_value.value);
      // The parity of the column decides how the hex neighbours line up. fabs makes a negative
      // column test the same way as a positive one.
      const bool even = std::fabs(std::fmod(gx, 2.0)) <= g_MathEpsilon;
      // {column offset, row offset, present}, in link order.
      const int32_t up = even ? 0 : -1;
      const struct {
        int32_t di, dj;
        bool present;
      } links[6] = {
          {-1, up, gx > 0 && (even || gy > 0)},
          {1, up, gx < max_x && (even || gy > 0)},
          {0, -1, gy > 0},
          {-1, up + 1, gx > 0 && (!even || gy < max_y)},
          {1, up + 1, gx < max_x && (!even || gy < max_y)},
          {0, 1, gy < max_y},
      };
      for (int32_t k = 0; k < 6; ++k) {
        ValueGuard neighbour;
        // Absent links are written too, with the untouched guard's value, so every cell gets all
        // six link members.
        if (links[k].present) Cell(self, i + links[k].di, j + links[k].dj, &neighbour.value);
        StructSet(self, other, neighbors.value, kLinks[k], neighbour.value);
      }
    }
  }
  scope.SetLine(10);
  for (int32_t i = 0; Below(self, i, kVar_map_width); ++i) {
    for (int32_t j = 0; Below(self, j, kVar_map_height); ++j) {
      ValueGuard cell, neighbors, count;
      Cell(self, i, j, &cell.value);
      StructGet(self, other, cell.value, kVar_neighbors, &neighbors.value);
      // Adds one to the cell's own mined_neighbors for each linked cell that is mined. The total
      // therefore builds on whatever value the constructor left there.
      for (Member link : kLinks) {
        ValueGuard neighbour, mined;
        StructGet(self, other, neighbors.value, link, &neighbour.value);
        if (vsl::IsUndefined(neighbour.value)) continue;
        StructGet(self, other, neighbour.value, kVar_mined, &mined.value);
        if (Equals(mined.value, 1)) StructIncrement(self, other, cell.value, kVar_mined_neighbors);
      }
      StructGet(self, other, cell.value, kVar_mined_neighbors, &count.value);
      if (Equals(count.value, 0)) DebugLine("cell %" PRId64 ",%" PRId64 " has 0 mined neighbors", i, j);
    }
  }
  return result;
}

GAME_ROW(vsl_Script_check_empty_neighbors) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_check_empty_neighbors], self);
  const RValue& cell = Arg(argc, args, 0);
  ValueGuard mined;
  StructGet(self, other, cell, kVar_mined, &mined.value);
  // A mined cell floods nothing. The result is returned unchanged.
  if (IsTrue(mined.value)) return result;
  scope.SetLine(1);
  // All six read before any is handled; the centre of each half second.
  static constexpr Member kFloodOrder[6] = {kVar_upper_left,   kVar_upper_center,
                                            kVar_upper_right,  kVar_bottom_left,
                                            kVar_bottom_center, kVar_bottom_right};
  ValueGuard neighbors;
  StructGet(self, other, cell, kVar_neighbors, &neighbors.value);
  ValueGuard links[6];
  // All six links are read before any neighbour is handled.
  for (int32_t k = 0; k < 6; ++k) StructGet(self, other, neighbors.value, kFloodOrder[k], &links[k].value);
  for (ValueGuard& link : links) {
    scope.SetLine(2);
    if (vsl::IsUndefined(link.value)) continue;
    ValueGuard uncovered, count;
    StructGet(self, other, link.value, kVar_uncovered, &uncovered.value);
    // A neighbour is uncovered before it is recursed into. This keeps two empty neighbours from
    // calling each other without end: each cell is entered at most once per flood. The recursion
    // can go as deep as the number of empty cells on the board.
    if (!Equals(uncovered.value, 0)) continue;
    StructSet(self, other, link.value, kVar_uncovered, Real(1));
    StructGet(self, other, link.value, kVar_mined_neighbors, &count.value);
    // Only a neighbour with no mined neighbours carries the flood further. A numbered neighbour is
    // uncovered and the flood stops there.
    if (Equals(count.value, 0)) {
      RValue* next[1] = {&link.value};
      vsl_Script_check_empty_neighbors(self, other, result, 1, next);
    }
  }
  return result;
}

// Returns 0 at the first covered cell that is flagged but safe, or mined but not flagged. If no
// cell fails, the result is 1 only when bees_left is 0. An uncovered mined cell passes the scan,
// so bees_left alone decides for it.
GAME_ROW(vsl_Script_check_victory) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_check_victory], self);
  RValue_Free(&result);
  RValue_SetReal(&result, 0);
  for (int32_t i = 0; Below(self, i, kVar_map_width); ++i) {
    for (int32_t j = 0; Below(self, j, kVar_map_height); ++j) {
      scope.SetLine(1);
      ValueGuard cell, mined, flagged, uncovered;
      Cell(self, i, j, &cell.value);
      StructGet(self, other, cell.value, kVar_mined, &mined.value);
      StructGet(self, other, cell.value, kVar_flagged, &flagged.value);
      StructGet(self, other, cell.value, kVar_uncovered, &uncovered.value);
      // A wrong flag counts only while its cell is covered: an uncovered
      // safe cell keeps a flag it had, and the board must stay winnable.
      if (Equals(mined.value, 0) && Equals(flagged.value, 1) && Equals(uncovered.value, 0)) {
        return result;
      }
      if (Equals(mined.value, 1) && Equals(flagged.value, 0) && Equals(uncovered.value, 0)) {
        return result;
      }
    }
  }
  scope.SetLine(2);
  ValueGuard bees_left;
  Read(Obj(self), kVar_bees_left, &bees_left.value);
  // Example: every bee is flagged and every safe cell uncovered, but bees_left is 1; the result is
  // still 0.
  RValue_SetReal(&result, Equals(bees_left.value, 0) ? 1 : 0);
  return result;
}
