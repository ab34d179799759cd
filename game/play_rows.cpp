// The playing object in play: the hover test, the left and right releases,
// the clock, best times, the board's drawing and the keys; the debug
// scripts beside them.
#include <cmath>
#include <string>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/base/console.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/compiled_link.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/io/load_save.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;
using screen::OwnTrue;
using screen::Sprite;

namespace {

// ArmHint turns this into steps: at a game speed of 60 it sets alarm 0 to 300.
constexpr double kMoveHintSeconds = 5;
// The cell sprite's frames.
constexpr int32_t kCellCovered = 0, kCellOpen = 1, kCellOutline = 3;
// The best-times file, inside the save area.
constexpr const char* kBestTimesFile = "hs.sav";
// Where a best-times file the game cannot take is kept: this name, else
// this name and ".1", ".2", ... up to the last that is tried.
constexpr const char* kBadBestTimesFile = "hs.sav.bad";
// The largest number of names SetAside tries: the plain name and then suffixes 1 to 999.
constexpr int32_t kMostKeptBestTimesFiles = 1000;

// True when the member equals n.
bool Own(CInstance* self, int32_t id, int32_t n) {
  ValueGuard v;
  Read(Obj(self), id, &v.value);
  return Equals(v.value, n);
}

// Reads game_get_speed with argument 0 and returns the result as a real.
double GameSpeed(CInstance* self, CInstance* other) {
  ValueGuard speed;
  RValue zero = Real(0);
  Call(kFn_game_get_speed, self, other, speed.value, {&zero});
  return RValue_ToReal(&speed.value);
}

// Step_1 shows the move hint while alarm 0 reads -1, so each call holds the hint back for
// kMoveHintSeconds more.
void ArmHint(CInstance* self, CInstance* other) {
  WriteBuiltin(self, kNamed_alarm, 0, Real(kMoveHintSeconds * GameSpeed(self, other)));
}

// Runs check_victory with no arguments and reports whether its result is true.
bool Victory(CInstance* self, CInstance* other) {
  ValueGuard won;
  vsl_Script_check_victory(self, other, won.value, 0, nullptr);
  return IsTrue(won.value);
}

// check_highscore runs first, and it saves the file when the time is a new best; its 0 or 1 result
// becomes high_score before game_over and victory are set.
void Win(CInstance* self, CInstance* other) {
  ValueGuard best;
  vsl_Script_check_highscore(self, other, best.value, 0, nullptr);
  Write(Obj(self), kVar_high_score, best.value);
  Debug("victory");
  Write(Obj(self), kVar_game_over, Real(1));
  Write(Obj(self), kVar_victory, Real(1));
}

// The bee counter as the board stands: bees less flags on covered cells
// and bees hit, never below 0. Counting it afresh keeps it at 0 whenever
// every bee is accounted for, however flags were set and removed: stepped
// by one per move, it counted a flagged bee twice once opened, lost the
// flags it had floored at 0 and kept those a flood opened, and the last
// two left boards that could never be won.
void CountBeesLeft(CInstance* self, CInstance* other) {
  ValueGuard map, total;
  Read(Obj(self), kVar_map, &map.value);
  // mines_qty is the starting count. For example, 10 bees with 3 flags on covered cells and 1
  // opened bee leave 6, and 12 flags would give -2, which is stored as 0.
  Read(Obj(self), kVar_mines_qty, &total.value);
  double left = RValue_ToReal(&total.value);
  ValueGuard columns;
  Call(kFn_array_length, self, other, columns.value, {&map.value});
  const screen::Pointer pointer(self);
  for (int32_t i = 0; i < RValue_ToReal(&columns.value); ++i) {
    ValueGuard column, rows;
    Array_GetChecked(column.value, &map.value, i, false);
    Call(kFn_array_length, self, other, rows.value, {&column.value});
    for (int32_t j = 0; j < RValue_ToReal(&rows.value); ++j) {
      ValueGuard cell, mined, flagged, uncovered;
      Array_GetChecked(cell.value, &column.value, j, false);
      StructGet(self, other, cell.value, kVar_mined, &mined.value);
      StructGet(self, other, cell.value, kVar_flagged, &flagged.value);
      StructGet(self, other, cell.value, kVar_uncovered, &uncovered.value);
      // A cell counts as covered only when uncovered equals 0; a flag on an opened cell is not
      // subtracted.
      const bool covered = Equals(uncovered.value, 0);
      if (covered && Equals(flagged.value, 1)) left -= 1;
      if (!covered && Equals(mined.value, 1)) left -= 1;
    }
  }
  Write(Obj(self), kVar_bees_left, Real(left > 0 ? left : 0));
}

// Does nothing until game_over is set and while an endgame object already exists, so the releases
// that follow the end make only one.
void EndScreen(CInstance* self, CInstance* other) {
  if (!OwnTrue(self, kVar_game_over) || screen::Exists(self, other, kObject_endgame)) return;
  ValueGuard created;
  RValue x = Real(0), y = Real(0), object = Real(kObject_endgame);
  Text layer("Instances_top");
  // The endgame object is created at (0, 0) on the "Instances_top" layer.
  Call(kFn_instance_create_layer, self, other, created.value, {&x, &y, &layer.value, &object});
  ValueGuard victory, high_score;
  Read(Obj(self), kVar_victory, &victory.value);
  Read(Obj(self), kVar_high_score, &high_score.value);
  // victory and high_score are read from the game object before With, so the lambda copies the
  // game's values onto the new endgame instance.
  screen::With(self, other, created.value, [&](CInstance* with_self, CInstance*) {
    Write(Obj(with_self), kVar_victory, victory.value);
    Write(Obj(with_self), kVar_high_score, high_score.value);
  });
}

// Calls a compiled row directly with the given values as its arguments; args holds four entries,
// and the callers here pass three or two.
void CallRow(int32_t row, CInstance* self, CInstance* other, RValue& result,
             std::initializer_list<const RValue*> values) {
  RValue* args[4];
  int32_t n = 0;
  // The row's signature takes non-const pointers, so the values are cast for the call.
  for (const RValue* v : values) args[n++] = const_cast<RValue*>(v);
  CompiledCode_GetRow(row)->function(self, other, result, n, args);
}

// The key of the best-times file, one character made at run time.
constexpr int32_t kKeyCode = 0x68;

// Only numbers pass. For example, with a limit of 60, 59 passes, while 60, 12.5, -1, undefined and
// text all fail.
bool WholeInRange(CInstance* self, CInstance* other, const RValue& time, Member member,
                  double limit) {
  ValueGuard v;
  StructGet(self, other, time, member, &v.value);
  const uint32_t kind = RValue_Kind(&v.value);
  if (kind != KIND_NUMBER && kind != KIND_INT32 && kind != KIND_INT64) return false;
  const double n = RValue_ToReal(&v.value);
  return n >= 0 && n < limit && n == std::floor(n);
}

// The loaded value must be a struct whose easy, norm and hard members are structs holding whole
// hours below 1e9 and whole minutes and seconds below 60. Other members are not checked.
bool WellShaped(CInstance* self, CInstance* other, const RValue& bests) {
  if (RValue_Kind(&bests) != KIND_OBJECT) return false;
  for (Member difficulty : {kVar_easy, kVar_norm, kVar_hard}) {
    ValueGuard time;
    StructGet(self, other, bests, difficulty, &time.value);
    if (RValue_Kind(&time.value) != KIND_OBJECT) return false;
    if (!WholeInRange(self, other, time.value, kVar_hours, 1e9) ||
        !WholeInRange(self, other, time.value, kVar_minutes, 60) ||
        !WholeInRange(self, other, time.value, kVar_seconds, 60)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// hovering is cleared every step; the step then either holds the clock or finds the cell under the
// pointer.
GAME_ROW(vsl_Object_obj_game_Step_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Step_1], self);
  Write(Obj(self), kVar_hovering, Undefined());
  ValueGuard hint_alarm;
  ReadBuiltin(self, kNamed_alarm, 0, &hint_alarm.value);
  Write(Obj(self), kVar_display_hint, Real(Equals(hint_alarm.value, -1) ? 1 : 0));
  scope.SetLine(1);
  if (screen::Exists(self, other, kObject_ingame_menu_mgr)) {
    ValueGuard clock, raised;
    ReadBuiltin(self, kNamed_alarm, 1, &clock.value);
    // Each step adds one to alarm 1, which holds the clock where it is while the in-game menu
    // exists.
    RValue_Add_VI(&raised.value, &clock.value, 1);
    WriteBuiltin(self, kNamed_alarm, 1, raised.value);
    return result;
  }
  scope.SetLine(2);
  ValueGuard map, columns;
  Read(Obj(self), kVar_map, &map.value);
  Call(kFn_array_length, self, other, columns.value, {&map.value});
  const screen::Pointer pointer(self);
  // break leaves only the inner loop, so a matching cell in a later column overwrites an earlier
  // match.
  for (int32_t i = 0; i < RValue_ToReal(&columns.value); ++i) {
    ValueGuard column, rows;
    Array_GetChecked(column.value, &map.value, i, false);
    Call(kFn_array_length, self, other, rows.value, {&column.value});
    for (int32_t j = 0; j < RValue_ToReal(&rows.value); ++j) {
      scope.SetLine(3);
      ValueGuard cell;
      Array_GetChecked(cell.value, &column.value, j, false);
      if (screen::UnderPointer(self, other, cell.value, pointer)) {
        Write(Obj(self), kVar_hovering, cell.value);
        break;
      }
    }
  }
  return result;
}

GAME_ROW(vsl_Object_obj_game_Mouse_56) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Mouse_56], self);
  if (screen::Exists(self, other, kObject_ingame_menu_mgr)) return result;
  scope.SetLine(1);
  ValueGuard cell, uncovered;
  Read(Obj(self), kVar_hovering, &cell.value);
  // uncovered is read only from a defined cell, and the test below checks for undefined again
  // before using it.
  if (!vsl::IsUndefined(cell.value)) {
    StructGet(self, other, cell.value, kVar_uncovered, &uncovered.value);
  }
  // A covered cell opens whether or not it carries a flag.
  if (!vsl::IsUndefined(cell.value) && Equals(uncovered.value, 0)) {
    scope.SetLine(2);
    StructSet(self, other, cell.value, kVar_uncovered, Real(1));
    screen::Sound(self, other, kSound_tick);
    ValueGuard count, mined, scratch;
    StructGet(self, other, cell.value, kVar_mined_neighbors, &count.value);
    // A cell with no bee neighbours hands itself to check_empty_neighbors, which opens the
    // surrounding area.
    if (Equals(count.value, 0)) {
      RValue* flood[1] = {&cell.value};
      vsl_Script_check_empty_neighbors(self, other, scratch.value, 1, flood);
    }
    StructGet(self, other, cell.value, kVar_mined, &mined.value);
    // Safe cells opened here, by the release or its flood, may have carried
    // flags, which count no more; a bee is counted below.
    if (!Equals(mined.value, 1)) CountBeesLeft(self, other);
    ArmHint(self, other);
    scope.SetLine(3);
    if (Victory(self, other)) Win(self, other);
    scope.SetLine(4);
    // When a bee is hit, one life is lost, the count is taken again with the opened bee now
    // subtracted, and the hint is rearmed. Victory is checked before lives, so when both hold, the
    // loss written last stands.
    if (Equals(mined.value, 1)) {
      Debug("Hit a bee");
      screen::Sound(self, other, kSound_buzz);
      ValueGuard lives, lowered;
      Read(Obj(self), kVar_lives_left, &lives.value);
      // The lives are floored at 0: 1 becomes 0, and 0 stays 0.
      RValue_Sub_VI(&lowered.value, &lives.value, 1);
      const double left = RValue_ToReal(&lowered.value);
      Write(Obj(self), kVar_lives_left, Real(left > 0 ? left : 0));
      CountBeesLeft(self, other);
      ArmHint(self, other);
      scope.SetLine(5);
      if (Victory(self, other)) Win(self, other);
      if (Own(self, kVar_lives_left, 0)) {
        Write(Obj(self), kVar_game_over, Real(1));
        Write(Obj(self), kVar_victory, Real(0));
      }
    }
  }
  // The end screen is checked on every release that passes the menu test, including one that
  // opened nothing.
  scope.SetLine(6);
  EndScreen(self, other);
  return result;
}

