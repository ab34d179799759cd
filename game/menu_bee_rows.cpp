// The menu bee: it flies its path round and round, stops and plays its hit
// animation when pressed, and is gone when that animation ends.
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;

namespace {

constexpr double kFlightSpeed = 3;
constexpr int32_t kRestartAtEnd = 1;

}  // namespace

GAME_ROW(vsl_Object_obj_menu_bee_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_bee_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_menu_bee_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_bee_Create_0], self);
  scope.SetLine(4);
  ValueGuard ignored;
  RValue path = Real(kPath_menu_bee), speed = Real(kFlightSpeed), end = Real(kRestartAtEnd),
         absolute = Real(1);
  Call(kFn_path_start, self, other, ignored.value, {&path, &speed, &end, &absolute});
  return result;
}

GAME_ROW(vsl_Object_obj_menu_bee_Mouse_4) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_bee_Mouse_4], self);
  scope.SetLine(2);
  ValueGuard ignored;
  Call(kFn_path_end, self, other, ignored.value, {});
  // The frame goes first: the sprite change then keeps frame 0, so the hit
  // animation always starts from its beginning.
  scope.SetLine(4);
  WriteBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(0));
  scope.SetLine(6);
  WriteBuiltin(self, kNamed_sprite_index, WHOLE_VALUE_INDEX, Real(kSprite_bee_hit));
  return result;
}

GAME_ROW(vsl_Object_obj_menu_bee_Other_7) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_menu_bee_Other_7], self);
  scope.SetLine(1);
  ValueGuard sprite;
  ReadBuiltin(self, kNamed_sprite_index, WHOLE_VALUE_INDEX, &sprite.value);
  RValue hit = Real(kSprite_bee_hit);
  if (RValue_Compare(&sprite.value, &hit, g_MathEpsilon, false) != 0) return result;
  scope.SetLine(2);
  screen::DestroySelf(self, other);
  return result;
}
