// The difficulty arrows (the menu's choice at once, the open in-game menu's
// pending choice in the playing room), the menu room's two arrow kinds, and
// the button that opens and closes the in-game menu.
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;

namespace {

// This is the value instance_place gives when no instance is at the place.
constexpr int32_t kNoone = -4;

// One step along "easy", "norm", "hard", never past either end; the cases
// are tried in this order.
struct Step {
  const char* from;
  const char* up;
  const char* down;
};
// Up from "norm" gives "hard", and down from "easy" stays "easy", because each end maps to itself.
constexpr Step kSteps[] = {
    {"easy", "norm", "easy"}, {"norm", "hard", "easy"}, {"hard", "hard", "norm"}};

// The difficulty one step on from current, or null when current is none of
// the three.
const char* Stepped(const RValue& current, bool up) {
  for (const Step& step : kSteps) {
    // The first row whose from matches decides the answer.
    if (CaseEquals(current, step.from)) return up ? step.up : step.down;
  }
  // A null answer makes both callers leave the stored difficulty unchanged.
  return nullptr;
}

// Where the arrow, moved to the pointer, would overlap a bee.
bool OverABee(CInstance* self, CInstance* other) {
  ValueGuard x, y, hit;
  ReadBuiltin(self, kNamed_mouse_x, WHOLE_VALUE_INDEX, &x.value);
  ReadBuiltin(self, kNamed_mouse_y, WHOLE_VALUE_INDEX, &y.value);
  RValue bee = Real(kObject_menu_bee);
  // instance_place tests this arrow as if it stood at the pointer, so any result other than kNoone
  // means a bee is there.
  Call(kFn_instance_place, self, other, hit.value, {&x.value, &y.value, &bee});
  return !Equals(hit.value, kNoone);
}

bool InRoom(CInstance* self, int32_t room) {
  ValueGuard current;
  ReadBuiltin(self, kNamed_room, WHOLE_VALUE_INDEX, &current.value);
  return Equals(current.value, room);
}

// This is the shared body of PreCreate rows that only run the inherited event.
void PreCreate(int32_t row, CInstance* self, CInstance* other) {
  CompiledCallScope scope(kGameCodeRowNames[row], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
}

// A handler without statements: only its frame.
void Empty(int32_t row, CInstance* self) { CompiledCallScope scope(kGameCodeRowNames[row], self); }

}  // namespace

GAME_ROW(vsl_RoomCC_rm_menu_0_PreCreate) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_rm_menu_0_PreCreate], self);
  scope.SetLine(2);
  // This creation code sets is_add to 1, so the arrow it runs for steps up. The rm_menu_1 code
  // below sets 0, so its arrow steps down.
  Write(Obj(self), kVar_is_add, Real(1));
  return result;
}

GAME_ROW(vsl_RoomCC_rm_menu_1_PreCreate) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_rm_menu_1_PreCreate], self);
  scope.SetLine(2);
  Write(Obj(self), kVar_is_add, Real(0));
  return result;
}

GAME_ROW(vsl_Object_obj_difficulty_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_difficulty_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  scope.SetLine(3);
  // After the inherited event, an arrow's default direction is down.
  Write(Obj(self), kVar_is_add, Real(0));
  return result;
}

GAME_ROW(vsl_Object_obj_difficulty_Step_2) {
  Empty(kRow_obj_difficulty_Step_2, self);
  return result;
}

GAME_ROW(vsl_Object_obj_difficulty_Mouse_10) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_difficulty_Mouse_10], self);
  scope.SetLine(1);
  // This handler shows frame 1; Mouse_11 below puts frame 0 back.
  WriteBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(1));
  return result;
}

GAME_ROW(vsl_Object_obj_difficulty_Mouse_11) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_difficulty_Mouse_11], self);
  scope.SetLine(2);
  WriteBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(0));
  return result;
}

