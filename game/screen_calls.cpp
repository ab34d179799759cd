// The calls the game's screens share.
#include "game/screen_calls.h"

#include <cmath>

#include "runner/drawing/draw_sprites.h"
#include "runner/foundation/array.h"
#include "runner/instances/instance_commands.h"

using namespace vsl;

namespace screen {

namespace {
// The stamp compiled alarm writes set as the array owner.
constexpr uintptr_t kAlarmOwnerStamp = 68043;
}  // namespace

bool Exists(CInstance* self, CInstance* other, int32_t object) {
  return VSL_instance_exists(self, other, object) != 0;
}

void Sound(CInstance* self, CInstance* other, int32_t sound) {
  ValueGuard voice;
  RValue index = Real(sound), priority = Real(1), loop = Real(0);
  Call(kFn_audio_play_sound, self, other, voice.value, {&index, &priority, &loop});
}

void RoomGoto(CInstance* self, CInstance* other, int32_t room) {
  ValueGuard ignored;
  RValue target = Real(room);
  Call(kFn_room_goto, self, other, ignored.value, {&target});
}

void Sprite(CInstance* self, int32_t sprite, double frame, double x, double y) {
  const double whole = std::trunc(frame);
  const int32_t sub_image = std::isfinite(whole) && std::fabs(whole) < 2147483647.0 ? int32_t(whole) : 0;
  Draw_Sprite(self, sprite, sub_image, float(x), float(y));
}

void SetAlarm(CInstance* self, int32_t n, double value) {
  Array_SetCurrentOwner(reinterpret_cast<void*>(kAlarmOwnerStamp));
  WriteBuiltin(self, kNamed_alarm, n, Real(value));
}

void DestroyEvery(CInstance* self, CInstance* other, int32_t object) {
  if (!Exists(self, other, object)) return;
  With(self, other, Real(object), [](CInstance* with_self, CInstance* with_other) {
    VSL_instance_destroy(with_self, with_other, 0, nullptr);
  });
}

}  // namespace screen