// After game over, a right release leaves for the transition room. Otherwise it toggles the flag
// on a hovered covered cell and then counts the bees again.
GAME_ROW(vsl_Object_obj_game_Mouse_57) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Mouse_57], self);
  if (OwnTrue(self, kVar_game_over)) {
    screen::RoomGoto(self, other, kRoom_trans);
    return result;
  }
  if (screen::Exists(self, other, kObject_ingame_menu_mgr)) return result;
  scope.SetLine(1);
  ValueGuard cell;
  Read(Obj(self), kVar_hovering, &cell.value);
  if (!vsl::IsUndefined(cell.value)) {
    ValueGuard uncovered, flagged;
    StructGet(self, other, cell.value, kVar_uncovered, &uncovered.value);
    if (Equals(uncovered.value, 0)) {
      scope.SetLine(2);
      StructGet(self, other, cell.value, kVar_flagged, &flagged.value);
      StructSet(self, other, cell.value, kVar_flagged, Real(IsTrue(flagged.value) ? 0 : 1));
      CountBeesLeft(self, other);
      ArmHint(self, other);
      screen::Sound(self, other, kSound_pop);
    }
    scope.SetLine(3);
    // Victory is checked whenever a cell is hovered, even an open one where nothing changed.
    if (Victory(self, other)) Win(self, other);
  }
  scope.SetLine(4);
  EndScreen(self, other);
  return result;
}

