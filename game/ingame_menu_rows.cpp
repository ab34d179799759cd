// The in-game menu: its manager lays out two difficulty arrows and the
// "Reset" and "Back" buttons around itself, holds the pending difficulty
// and draws it; a button commits or drops the choice and closes the menu.
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;

namespace {

// The button sprites' frames of the two labels.
constexpr int32_t kResetFrame = 8, kBackFrame = 14;
// Each button row is 1.3 times the button sprite's height apart. The whole layout sits 50 pixels
// below the manager's y.
constexpr double kRowSpacing = 1.3, kBelow = 50;
constexpr const char* kLayer = "Instances_top";

// Reads a builtin such as room_width, x or y and converts it to a real.
double Builtin(CInstance* self, GameNamedVariable variable) {
  ValueGuard v;
  ReadBuiltin(self, variable, WHOLE_VALUE_INDEX, &v.value);
  return RValue_ToReal(&v.value);
}

// instance_create_layer(x, y, "Instances_top", object) into out.
void Create(CInstance* self, CInstance* other, double x, double y, int32_t object, RValue* out) {
  // Creates an instance of object at (x, y) on the Instances_top layer, and the new instance's id
  // is written to out.
  RValue at_x = Real(x), at_y = Real(y), index = Real(object);
  Text layer(kLayer);
  Call(kFn_instance_create_layer, self, other, *out, {&at_x, &at_y, &layer.value, &index});
}

void Label(CInstance* self, CInstance* other, const RValue& button, const char* label,
           int32_t frame, CompiledCallScope& scope, int32_t line) {
  // Runs on the new button. It sets the label that Mouse_7 compares against and the image_index
  // frame that shows the label.
  screen::With(self, other, button, [&](CInstance* with_self, CInstance*) {
    scope.SetLine(line);
    Text text(label);
    Write(Obj(with_self), kVar_label, text.value);
    scope.SetLine(line + 1);
    WriteBuiltin(with_self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(frame));
  });
}

// The Destroy and CleanUp rows share this body. It removes every in-game menu button and every
// difficulty arrow.
void DestroyControls(int32_t row, CInstance* self, CInstance* other) {
  CompiledCallScope scope(kGameCodeRowNames[row], self);
  scope.SetLine(1);
  screen::DestroyEvery(self, other, kObject_ingame_menu_button);
  scope.SetLine(7);
  screen::DestroyEvery(self, other, kObject_difficulty);
}

}  // namespace