GAME_ROW(vsl_Object_obj_difficulty_Mouse_7) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_difficulty_Mouse_7], self);
  scope.SetLine(2);
  // A press over a bee leaves the difficulty and the sound alone, so the bee handles the press.
  if (screen::Exists(self, other, kObject_menu_bee)) {
    scope.SetLine(3);
    if (OverABee(self, other)) return result;
  }
  scope.SetLine(8);
  ValueGuard is_add;
  // is_add is read here, before the with block, because inside that block self is the menu
  // manager.
  Read(Obj(self), kVar_is_add, &is_add.value);
  // Inside the with block self is the in-game menu: the arrow's own kind
  // is this copy.
  const bool up = IsTrue(is_add.value);
  scope.SetLine(10);
  // In the menu room the global map's difficulty changes at once. A value that is none of the
  // three stays as it is, and the tick plays either way.
  if (InRoom(self, kRoom_menu)) {
    scope.SetLine(11);
    ValueGuard settings, current;
    Read(Global(), kVar_map, &settings.value);
    StructGet(self, other, settings.value, kVar_difficulty, &current.value);
    if (const char* next = Stepped(current.value, up)) {
      Text text(next);
      StructSet(self, other, settings.value, kVar_difficulty, text.value);
    }
    scope.SetLine(24);
    screen::Sound(self, other, kSound_tick);
    return result;
  }
  scope.SetLine(28);
  // In any room other than the menu or game room, a press does nothing, not even the tick.
  if (!InRoom(self, kRoom_game)) return result;
  scope.SetLine(29);
  // Each instance the with block runs for has its pending choice stepped. The tick below plays
  // even when no manager exists.
  screen::With(self, other, Real(kObject_ingame_menu_mgr), [&](CInstance* with_self, CInstance*) {
    scope.SetLine(30);
    ValueGuard pending;
    Read(Obj(with_self), kVar_diff_temp, &pending.value);
    scope.SetLine(32);
    if (const char* next = Stepped(pending.value, up)) {
      Text text(next);
      Write(Obj(with_self), kVar_diff_temp, text.value);
    }
  });
  scope.SetLine(46);
  screen::Sound(self, other, kSound_tick);
  return result;
}

GAME_ROW(vsl_Object_obj_game_config_PreCreate_0) {
  PreCreate(kRow_obj_game_config_PreCreate_0, self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_game_config_Step_2) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_config_Step_2], self);
  scope.SetLine(4);
  const bool open = screen::Exists(self, other, kObject_ingame_menu_mgr);
  // The button's frame shows whether the in-game menu is open: frame 1 while a manager exists, 0
  // otherwise.
  WriteBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(open ? 1 : 0));
  return result;
}

GAME_ROW(vsl_Object_obj_game_config_Mouse_10) {
  Empty(kRow_obj_game_config_Mouse_10, self);
  return result;
}

GAME_ROW(vsl_Object_obj_game_config_Mouse_11) {
  Empty(kRow_obj_game_config_Mouse_11, self);
  return result;
}

GAME_ROW(vsl_Object_obj_game_config_Mouse_7) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_config_Mouse_7], self);
  scope.SetLine(2);
  Debug("menu");
  scope.SetLine(3);
  // When a menu is open, each manager the with block visits is destroyed. Otherwise one is created
  // at (0, 0) on the "Instances_top" layer, so each press toggles the menu.
  if (screen::Exists(self, other, kObject_ingame_menu_mgr)) {
    scope.SetLine(4);
    const RValue menus = Real(kObject_ingame_menu_mgr);
    screen::With(self, other, menus, [&](CInstance* with_self, CInstance* with_other) {
      scope.SetLine(5);
      screen::DestroySelf(with_self, with_other);
    });
    return result;
  }
  scope.SetLine(11);
  ValueGuard created;
  RValue x = Real(0), y = Real(0), menu = Real(kObject_ingame_menu_mgr);
  Text layer("Instances_top");
  Call(kFn_instance_create_layer, self, other, created.value, {&x, &y, &layer.value, &menu});
  return result;
}