// Alarm 0 is used only for its -1 reading in Step_1.
GAME_ROW(vsl_Object_obj_game_Alarm_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Alarm_0], self);
  return result;
}

// The clock stops once the game is over or won. Otherwise it adds one second to global time and
// carries: 0:59 becomes 1:00, and 59:59 adds an hour.
GAME_ROW(vsl_Object_obj_game_Alarm_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Alarm_1], self);
  if (OwnTrue(self, kVar_game_over) || OwnTrue(self, kVar_victory)) return result;
  scope.SetLine(1);
  ValueGuard time, seconds, minutes;
  Read(Global(), kVar_time, &time.value);
  StructIncrement(self, other, time.value, kVar_seconds);
  StructGet(self, other, time.value, kVar_seconds, &seconds.value);
  // g_MathEpsilon lets a value just short of 60 still carry.
  if (RValue_ToReal(&seconds.value) >= 60 - g_MathEpsilon) {
    scope.SetLine(2);
    StructSet(self, other, time.value, kVar_seconds, Real(0));
    StructIncrement(self, other, time.value, kVar_minutes);
    StructGet(self, other, time.value, kVar_minutes, &minutes.value);
    if (RValue_ToReal(&minutes.value) >= 60 - g_MathEpsilon) {
      StructSet(self, other, time.value, kVar_minutes, Real(0));
      StructIncrement(self, other, time.value, kVar_hours);
    }
  }
  scope.SetLine(3);
  // Rearming with the game speed makes the next tick come one second later.
  WriteBuiltin(self, kNamed_alarm, 1, Real(GameSpeed(self, other)));
  return result;
}

