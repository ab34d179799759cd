// The main menu: two hexagonal buttons with an exact hover test, their
// release (after the menu bee's, which takes the click first), the play and
// quit actions as user events, and the drawing of the buttons, the
// difficulty badge and the best time as MM:SS.
#include <cmath>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/builtins_array.h"
#include "runner/world/instances/builtins_event.h"
#include "runner/world/rooms/room_commands.h"

using namespace vsl;

namespace {

// Compared with instance_place's result in the release handler: any result that differs from this
// value means a menu bee lies under the pointer, and the bee takes the click.
constexpr int32_t kNoone = -4;
// Where the difficulty badge is drawn, in room coordinates.
constexpr double kBadgeX = 173, kBadgeY = 256;
// The left edge of the first minutes digit; each later glyph of the best time steps right by the
// digit sprite's width.
constexpr double kTimeX = 375, kTimeY = 255;

// A button's position and the frame it is drawn with. The frame also chooses the user event its
// release performs, so frame 0 performs user event 0 and frame 1 user event 1.
struct ButtonPlace {
  double x, y, spr_index;
};
// Both buttons share an x and sit 37 pixels apart; an index here is also the button's index in the
// menu's button array.
constexpr ButtonPlace kButtons[2] = {{242, 153, 0}, {242, 190, 1}};

// True only when the comparison gives -1, so a counter equal to the bound within g_MathEpsilon, or
// any other result, ends the loops that use it.
bool Below(const RValue& counter, const RValue& bound) {
  return RValue_Compare(&counter, &bound, g_MathEpsilon, false) == -1;
}

// Any comparison result but 0 counts as different, so two numbers within g_MathEpsilon of each
// other count as the same.
bool Differs(const RValue& a, const RValue& b) {
  return RValue_Compare(&a, &b, g_MathEpsilon, false) != 0;
}

// array_length and the element read only read the array, so they are given
// the member itself rather than a counted copy.
void Length(CInstance* self, CInstance* other, RValue* out) {
  // Writes the button array's length into out, which the caller's ValueGuard frees.
  Call(kFn_array_length, self, other, *out, {Obj(self)->GetMemberSlot(kVar_button)});
}

void Button(CInstance* self, int32_t index, RValue* out) {
  Array_GetChecked(*out, Obj(self)->GetMemberSlot(kVar_button), index, false);
}

// Builds one button through the script_init_menu_button constructor from kButtons[index] and
// stores it at the same index of the menu's button array.
void NewButton(CInstance* self, CInstance* other, int32_t index, CompiledCallScope& scope) {
  scope.SetLine(5 + index);
  const ButtonPlace& place = kButtons[index];
  // The constructor is handed to NewVSLObject as a real holding its function record's index.
  RValue constructor = Real(g_function_records[kFn_script_init_menu_button].index);
  RValue x = Real(place.x), y = Real(place.y), spr = Real(place.spr_index);
  // made owns the new struct's reference until NewButton returns, after the array holds its own
  // copy.
  ValueGuard made;
  Call(kFn_NewVSLObject, self, other, made.value, {&constructor, &x, &y, &spr});
  KKObjectBase* me = Obj(self);
  RValue* slot = me->GetMemberSlotForWrite(kVar_button);
  // Self is pushed as GC owner only while the element is made writable and filled, and the single
  // pop must stay matched to this push.
  GCOwner_Push(me);
  RValue* item = RValue_GetWritableElement(slot, index);
  // When no writable element comes back, the button is not stored and only made's copy exists,
  // which its guard frees.
  if (item != nullptr) RValue_Copy(item, &made.value);
  GCOwner_Pop(1);
}

}  // namespace

GAME_ROW(vsl_Object_obj_menu_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

// hovering starts undefined so that a release before the first step finds nothing hovered; buttons
// 0 and 1 are then made in that order.
GAME_ROW(vsl_Object_obj_menu_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Create_0], self);
  scope.SetLine(2);
  ValueGuard nothing;
  ReadBuiltin(self, kNamed_undefined, WHOLE_VALUE_INDEX, &nothing.value);
  Write(Obj(self), kVar_hovering, nothing.value);
  NewButton(self, other, 0, scope);
  NewButton(self, other, 1, scope);
  return result;
}

