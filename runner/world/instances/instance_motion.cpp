// Instance motion: the two forms of the velocity kept in step, pushes,
// friction and gravity. Single precision throughout, as stored.
#include <cmath>

#include "runner/world/instances/instance.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSnap = 0.0001f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Values this close to a whole number become it.
float Snap(float v) {
  const float r = std::nearbyint(v);
  return std::fabs(v - r) < kSnap ? r : v;
}

}  // namespace

void CInstance::UpdateDirectionSpeed() {
  if (hspeed == 0.0f) {
    direction = vspeed > 0.0f ? 270.0f : vspeed < 0.0f ? 90.0f : 0.0f;
  } else {
    const float a = std::atan2(vspeed, hspeed) * 180.0f / kPi;
    direction = a <= 0.0f ? -a : 360.0f - a;
  }
  // A direction that snaps to 360 becomes 0.
  direction = std::fmod(Snap(direction), 360.0f);
  speed = Snap(std::sqrt(vspeed * vspeed + hspeed * hspeed));
  MarkBoundingBoxDirty();
}

void CInstance::UpdateHVSpeed() {
  const float r = Radians(direction);
  hspeed = Snap(std::cos(r) * speed);
  vspeed = Snap(-(std::sin(r) * speed));
  MarkBoundingBoxDirty();
}

void CInstance::SetDirection(float d) {
  d = std::fmod(d, 360.0f);
  direction = d < 0.0f ? d + 360.0f : d;
  UpdateHVSpeed();
}

// A NaN never equals the old value, so it always counts as a change.
void CInstance::SetSpeed(float s) {
  if (s == speed) return;
  speed = s;
  UpdateHVSpeed();
}

void CInstance::SetHSpeed(float h) {
  if (h == hspeed) return;
  hspeed = h;
  UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
  if (v == vspeed) return;
  vspeed = v;
  UpdateDirectionSpeed();
}

void CInstance::AddMotion(float dir, float amount) {
  const float r = Radians(dir);
  hspeed += std::cos(r) * amount;
  vspeed -= std::sin(r) * amount;
  UpdateDirectionSpeed();
}

// Friction slows the instance down to a stop, never past it.
void CInstance::ApplyFrictionGravity() {
  if (friction != 0.0f) {
    const float s = speed;
    const float n = s > 0.0f ? s - friction : s + friction;
    if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
      speed = 0.0f;
      UpdateHVSpeed();
    } else if (s != 0.0f && n != s) {
      speed = n;
      UpdateHVSpeed();
    }
  }
  if (gravity != 0.0f) AddMotion(gravity_direction, gravity);
}