// Returns 1 when the global time beats the best for the current difficulty, compared by hours,
// then minutes, then seconds. For example, 2:10 beats 2:15 with equal minutes, because 10 < 15 -
// eps.
GAME_ROW(vsl_Script_check_highscore) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_check_highscore], self);
  RValue_Free(&result);
  RValue_SetReal(&result, 0);
  ValueGuard settings, difficulty, bests, best, time;
  Read(Global(), kVar_map, &settings.value);
  StructGet(self, other, settings.value, kVar_difficulty, &difficulty.value);
  Read(Global(), kVar_highscore, &bests.value);
  Call(kFn_variable_struct_get, self, other, best.value, {&bests.value, &difficulty.value});
  Read(Global(), kVar_time, &time.value);
  scope.SetLine(1);
  // A missing member becomes NaN, and every comparison with NaN is false, so a missing best or
  // time gives no new best.
  auto member = [&](const RValue& of, Member name) {
    ValueGuard v;
    StructGet(self, other, of, name, &v.value);
    return vsl::IsUndefined(v.value) ? NAN : RValue_ToReal(&v.value);
  };
  const double eps = g_MathEpsilon;
  if (member(time.value, kVar_hours) > member(best.value, kVar_hours) + eps) return result;
  const double minutes = member(time.value, kVar_minutes),
               best_minutes = member(best.value, kVar_minutes);
  const bool better = minutes < best_minutes - eps ||
                      (std::fabs(minutes - best_minutes) <= eps &&
                       member(time.value, kVar_seconds) < member(best.value, kVar_seconds) - eps);
  if (!better) {
    Debug("No Highscore :(");
    return result;
  }
  scope.SetLine(2);
  RValue_SetReal(&result, 1);
  Debug("Highscore!!!");
  StructGet(self, other, settings.value, kVar_difficulty, &difficulty.value);
  // The time's hours, minutes and seconds are copied into the entry named by the difficulty. A
  // difficulty matching no name copies nothing, yet still returns 1 and saves.
  for (Member name : {kVar_easy, kVar_norm, kVar_hard}) {
    if (!CaseEquals(difficulty.value, NameOf(name))) continue;
    ValueGuard stored;
    StructGet(self, other, bests.value, name, &stored.value);
    for (Member part : {kVar_hours, kVar_minutes, kVar_seconds}) {
      ValueGuard v;
      StructGet(self, other, time.value, part, &v.value);
      StructSet(self, other, stored.value, part, v.value);
    }
    break;
  }
  scope.SetLine(3);
  ValueGuard ignored;
  vsl_Script_save_highscore(self, other, ignored.value, 0, nullptr);
  return result;
}