GAME_ROW(vsl_Object_obj_ingame_menu_mgr_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_mgr_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_mgr_Create_0], self);
  scope.SetLine(3);
  ValueGuard settings, difficulty;
  Read(Global(), kVar_map, &settings.value);
  StructGet(self, other, settings.value, kVar_difficulty, &difficulty.value);
  // diff_temp holds the pending difficulty. It is copied from the global map and only written back
  // when Reset is clicked.
  Write(Obj(self), kVar_diff_temp, difficulty.value);
  scope.SetLine(5);
  WriteBuiltin(self, kNamed_x, WHOLE_VALUE_INDEX, Real(Builtin(self, kNamed_room_width) / 2));
  scope.SetLine(6);
  WriteBuiltin(self, kNamed_y, WHOLE_VALUE_INDEX, Real(Builtin(self, kNamed_room_height) / 3));
  scope.SetLine(8);
  double row = 1;
  scope.SetLine(9);
  ValueGuard height;
  RValue faces = Real(kSprite_button);
  Call(kFn_sprite_get_height, self, other, height.value, {&faces});
  // Example: a 40-pixel button gives a row height of 52. Reset is created at y+1*52+50 and Back at
  // y+2*52+50.
  const double row_height = RValue_ToReal(&height.value) * kRowSpacing;

  scope.SetLine(12);
  ValueGuard left;
  // The left arrow sits 44 pixels left of the manager, is mirrored with xscale -1 and has is_add
  // 0. The right arrow sits 45 pixels right and has is_add 1.
  Create(self, other, Builtin(self, kNamed_x) - 44, Builtin(self, kNamed_y) + kBelow,
         kObject_difficulty, &left.value);
  scope.SetLine(13);
  screen::With(self, other, left.value, [&](CInstance* arrow, CInstance*) {
    scope.SetLine(14);
    Write(Obj(arrow), kVar_is_add, Real(0));
    scope.SetLine(15);
    WriteBuiltin(arrow, kNamed_image_xscale, WHOLE_VALUE_INDEX, Real(-1));
  });
  scope.SetLine(18);
  ValueGuard right;
  Create(self, other, Builtin(self, kNamed_x) + 45, Builtin(self, kNamed_y) + kBelow,
         kObject_difficulty, &right.value);
  scope.SetLine(19);
  screen::With(self, other, right.value, [&](CInstance* arrow, CInstance*) {
    scope.SetLine(20);
    Write(Obj(arrow), kVar_is_add, Real(1));
  });

  scope.SetLine(27);
  ValueGuard reset;
  Create(self, other, Builtin(self, kNamed_x), Builtin(self, kNamed_y) + row * row_height + kBelow,
         kObject_ingame_menu_button, &reset.value);
  scope.SetLine(29);
  Label(self, other, reset.value, "Reset", kResetFrame, scope, 30);
  scope.SetLine(35);
  ++row;
  scope.SetLine(36);
  ValueGuard back;
  Create(self, other, Builtin(self, kNamed_x), Builtin(self, kNamed_y) + row * row_height + kBelow,
         kObject_ingame_menu_button, &back.value);
  scope.SetLine(38);
  Label(self, other, back.value, "Back", kBackFrame, scope, 39);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Draw_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_mgr_Draw_0], self);
  scope.SetLine(3);
  Draw_Self(self);
  scope.SetLine(6);
  ValueGuard pending;
  Read(Obj(self), kVar_diff_temp, &pending.value);
  RValue frame = Undefined();
  static const char* const kCases[] = {"easy", "norm", "hard"};
  // The pending difficulty picks the frame: easy gives 2, norm gives 3 and hard gives 4. With no
  // match, the frame stays undefined when it is passed through RValue_ToReal.
  for (int32_t c = 0; c < 3; ++c) {
    if (!CaseEquals(pending.value, kCases[c])) continue;
    scope.SetLine(7 + c);
    frame = Real(2 + c);
    break;
  }
  scope.SetLine(14);
  screen::Sprite(self, kSprite_button, RValue_ToReal(&frame), Builtin(self, kNamed_x),
                 Builtin(self, kNamed_y) + kBelow);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Destroy_0) {
  DestroyControls(kRow_obj_ingame_menu_mgr_Destroy_0, self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_mgr_CleanUp_0) {
  DestroyControls(kRow_obj_ingame_menu_mgr_CleanUp_0, self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_button_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_button_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_button_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_button_Create_0], self);
  scope.SetLine(1);
  ValueGuard nothing;
  // The label starts undefined until the manager's Label call writes it. A button created with no
  // manager present destroys itself.
  ReadBuiltin(self, kNamed_undefined, WHOLE_VALUE_INDEX, &nothing.value);
  Write(Obj(self), kVar_label, nothing.value);
  scope.SetLine(4);
  if (!screen::Exists(self, other, kObject_ingame_menu_mgr)) {
    scope.SetLine(5);
    screen::DestroySelf(self, other);
  }
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_7) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_button_Mouse_7], self);
  scope.SetLine(2);
  ValueGuard label;
  Read(Obj(self), kVar_label, &label.value);
  // Reset writes diff_temp into the global map's difficulty inside each manager and goes to the
  // game room. Back only logs. Both branches then destroy the manager, and diff_temp goes with it.
  if (CaseEquals(label.value, "Reset")) {
    scope.SetLine(4);
    if (screen::Exists(self, other, kObject_ingame_menu_mgr)) {
      scope.SetLine(5);
      const RValue managers = Real(kObject_ingame_menu_mgr);
      screen::With(self, other, managers, [&](CInstance* manager, CInstance* button) {
        scope.SetLine(6);
        ValueGuard settings, pending;
        Read(Global(), kVar_map, &settings.value);
        Read(Obj(manager), kVar_diff_temp, &pending.value);
        StructSet(manager, button, settings.value, kVar_difficulty, pending.value);
        scope.SetLine(7);
        screen::RoomGoto(manager, button, kRoom_game);
      });
    }
    scope.SetLine(10);
    Debug("cliked reset button");
  } else if (CaseEquals(label.value, "Back")) {
    scope.SetLine(19);
    Debug("cliked back button");
  }
  scope.SetLine(23);
  if (screen::Exists(self, other, kObject_ingame_menu_mgr)) {
    scope.SetLine(24);
    const RValue managers = Real(kObject_ingame_menu_mgr);
    screen::With(self, other, managers, [&](CInstance* manager, CInstance* button) {
      scope.SetLine(25);
      screen::DestroySelf(manager, button);
    });
  }
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_10) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_button_Mouse_10], self);
  scope.SetLine(2);
  // Switches to the lit sprite. Mouse_11 switches back to the plain button sprite.
  WriteBuiltin(self, kNamed_sprite_index, WHOLE_VALUE_INDEX, Real(kSprite_button_lit));
  return result;
}

GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_11) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_ingame_menu_button_Mouse_11], self);
  scope.SetLine(2);
  WriteBuiltin(self, kNamed_sprite_index, WHOLE_VALUE_INDEX, Real(kSprite_button));
  return result;
}