// hovering is cleared every step and then set again only when the pointer is over a button, so
// leaving all buttons leaves it undefined.
GAME_ROW(vsl_Object_obj_menu_Step_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Step_1], self);
  scope.SetLine(2);
  ValueGuard nothing;
  ReadBuiltin(self, kNamed_undefined, WHOLE_VALUE_INDEX, &nothing.value);
  Write(Obj(self), kVar_hovering, nothing.value);
  scope.SetLine(5);
  // The pointer is read once, so every button in this step is tested against the same position.
  const screen::Pointer pointer(self);
  // Every button is tested: where hexagons overlap the later one wins.
  for (RValue counter = Real(0);; counter = Real(RValue_ToReal(&counter) + 1)) {
    scope.SetLine(5);
    ValueGuard length;
    Length(self, other, &length.value);
    if (!Below(counter, length.value)) break;
    scope.SetLine(6);
    ValueGuard button;
    Button(self, int32_t(RValue_ToReal(&counter)), &button.value);
    scope.SetLine(8);
    // Inside With, with_self is the button and with_other the menu, which is why the match is
    // written onto with_other.
    screen::With(self, other, button.value, [&](CInstance* with_self, CInstance* with_other) {
      scope.SetLine(17);
      if (!screen::UnderPointer(with_self, with_other, button.value, pointer)) return;
      scope.SetLine(31);
      ValueGuard me;
      // This gives the button's own value, which the draw event later compares against each
      // button.
      Call(kFn_This, with_self, with_other, me.value, {});
      Write(Obj(with_other), kVar_hovering, me.value);
    });
  }
  return result;
}

// The left release is offered to the menu bee before the buttons: when a bee is under the mouse,
// the buzz plays and no button acts.
GAME_ROW(vsl_Object_obj_menu_Mouse_56) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Mouse_56], self);
  scope.SetLine(2);
  ValueGuard mx, my, hit;
  ReadBuiltin(self, kNamed_mouse_x, WHOLE_VALUE_INDEX, &mx.value);
  ReadBuiltin(self, kNamed_mouse_y, WHOLE_VALUE_INDEX, &my.value);
  RValue bee = Real(kObject_menu_bee);
  Call(kFn_instance_place, self, other, hit.value, {&mx.value, &my.value, &bee});
  if (Differs(hit.value, Real(kNoone))) {
    scope.SetLine(3);
    screen::Sound(self, other, kSound_buzz);
    scope.SetLine(4);
    return result;
  }
  scope.SetLine(7);
  ValueGuard hovering, nothing;
  Read(Obj(self), kVar_hovering, &hovering.value);
  ReadBuiltin(self, kNamed_undefined, WHOLE_VALUE_INDEX, &nothing.value);
  // A release with nothing hovered does nothing and plays no sound.
  if (!Differs(hovering.value, nothing.value)) return result;
  scope.SetLine(8);
  screen::Sound(self, other, kSound_tick);
  scope.SetLine(9);
  ValueGuard spr;
  StructGet(self, other, hovering.value, kVar_spr_index, &spr.value);
  scope.SetLine(10);
  // The frame is truncated and bounded before the int32_t cast: 1.0 gives user event 1, while NaN,
  // infinity or a value beyond the int32_t range gives user event 0.
  const double n = std::trunc(RValue_ToReal(&spr.value));
  Event_PerformUser(self, other, std::isfinite(n) && std::fabs(n) < 2147483647.0 ? int32_t(n) : 0);
  return result;
}

GAME_ROW(vsl_Object_obj_menu_Other_10) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Other_10], self);
  scope.SetLine(2);
  Debug("play");
  scope.SetLine(3);
  // Nothing after the room change runs in this event.
  screen::RoomGoto(self, other, kRoom_game);
  return result;
}

GAME_ROW(vsl_Object_obj_menu_Other_11) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Other_11], self);
  scope.SetLine(2);
  Debug("Quit");
  scope.SetLine(4);
  VSL_game_end(0, nullptr);
  return result;
}