// Writes the whole global best-times struct to the file as encrypted JSON under the key.
GAME_ROW(vsl_Script_save_highscore) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_save_highscore], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  ValueGuard bests, ignored;
  Read(Global(), kVar_highscore, &bests.value);
  Text file(kBestTimesFile);
  const char key_text[2] = {char(kKeyCode), '\0'};
  Text key(key_text);
  CallRow(kRow_jsons_save_encrypted, self, other, ignored.value,
          {&file.value, &bests.value, &key.value});
  return result;
}

// Where a name of the save area lies, for the player to find it.
std::string SavePath(const std::string& name) {
  char path[4096];
  LoadSave_MapToSavePath(path, sizeof path, name.c_str());
  return path[0] != '\0' ? path : name;
}

// Keeps a best-times file the game cannot take beside it, under the first
// free name of "hs.sav.bad", "hs.sav.bad.1", "hs.sav.bad.2", ... (one kept
// before is never replaced), so that the next save does not destroy what a
// player may want back, and says so once on the error console with the
// paths: the reason, where the file went, the defaults kept.
void SetAside(CInstance* self, CInstance* other, const char* reason) {
  static NamedBuiltin file_rename{"file_rename"};
  Text file(kBestTimesFile);
  std::string kept;
  // A name that already exists is skipped. When the rename fails and the name now exists, another
  // file took it and the next name is tried; a failed rename with the name still absent ends the
  // search.
  for (int32_t n = 0; n < kMostKeptBestTimesFiles && kept.empty(); ++n) {
    const std::string name =
        n == 0 ? kBadBestTimesFile : std::string(kBadBestTimesFile) + "." + std::to_string(n);
    Text bad(name.c_str());
    ValueGuard exists, renamed;
    Call(kFn_file_exists, self, other, exists.value, {&bad.value});
    if (IsTrue(exists.value)) continue;
    // The rename never replaces a file: one made meanwhile moves it on.
    CallNamed(file_rename, self, other, renamed.value, {&file.value, &bad.value});
    if (IsTrue(renamed.value)) {
      kept = name;
      break;
    }
    Call(kFn_file_exists, self, other, exists.value, {&bad.value});
    if (!IsTrue(exists.value)) break;
  }
  const std::string path = SavePath(kBestTimesFile);
  if (!kept.empty()) {
    ErrorConsole->Output("load_highscore: \"%s\" %s; kept as \"%s\", the defaults stay\n",
                         path.c_str(), reason, SavePath(kept).c_str());
  } else {
    ErrorConsole->Output("load_highscore: \"%s\" %s; kept the defaults\n", path.c_str(), reason);
  }
}

