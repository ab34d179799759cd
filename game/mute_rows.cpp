// The sound switch: a click flips the global flag; every begin step shows
// the flag and sets the gain of the game's two audio groups from it.
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;

namespace {

// Gain 1 - image_index over no time, so it applies at once.
void SetGroupGain(CInstance* self, CInstance* other, int32_t group) {
  ValueGuard frame, gain, ignored;
  ReadBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, &frame.value);
  RValue_Sub_IV(&gain.value, 1, &frame.value);
  RValue id = Real(group), time = Real(0);
  Call(kFn_audio_group_set_gain, self, other, ignored.value, {&id, &gain.value, &time});
}

}  // namespace

GAME_ROW(vsl_Object_obj_mute_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_mute_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_mute_Step_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_mute_Step_1], self);
  scope.SetLine(2);
  ValueGuard mute;
  Read(Global(), kVar_mute, &mute.value);
  WriteBuiltin(self, kNamed_image_index, WHOLE_VALUE_INDEX, Real(IsTrue(mute.value) ? 1 : 0));
  scope.SetLine(4);
  SetGroupGain(self, other, kAudioGroup_clicks);
  scope.SetLine(6);
  SetGroupGain(self, other, kAudioGroup_jingles);
  return result;
}

GAME_ROW(vsl_Object_obj_mute_Mouse_10) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_mute_Mouse_10], self);
  return result;
}

GAME_ROW(vsl_Object_obj_mute_Mouse_11) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_mute_Mouse_11], self);
  return result;
}

GAME_ROW(vsl_Object_obj_mute_Mouse_7) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_mute_Mouse_7], self);
  scope.SetLine(2);
  ValueGuard mute;
  Read(Global(), kVar_mute, &mute.value);
  Write(Global(), kVar_mute, Real(IsTrue(mute.value) ? 0 : 1));
  scope.SetLine(3);
  screen::Sound(self, other, kSound_tick);
  return result;
}
