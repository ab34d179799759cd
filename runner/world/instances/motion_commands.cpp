// The motion commands, in single precision as the instance's motion fields.
#include "runner/world/instances/motion_commands.h"

#include <cmath>
#include <cstdint>

#include "runner/base/random.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/target_services.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/pixel_rounding.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr int32_t kMaxSteps = 1000;
constexpr int32_t kRandomTries = 100;

// Each command that moves self checks this first. A null self, or a self that is not an instance,
// reports a runtime error and the command does nothing.
bool SelfIsInstance(const CInstance* self) {
  if (self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE) return true;
  VM_ReportError("current self is not an instance");
  return false;
}

// Halves go to the even neighbour.
float Nearest(float v) { return std::nearbyint(v); }

// The _all forms test against every instance through PlaceEmpty with TARGET_ALL; the _solid forms
// use PlaceFree.
bool FreeAt(CInstance* self, float x, float y, bool all) {
  return all ? Command_PlaceEmpty(self, x, y, TARGET_ALL) : Command_PlaceFree(self, x, y);
}

// Rounds maxdist to a whole number of steps, halves to even: 2.5 gives 2 steps and 3.5 gives 4. A
// value at or beyond the int32 range clamps to INT32_MAX.
int32_t Steps(float maxdist) {
  if (maxdist <= 0.0f) return kMaxSteps;
  const float n = Nearest(maxdist);
  return n < float(INT32_MAX) ? int32_t(n) : INT32_MAX;
}

// Gives a unit step for a direction in degrees, with y negated: 0 gives (1, 0) and 90 gives (0,
// -1).
void Unit(float direction, float* dx, float* dy) {
  *dx = std::cos(direction * kDegreesToRadians);
  *dy = -std::sin(direction * kDegreesToRadians);
}

// The first free angle of up to 35 tries turning by `turn` degrees from b;
// every place that is not free sets hit.
float SearchFree(CInstance* self, float b, float turn, bool all, bool* hit) {
  // Each try probes one step of the instance's current speed, along the turned angle, from its
  // current place; nothing is moved. If all 35 tries are blocked, the last angle tried, b + 35 *
  // turn, is returned.
  for (int32_t k = 1; k <= 35; ++k) {
    const float a = b + turn * float(k);
    const float s = self->speed;
    const float x = self->x + std::cos(a * kDegreesToRadians) * s;
    const float y = self->y - std::sin(a * kDegreesToRadians) * s;
    if (FreeAt(self, x, y, all)) return a;
    *hit = true;
  }
  return b + turn * 35.0f;
}

int32_t RandomIn(int32_t low, int32_t high, int32_t snap) {
  // An empty range has its low end only (no random number is drawn).
  const int32_t range = int32_t(uint32_t(high) - uint32_t(low));
  int32_t v = range == 0 ? low : int32_t(uint32_t(low) + Random_Int(range));
  if (snap > 0) v = int32_t(std::floor(double(v) / snap) * snap);
  return v;
}

int32_t NearestInt(float v) { return Room_TruncToInt32(Nearest(v)); }

}  // namespace

// The start is checked first, then each next place before the move, so the instance ends on the
// last free place. With maxdist 5 and the fourth step blocked, it moves three unit steps.
void Command_MoveContact(CInstance* self, float direction, float maxdist, bool all) {
  if (!SelfIsInstance(self)) return;
  const int32_t steps = Steps(maxdist);
  float dx, dy;
  Unit(direction, &dx, &dy);
  if (!FreeAt(self, self->x, self->y, all)) return;
  for (int32_t i = 1; i <= steps; ++i) {
    const float x = self->x + dx;
    const float y = self->y + dy;
    if (!FreeAt(self, x, y, all)) return;
    self->SetPosition(x, y);
  }
}