// A missing file leaves the start-up bests untouched. The loaded table replaces the global bests
// only when it is well shaped.
GAME_ROW(vsl_Script_load_highscore) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_load_highscore], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  // A damaged or ill-shaped file keeps the bests made at start-up, so it
  // can stop neither the start nor the menu that shows them.
  try {
    ValueGuard exists, loaded;
    Text file(kBestTimesFile);
    Call(kFn_file_exists, self, other, exists.value, {&file.value});
    if (!IsTrue(exists.value)) return result;
    scope.SetLine(1);
    const char key_text[2] = {char(kKeyCode), '\0'};
    Text key(key_text);
    CallRow(kRow_jsons_load_encrypted, self, other, loaded.value, {&file.value, &key.value});
    if (!WellShaped(self, other, loaded.value)) {
      SetAside(self, other, "is not a table of best times");
      return result;
    }
    scope.SetLine(2);
    Write(Global(), kVar_highscore, loaded.value);
  } catch (KKVSLException& e) {
    // The thrown value is freed here, since it is owned by the catch.
    RValue_Free(&e.value);
    SetAside(self, other, "could not be read");
  }
  return result;
}

// Draws the lives, the clock, the bee count, the board and, last, the outline on the hovered cell.
GAME_ROW(vsl_Object_obj_game_Draw_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Draw_0], self);
  ValueGuard lives;
  Read(Obj(self), kVar_lives_left, &lives.value);
  // The epsilon lets 2.9999 lives draw three icons. Three lives give icons at x 110, 130 and 150,
  // at y 9.
  for (int32_t i = 1; i <= RValue_ToReal(&lives.value) + g_MathEpsilon; ++i) {
    Sprite(self, kSprite_life, 0, 110 + 20 * (i - 1), 9);
  }
  scope.SetLine(1);
  ValueGuard time, seconds, minutes, width;
  Read(Global(), kVar_time, &time.value);
  StructGet(self, other, time.value, kVar_seconds, &seconds.value);
  StructGet(self, other, time.value, kVar_minutes, &minutes.value);
  RValue digits = Real(kSprite_digits);
  Call(kFn_sprite_get_width, self, other, width.value, {&digits});
  const double w = RValue_ToReal(&width.value);
  double tens, units;
  screen::Digits(minutes.value, &tens, &units);
  // The same layout as the menu's best time, starting at x 263 with the colon shifted by -3 and
  // the seconds by -6.
  Sprite(self, kSprite_digits, tens, 263 + 0 * w, 19);
  Sprite(self, kSprite_digits, units, 263 + 1 * w, 19);
  Sprite(self, kSprite_colon, 0, 263 + 2 * w - 3, 19);
  screen::Digits(seconds.value, &tens, &units);
  Sprite(self, kSprite_digits, tens, 263 + 3 * w - 6, 19);
  Sprite(self, kSprite_digits, units, 263 + 4 * w - 6, 19);
  scope.SetLine(2);
  ValueGuard bees;
  Read(Obj(self), kVar_bees_left, &bees.value);
  // Two digits are drawn for the bee count, at x 420 and 420 + w.
  screen::Digits(bees.value, &tens, &units);
  Sprite(self, kSprite_digits, tens, 420, 19);
  Sprite(self, kSprite_digits, units, 420 + w, 19);
  scope.SetLine(3);
  const bool over = OwnTrue(self, kVar_game_over);
  ValueGuard map, columns;
  Read(Obj(self), kVar_map, &map.value);
  Call(kFn_array_length, self, other, columns.value, {&map.value});
  const screen::Pointer pointer(self);
  for (int32_t i = 0; i < RValue_ToReal(&columns.value); ++i) {
    ValueGuard column, rows;
    Array_GetChecked(column.value, &map.value, i, false);
    Call(kFn_array_length, self, other, rows.value, {&column.value});
    for (int32_t j = 0; j < RValue_ToReal(&rows.value); ++j) {
      scope.SetLine(4);
      ValueGuard cell, x, y, uncovered, flagged;
      Array_GetChecked(cell.value, &column.value, j, false);
      StructGet(self, other, cell.value, kNamed_x, &x.value);
      StructGet(self, other, cell.value, kNamed_y, &y.value);
      if (over) {
        Draw_SetAlpha(0.5f);
        // Once the game is over, every cell is set to uncovered for good while it is drawn, and
        // alpha 0.5 is set before each one.
        StructSet(self, other, cell.value, kVar_uncovered, Real(1));
      }
      StructGet(self, other, cell.value, kVar_uncovered, &uncovered.value);
      StructGet(self, other, cell.value, kVar_flagged, &flagged.value);
      const double cx = RValue_ToReal(&x.value), cy = RValue_ToReal(&y.value);
      const bool open = Equals(uncovered.value, 1);
      Sprite(self, kSprite_cell, open ? kCellOpen : kCellCovered, cx, cy);
      if (Equals(flagged.value, 1) && Equals(uncovered.value, 0)) {
        Sprite(self, kSprite_flag, 0, cx, cy);
      }
      if (open) {
        screen::With(self, other, cell.value, [](CInstance* with_self, CInstance*) {
          ValueGuard wx, wy, count, mined;
          ReadBuiltin(with_self, kNamed_x, WHOLE_VALUE_INDEX, &wx.value);
          ReadBuiltin(with_self, kNamed_y, WHOLE_VALUE_INDEX, &wy.value);
          Read(Obj(with_self), kVar_mined_neighbors, &count.value);
          Read(Obj(with_self), kVar_mined, &mined.value);
          const double x = RValue_ToReal(&wx.value), y = RValue_ToReal(&wy.value);
          // The digit frame is the cell's mined_neighbors count, so a cell with no bee neighbours
          // draws frame 0.
          Sprite(with_self, kSprite_digits, RValue_ToReal(&count.value), x, y);
          if (Equals(mined.value, 1)) {
            Sprite(with_self, kSprite_bee, 0, x, y);
          }
        });
      }
    }
  }
  scope.SetLine(5);
  // Alpha is restored only when it was lowered for the finished board.
  if (over) Draw_SetAlpha(1.0f);
  scope.SetLine(6);
  ValueGuard hovering;
  Read(Obj(self), kVar_hovering, &hovering.value);
  if (vsl::IsUndefined(hovering.value)) return result;
  ValueGuard uncovered, flagged;
  StructGet(self, other, hovering.value, kVar_uncovered, &uncovered.value);
  StructGet(self, other, hovering.value, kVar_flagged, &flagged.value);
  // The outline is drawn only on a covered, unflagged cell.
  if (!Equals(uncovered.value, 0) || !Equals(flagged.value, 0)) return result;
  screen::With(self, other, hovering.value, [](CInstance* with_self, CInstance*) {
    ValueGuard wx, wy;
    ReadBuiltin(with_self, kNamed_x, WHOLE_VALUE_INDEX, &wx.value);
    ReadBuiltin(with_self, kNamed_y, WHOLE_VALUE_INDEX, &wy.value);
    Sprite(with_self, kSprite_cell, kCellOutline, RValue_ToReal(&wx.value),
           RValue_ToReal(&wy.value));
  });
  return result;
}

