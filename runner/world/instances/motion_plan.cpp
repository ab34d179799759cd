// Linear and potential-field steps and the paths made from them.
#include "runner/world/instances/motion_plan.h"

#include <cmath>

#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/geometry.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/path.h"

// The potential-field settings every instance shares; MotionPlan_SetPotentialSettings changes them
// and MotionPlan_Reset puts the defaults back.
PotentialSettings g_PotentialSettings;

namespace {

// An obj of -3 makes Free test the point with place_empty or place_free instead of against one
// object.
constexpr int32_t kAll = -3;
// A potential path fails once its length has stayed the same for more than this many steps in a
// row.
constexpr int32_t kMostStandingSteps = 100;
constexpr float kRadians = 3.1415927f / 180.0f;

// True when the instance could stand at (x, y): with a given obj, when it would not meet it there;
// with kAll, place_empty under checkall, else place_free.
bool Free(CInstance* self, float x, float y, int32_t obj, bool checkall) {
  if (obj != kAll) return !Command_PlaceMeeting(self, obj, x, y);
  return checkall ? Command_PlaceEmpty(self, x, y, kAll) : Command_PlaceFree(self, x, y);
}

void MoveTo(CInstance* self, float x, float y) {
  // The direction is taken from the old position, so it must be set before the move.
  self->SetDirection(Geometry_PointDirection(self->x, self->y, x, y));
  self->SetPosition(x, y);
}

// A heading turning more than max_rotation from the current direction is refused. The point ahead
// × step along it is probed before the step itself, and the instance turns and moves only when
// both are free.
bool TryDirection(CInstance* self, float a, float step, int32_t obj, bool checkall) {
  const PotentialSettings& p = g_PotentialSettings;
  if (Geometry_AngleDifference(a, self->direction) > p.max_rotation) return false;
  const float c = std::cos(a * kRadians), s = std::sin(a * kRadians);
  // The sine is subtracted from y, so a heading of 90 moves toward smaller y.
  if (!Free(self, self->x + c * step * p.ahead, self->y - s * step * p.ahead, obj, checkall)) {
    return false;
  }
  const float x = self->x + c * step, y = self->y - s * step;
  if (!Free(self, x, y, obj, checkall)) return false;
  self->SetDirection(a);
  self->SetPosition(x, y);
  return true;
}

// The instance's place and direction, put back when the simulation ends.
struct SavedPlace {
  // The destructor restores place and direction, so every return from a path function leaves the
  // instance where it started.
  explicit SavedPlace(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
  ~SavedPlace() {
    self->SetPosition(x, y);
    self->SetDirection(direction);
  }
  CInstance* self;
  float x, y, direction;
};

void StartPath(CPath* path) {
  path->Clear();
  path->SetKind(0);
  path->SetClosed(false);
}

}  // namespace

bool MotionPlan_LinearStep(CInstance* self, float x, float y, float step, int32_t obj,
                           bool checkall) {
  if (self->x == x && self->y == y) return true;
  const float dx = x - self->x, dy = y - self->y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Example: from (0,0) toward (30,40) with step 10, d is 50, so the target is (6,8) and the step
  // reports not reached. A blocked target means no move, but the result is still whether the goal
  // was within reach.
  const bool reached = d <= step;
  const float tx = reached ? x : self->x + dx * step / d;
  const float ty = reached ? y : self->y + dy * step / d;
  if (Free(self, tx, ty, obj, checkall)) MoveTo(self, tx, ty);
  return reached;
}

bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float step, int32_t obj,
                              bool checkall) {
  if (self->x == x && self->y == y) return true;
  const float dx = x - self->x, dy = y - self->y;
  // Within one step of the goal, the step tries the goal itself and reports arrival even if the
  // goal is blocked.
  if (step >= std::sqrt(dx * dx + dy * dy)) {
    if (Free(self, x, y, obj, checkall)) MoveTo(self, x, y);
    return true;
  }
  const float g = Geometry_PointDirection(self->x, self->y, x, y);
  const float r = g_PotentialSettings.rotation_step;
  // Headings alternate either side of the goal direction, widening by rotation_step. With a step
  // of 10 they are g, g−10, g+10, and so on up to ±170; the first free heading ends the step.
  for (float k = 0.0f; k < 180.0f; k += r) {
    if (TryDirection(self, g - k, step, obj, checkall)) return false;
    if (TryDirection(self, g + k, step, obj, checkall)) return false;
    if (k + r >= 180.0f) break;
  }
  // With no free heading, turning by max_rotation lets the next step's rotation limit reach other
  // headings.
  if (g_PotentialSettings.on_spot) {
    self->SetDirection(self->direction + g_PotentialSettings.max_rotation);
  }
  return false;
}

bool MotionPlan_LinearPath(CInstance* self, CPath* path, float x, float y, float step,
                           int32_t obj, bool checkall) {
  // Not-a-number steps or goals would never arrive nor stand still.
  if (!(step > 0.0f) || path == nullptr || !std::isfinite(x) || !std::isfinite(y)) return false;
  SavedPlace saved(self);
  StartPath(path);
  for (;;) {
    path->AddPoint(self->x, self->y, 100.0f);
    const float before_x = self->x, before_y = self->y;
    if (MotionPlan_LinearStep(self, x, y, step, obj, checkall)) {
      path->AddPoint(x, y, 100.0f);
      return true;
    }
    // A step that moved nothing is stuck for good, so the path fails.
    if (self->x == before_x && self->y == before_y) return false;
  }
}

bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float x, float y, float step,
                              float factor, int32_t obj, bool checkall) {
  // A factor below 1 would cap the path shorter than the straight distance.
  if (path == nullptr || !(factor >= 1.0f) || !(step > 0.0f) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return false;
  }
  SavedPlace saved(self);
  const float dx = x - self->x, dy = y - self->y;
  // Example: a goal 100 away with factor 2 fails once the path grows longer than 200.
  const float longest = std::sqrt(dx * dx + dy * dy) * factor;
  StartPath(path);
  path->AddPoint(self->x, self->y, 100.0f);
  float last_length = path->GetLength();
  int32_t standing = 0;
  while (!MotionPlan_PotentialStep(self, x, y, step, obj, checkall)) {
    path->AddPoint(self->x, self->y, 100.0f);
    const float length = path->GetLength();
    if (length > longest) return false;
    // Turning on the spot adds points without adding length; this counts those steps in a row.
    standing = length == last_length ? standing + 1 : 0;
    if (standing > kMostStandingSteps) return false;
    last_length = length;
  }
  path->AddPoint(x, y, 100.0f);
  return true;
}

void MotionPlan_SetPotentialSettings(float max_rotation, float rotation_step, float ahead,
                                     bool on_spot) {
  const auto at_least_one = [](float v) { return v >= 1.0f ? v : 1.0f; };
  g_PotentialSettings.max_rotation = at_least_one(max_rotation);
  g_PotentialSettings.rotation_step = at_least_one(rotation_step);
  g_PotentialSettings.ahead = at_least_one(ahead);
  g_PotentialSettings.on_spot = on_spot;
}

void MotionPlan_Reset() { g_PotentialSettings = PotentialSettings{}; }