// Draws every button, then the badge for the current difficulty, then that difficulty's best time
// as two minute digits, a colon and two second digits.
GAME_ROW(vsl_Object_obj_menu_Draw_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_Draw_0], self);
  for (RValue counter = Real(0);; counter = Real(RValue_ToReal(&counter) + 1)) {
    scope.SetLine(1);
    ValueGuard length;
    Length(self, other, &length.value);
    if (!Below(counter, length.value)) break;
    scope.SetLine(2);
    ValueGuard button, x, y, spr;
    Button(self, int32_t(RValue_ToReal(&counter)), &button.value);
    scope.SetLine(3);
    StructGet(self, other, button.value, kNamed_x, &x.value);
    scope.SetLine(4);
    StructGet(self, other, button.value, kNamed_y, &y.value);
    scope.SetLine(5);
    StructGet(self, other, button.value, kVar_spr_index, &spr.value);
    scope.SetLine(7);
    // The members below are only compared or read through, so the slots
    // themselves serve where the statements copy them into locals.
    const RValue& hovering = *Obj(self)->GetMemberSlot(kVar_hovering);
    // Only the button stored in hovering is drawn lit.
    if (Differs(hovering, button.value)) {
      scope.SetLine(8);
      screen::Sprite(self, kSprite_button, RValue_ToReal(&spr.value), RValue_ToReal(&x.value),
                     RValue_ToReal(&y.value));
    } else {
      scope.SetLine(10);
      // The lit frame is raised 2 pixels, so the first button, at y 153, is drawn at 151 while
      // hovered.
      screen::Sprite(self, kSprite_button_lit, RValue_ToReal(&spr.value), RValue_ToReal(&x.value),
                     RValue_ToReal(&y.value) - 2);
    }
  }

  scope.SetLine(14);
  ValueGuard difficulty;
  // The difficulty is read from the global map struct and compared as text against each case.
  StructGet(self, other, *Global()->GetMemberSlot(kVar_map), kVar_difficulty, &difficulty.value);
  // The badge frame is 2 plus the case's index: easy draws frame 2, norm 3, hard 4. A difficulty
  // matching none of them draws no badge.
  static const char* const kCases[] = {"easy", "norm", "hard"};
  for (int32_t c = 0; c < 3; ++c) {
    if (!CaseEquals(difficulty.value, kCases[c])) continue;
    scope.SetLine(16 + 5 * c);
    const double badge = 2 + c;
    scope.SetLine(17 + 5 * c);
    screen::Sprite(self, kSprite_button, badge, kBadgeX, kBadgeY);
    break;
  }

  // Line 38 reads the difficulty again: the badge's draw left it as it was.
  scope.SetLine(38);
  ValueGuard best, seconds, minutes;
  const RValue* bests = Global()->GetMemberSlot(kVar_highscore);
  scope.SetLine(42);
  // The difficulty's text is the member name, so "norm" reads the norm entry of the global best
  // times.
  Call(kFn_variable_struct_get, self, other, best.value, {bests, &difficulty.value});
  StructGet(self, other, best.value, kVar_seconds, &seconds.value);
  // Line 44 looks the same entry up again: nothing since has changed the
  // best times or the difficulty, and the lookup has no effect.
  scope.SetLine(44);
  StructGet(self, other, best.value, kVar_minutes, &minutes.value);
  double seconds_tens, seconds_units, minutes_tens, minutes_units;
  // Digits splits each value into a tens and a units frame for the digit sprite.
  screen::Digits(seconds.value, &seconds_tens, &seconds_units);
  screen::Digits(minutes.value, &minutes_tens, &minutes_units);
  scope.SetLine(49);
  ValueGuard width;
  RValue digits = Real(kSprite_digits);
  Call(kFn_sprite_get_width, self, other, width.value, {&digits});
  const double w = RValue_ToReal(&width.value);
  // Glyph k is drawn at kTimeX + k * w + shift. With w = 10 the glyphs land at 375, 385, 392, 399
  // and 409, so the colon and the seconds close in on the minutes.
  const struct {
    int32_t sprite;
    double frame, shift;
  } kTime[5] = {{kSprite_digits, minutes_tens, 0},
                {kSprite_digits, minutes_units, 0},
                {kSprite_colon, 0, -3},
                {kSprite_digits, seconds_tens, -6},
                {kSprite_digits, seconds_units, -6}};
  for (int32_t k = 0; k < 5; ++k) {
    scope.SetLine(51 + k);
    screen::Sprite(self, kTime[k].sprite, kTime[k].frame, kTimeX + k * w + kTime[k].shift, kTimeY);
  }
  return result;
}
