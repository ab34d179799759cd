// The calls the game's screens share: instance tests and `with` over
// targets, sounds, room requests, sprite draws at their direct entries, the
// hexagon hover test and a value's digits.
#pragma once

#include <cstdint>

#include "game/vsl.h"
#include "runner/core/script/vm_with.h"

class CInstance;

namespace screen {

// The instance's own member as a truth value.
bool OwnTrue(CInstance* self, int32_t id);
// instance_exists(object) and instance_destroy() of self, called by name.
bool Exists(CInstance* self, CInstance* other, int32_t object);
void DestroySelf(CInstance* self, CInstance* other);
// audio_play_sound(sound, 1, 0); the voice is dropped.
void Sound(CInstance* self, CInstance* other, int32_t sound);
void RoomGoto(CInstance* self, CInstance* other, int32_t room);
// draw_sprite: the frame truncated toward zero (0 for one that is no
// number or out of range), the place in single precision.
void Sprite(CInstance* self, int32_t sprite, double frame, double x, double y);
// alarm[n] = value, after the array-owner stamp compiled alarm writes carry.
void SetAlarm(CInstance* self, int32_t n, double value);
// If any instance of the object exists, each destroys itself.
void DestroyEvery(CInstance* self, CInstance* other, int32_t object);
// The pointer's room position (mouse_x, mouse_y), read once for a pass of
// hover tests: nothing a pass does moves the pointer or the views, so a
// read per hexagon would give the same numbers.
struct Pointer {
  explicit Pointer(CInstance* self);
  ValueGuard x, y;
};
// Whether the pointer lies on the hexagon of a cell or button struct: its
// x and y and the corners in its summits, split into six triangles.
bool UnderPointer(CInstance* self, CInstance* other, const RValue& hexagon,
                  const Pointer& pointer);
// Tens by integer division, units by the floating remainder.
void Digits(const RValue& value, double* tens, double* units);

// `with (target) body`: body(self, other) once per instance the target names.
template <typename Body>
void With(CInstance* self, CInstance* other, const RValue& target, Body body) {
  CInstance* with_self = self;
  CInstance* with_other = other;
  WithIterator it;
  if (VM_WithBegin(&it, &with_self, &with_other, &target) > 0) {
    do {
      body(with_self, with_other);
    } while (VM_WithNext(&it, &with_self));
  }
  VM_WithEnd(&it, &with_self, &with_other);
}

}  // namespace screen