// Unlike MoveContact, this moves before it tests, so it stops on the first free place reached or
// after the step limit. An instance that starts free does not move.
void Command_MoveOutside(CInstance* self, float direction, float maxdist, bool all) {
  if (!SelfIsInstance(self)) return;
  const int32_t steps = Steps(maxdist);
  float dx, dy;
  Unit(direction, &dx, &dy);
  bool free = FreeAt(self, self->x, self->y, all);
  for (int32_t i = 1; i <= steps && !free; ++i) {
    self->SetPosition(self->x + dx, self->y + dy);
    free = FreeAt(self, self->x, self->y, all);
  }
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all) {
  if (!SelfIsInstance(self)) return;
  bool hit = false;
  // When the current place is not free, the instance first goes back to its previous position and
  // the bounce counts as a hit.
  if (!FreeAt(self, self->x, self->y, all)) {
    self->SetPosition(self->xprevious, self->yprevious);
    hit = true;
  }
  if (advanced) {
    // The direction is rounded to a multiple of 10, then the first free angle is searched each
    // way. A hit reflects about the two: b = 90 with a1 = 60 and a2 = 120 gives 60 + 120 + 180 -
    // 90 = 270. With no hit the direction is kept.
    const float b = 10.0f * Nearest(self->direction / 10.0f);
    const float a1 = SearchFree(self, b, -10.0f, all, &hit);
    const float a2 = SearchFree(self, b, 10.0f, all, &hit);
    if (hit) self->SetDirection(a1 + a2 + 180.0f - b);
    return;
  }
  const float x = self->x;
  const float y = self->y;
  const bool h = FreeAt(self, x + self->hspeed, y, all);
  const bool v = FreeAt(self, x, y + self->vspeed, all);
  const bool d = FreeAt(self, x + self->hspeed, y + self->vspeed, all);
  // A blocked horizontal step reverses hspeed, and vspeed too if the vertical step is blocked.
  // Only when both single-axis steps are free does a blocked diagonal reverse both.
  if (!h) {
    self->SetHSpeed(-self->hspeed);
    if (!v) self->SetVSpeed(-self->vspeed);
  } else if (!v) {
    self->SetVSpeed(-self->vspeed);
  } else if (!d) {
    self->SetHSpeed(-self->hspeed);
    self->SetVSpeed(-self->vspeed);
  }
}

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
  if (!SelfIsInstance(self)) return;
  float x = self->x;
  float y = self->y;
  // Snaps to the nearest multiple, halves to even: x = 37 with hsnap 16 gives 37 / 16 = 2.3125, so
  // 32. A snap of 0 or less leaves that axis as it is.
  if (hsnap > 0.0f) x = Nearest(x / hsnap) * hsnap;
  if (vsnap > 0.0f) y = Nearest(y / vsnap) * vsnap;
  self->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
  self->SetHSpeed(x - self->x);
  self->SetVSpeed(y - self->y);
  self->SetSpeed(speed);
}

void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return;
  const float w = float(room->width);
  const float h = float(room->height);
  if (horizontal) {
    // An instance that leaves past the margin on one side comes back past the margin on the other:
    // w = 640, margin 0 and x = -5 give 635. The second test reads the already moved x.
    if (self->x < -margin) self->SetPosition(self->x + w + 2.0f * margin, self->y);
    if (self->x > w + margin) self->SetPosition(self->x - w - 2.0f * margin, self->y);
  }
  if (vertical) {
    if (self->y < -margin) self->SetPosition(self->x, self->y + h + 2.0f * margin);
    if (self->y > h + margin) self->SetPosition(self->x, self->y - h - 2.0f * margin);
  }
}

void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return;
  const int32_t w = room->width;
  const int32_t h = room->height;
  int32_t xmin = 0, xmax = w, ymin = 0, ymax = h;
  // With a sprite or a mask, the bounding box is refreshed and the range keeps it inside the room:
  // x = 100, bbox_left 92, bbox_right 108 and w = 640 give xmin 8 and xmax 632. Without either,
  // the range is the whole room.
  if (g_InstanceSpriteServices.exists(self->sprite_index) ||
      g_InstanceSpriteServices.exists(self->mask_index)) {
    if ((self->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
    xmin = NearestInt(self->x - float(self->bbox_left));
    xmax = NearestInt(float(w) + self->x - float(self->bbox_right));
    ymin = NearestInt(self->y - float(self->bbox_top));
    ymax = NearestInt(float(h) + self->y - float(self->bbox_bottom));
  }
  // Only places free of solid instances are taken; if all 100 tries fail, the instance stays where
  // it was.
  for (int32_t k = 0; k < kRandomTries; ++k) {
    const int32_t nx = RandomIn(xmin, xmax, hsnap);
    const int32_t ny = RandomIn(ymin, ymax, vsnap);
    if (Command_PlaceFree(self, float(nx), float(ny))) {
      self->SetPosition(float(nx), float(ny));
      return;
    }
  }
}