GAME_ROW(vsl_Object_obj_game_KeyPress_27) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_KeyPress_27], self);
  // Leaves for the transition room whatever state the game is in.
  screen::RoomGoto(self, other, kRoom_trans);
  return result;
}

GAME_ROW(vsl_Object_obj_game_KeyPress_83) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_KeyPress_83], self);
  return result;
}

GAME_ROW(vsl_Object_obj_game_KeyPress_76) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_KeyPress_76], self);
  return result;
}

// This key leaves the game only after game over.
GAME_ROW(vsl_Object_obj_game_KeyPress_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_KeyPress_1], self);
  if (!OwnTrue(self, kVar_game_over)) return result;
  screen::RoomGoto(self, other, kRoom_trans);
  return result;
}

GAME_ROW(vsl_Object_obj_game_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_PreCreate_0], self);
  Event_PerformInherited(self, other);
  return result;
}

// Returns 1 when argument 0 was pressed this step, argument 1 is held, and argument 2 is either
// undefined or held; otherwise it returns 0.
GAME_ROW(vsl_Script_key_combo) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_key_combo], self);
  RValue_Free(&result);
  RValue_SetReal(&result, 0);
  ValueGuard answer;
  Call(kFn_keyboard_check_pressed, self, other, answer.value, {&Arg(argc, args, 0)});
  if (!IsTrue(answer.value)) return result;
  scope.SetLine(1);
  // The key is passed through int64, so 82.7 is checked as 82.
  RValue first = Real(double(RValue_ToInt64(&Arg(argc, args, 1))));
  static NamedBuiltin keyboard_check{"keyboard_check"};
  CallNamed(keyboard_check, self, other, answer.value, {&first});
  if (!IsTrue(answer.value)) return result;
  scope.SetLine(2);
  if (vsl::IsUndefined(Arg(argc, args, 2))) {
    RValue_SetReal(&result, 1);
    return result;
  }
  RValue second = Real(double(RValue_ToInt64(&Arg(argc, args, 2))));
  CallNamed(keyboard_check, self, other, answer.value, {&second});
  RValue_SetReal(&result, IsTrue(answer.value) ? 1 : 0);
  return result;
}

GAME_ROW(vsl_Script_draw_debug) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_draw_debug], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  int32_t line = 0;
  ++line;
  // line is 1 here, so the hint is drawn at (32, 48).
  RValue x = Real(32), y = Real(32 + line * 16);
  Text hint("Ctrl+Shift+R to restart game");
  ValueGuard ignored;
  Call(kFn_draw_text, self, other, ignored.value, {&x, &y, &hint.value});
  return result;
}

GAME_ROW(vsl_Script_debug_commands) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_debug_commands], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  ValueGuard pressed;
  RValue r = Real(82), shift = Real(16), control = Real(17);
  RValue* keys[3] = {&r, &shift, &control};
  // The first key must be pressed this step, and the other two held.
  vsl_Script_key_combo(self, other, pressed.value, 3, keys);
  if (!IsTrue(pressed.value)) return result;
  scope.SetLine(1);
  ValueGuard ignored;
  static NamedBuiltin game_restart{"game_restart"};
  CallNamed(game_restart, self, other, ignored.value, {});
  return result;
}
