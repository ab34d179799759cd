// The calls the game's screens share.
#include "game/screen_calls.h"

#include <cmath>

#include "runner/core/foundation/array.h"
#include "runner/graphics/sprites/draw_sprites.h"

using namespace vsl;

namespace screen {

namespace {

// The stamp compiled alarm writes set as the array owner.
constexpr uintptr_t kAlarmOwnerStamp = 68043;

// The summits' corner members; the triangle tests name them by place here.
enum Corner : uint8_t {
  kLeft,
  kCenterLeft,
  kCenterRight,
  kRight,
  kTop,
  kCenter,
  kBottom,
  kCorners
};
constexpr Member kCornerMembers[kCorners] = {kVar_x_left, kVar_x_center_left, kVar_x_center_right,
                                             kVar_x_right, kVar_y_top, kVar_y_center,
                                             kVar_y_bottom};

// Corners in the order of the triangle tests; each triangle's third corner
// is the hexagon's centre.
struct Triangle {
  Corner ax, ay, bx, by;
};
constexpr Triangle kTriangles[6] = {
    {kCenterLeft, kTop, kLeft, kCenter},
    {kCenterLeft, kTop, kCenterRight, kTop},
    {kCenterRight, kTop, kRight, kCenter},
    {kLeft, kCenter, kCenterLeft, kBottom},
    {kCenterLeft, kBottom, kCenterRight, kBottom},
    {kCenterRight, kBottom, kRight, kCenter},
};

}  // namespace

bool OwnTrue(CInstance* self, int32_t id) {
  ValueGuard v;
  Read(Obj(self), id, &v.value);
  return IsTrue(v.value);
}

bool Exists(CInstance* self, CInstance* other, int32_t object) {
  ValueGuard answer;
  RValue target = Real(object);
  static NamedBuiltin instance_exists{"instance_exists"};
  CallNamed(instance_exists, self, other, answer.value, {&target});
  return IsTrue(answer.value);
}

void DestroySelf(CInstance* self, CInstance* other) {
  ValueGuard ignored;
  static NamedBuiltin instance_destroy{"instance_destroy"};
  CallNamed(instance_destroy, self, other, ignored.value, {});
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
  const int32_t sub_image =
      std::isfinite(whole) && std::fabs(whole) < 2147483647.0 ? int32_t(whole) : 0;
  Draw_Sprite(self, sprite, sub_image, float(x), float(y));
}

void SetAlarm(CInstance* self, int32_t n, double value) {
  Array_SetCurrentOwner(reinterpret_cast<void*>(kAlarmOwnerStamp));
  WriteBuiltin(self, kNamed_alarm, n, Real(value));
}

void DestroyEvery(CInstance* self, CInstance* other, int32_t object) {
  if (!Exists(self, other, object)) return;
  With(self, other, Real(object), DestroySelf);
}

Pointer::Pointer(CInstance* self) {
  ReadBuiltin(self, kNamed_mouse_x, WHOLE_VALUE_INDEX, &x.value);
  ReadBuiltin(self, kNamed_mouse_y, WHOLE_VALUE_INDEX, &y.value);
}

bool UnderPointer(CInstance* self, CInstance* other, const RValue& hexagon,
                  const Pointer& pointer) {
  ValueGuard x, y, summits;
  StructGet(self, other, hexagon, kNamed_x, &x.value);
  StructGet(self, other, hexagon, kNamed_y, &y.value);
  StructGet(self, other, hexagon, kVar_summits, &summits.value);
  // Each corner is read when a triangle first needs it, so the reads come
  // in the order the tests first name them, and once: the summits hold
  // plain numbers and nothing between the tests writes them, so a second
  // read would give the same value.
  ValueGuard corners[kCorners];
  bool read[kCorners] = {};
  auto corner = [&](Corner c) -> const RValue* {
    if (!read[c]) {
      StructGet(self, other, summits.value, kCornerMembers[c], &corners[c].value);
      read[c] = true;
    }
    return &corners[c].value;
  };
  for (const Triangle& t : kTriangles) {
    ValueGuard inside;
    // A braced list is evaluated left to right.
    Call(kFn_point_in_triangle, self, other, inside.value,
         {&pointer.x.value, &pointer.y.value, &x.value, &y.value, corner(t.ax), corner(t.ay),
          corner(t.bx), corner(t.by)});
    if (IsTrue(inside.value)) return true;
  }
  return false;
}

void Digits(const RValue& value, double* tens, double* units) {
  *tens = double(RValue_ToInt64(&value) / 10);
  *units = std::fmod(RValue_ToReal(&value), 10.0);
}

}  // namespace screen
