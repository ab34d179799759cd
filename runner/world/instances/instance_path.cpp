// Following a path: the path and timeline record and its setters, starting
// a path, and one step along it with the end actions.
#include <algorithm>
#include <cmath>

#include "runner/world/instances/instance.h"
#include "runner/world/instances/path_table.h"

namespace {

// Pi in single precision, used only by Radians below; for example Radians(90) gives about
// 1.5707964.
constexpr float kPi = 3.1415927f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// A path that can be followed: it exists and has a length.
CPath* FollowablePath(int32_t index) {
  // A zero-length path counts as absent, because FollowPath divides each step by GetLength().
  CPath* path = Path_Get(index);
  return path != nullptr && path->GetLength() > 0.0f ? path : nullptr;
}

}  // namespace

PathTimelineState& CInstance::PathTimeline() {
  // The record is made on first use, so any setter creates it; FollowPath's null test then means
  // no path or timeline value was ever set.
  if (path_timeline == nullptr) path_timeline = new PathTimelineState;
  return *path_timeline;
}

void CInstance::SetPathIndex(int32_t index) { PathTimeline().path_index = index; }

void CInstance::SetPathPosition(float position) {
  // FollowPath relies on this clamp. After a step past either end, the stored position is exactly
  // 0 or 1, so the end tests can use >= 1 and <= 0, and the overshoot is dropped; a step to 1.3 is
  // kept as 1.0.
  PathTimeline().path_position = std::clamp(position, 0.0f, 1.0f);
}

void CInstance::SetPathPositionPrevious(float position) {
  PathTimeline().path_position_previous = std::clamp(position, 0.0f, 1.0f);
}

void CInstance::SetPathSpeed(float speed_along) { PathTimeline().path_speed = speed_along; }

void CInstance::SetPathScale(float scale) { PathTimeline().path_scale = scale; }

void CInstance::SetPathOrientation(float degrees) { PathTimeline().path_orientation = degrees; }

void CInstance::SetPathEndAction(int32_t action) { PathTimeline().path_end_action = action; }

void CInstance::SetPathStartX(float start_x) { PathTimeline().path_start_x = start_x; }

void CInstance::SetPathStartY(float start_y) { PathTimeline().path_start_y = start_y; }

void CInstance::SetTimelineIndex(int32_t index) { PathTimeline().timeline_index = index; }

void CInstance::SetTimelinePosition(float position) {
  PathTimeline().timeline_position = position;
}

void CInstance::SetTimelinePreviousPosition(float position) {
  PathTimeline().timeline_position_previous = position;
}

void CInstance::SetTimelineSpeed(float speed_along) {
  PathTimeline().timeline_speed = speed_along;
}

void CInstance::StartPath(int32_t path, float speed_along, float scale, float orientation,
                          bool relative, int32_t end_action) {
  // The index is stored before any check, so a negative index is kept as given and ends any path
  // in progress.
  SetPathIndex(path);
  if (path < 0) return;
  const CPath* p = FollowablePath(path);
  if (p == nullptr) {
    SetPathIndex(-1);
    return;
  }
  PathTimelineState& state = PathTimeline();
  state.path_speed = speed_along;
  // A forward path starts at 0 and a backward one at 1. The previous position equals the start, so
  // the first step shows no jump.
  SetPathPosition(speed_along >= 0.0f ? 0.0f : 1.0f);
  SetPathPositionPrevious(state.path_position);
  state.path_scale = scale;
  // With a negative scale the index ends at -1, so FollowPath does nothing; the speed, position
  // and scale stored above stay.
  if (scale < 0.0f) {
    SetPathIndex(-1);
    return;
  }
  state.path_orientation = orientation;
  state.path_end_action = end_action;
  // Relative: path point 0 is anchored at the instance's current place. Otherwise the instance
  // jumps to the path's start, or to its end for a negative speed, and the anchor is the path's
  // own point 0.
  if (relative) {
    state.path_start_x = x;
    state.path_start_y = y;
  } else {
    const float at = speed_along >= 0.0f ? 0.0f : 1.0f;
    SetPosition(p->GetX(at), p->GetY(at));
    state.path_start_x = p->GetX(0.0f);
    state.path_start_y = p->GetY(0.0f);
  }
}

bool CInstance::FollowPath() {
  if (path_timeline == nullptr) return false;
  PathTimelineState& state = *path_timeline;
  const CPath* p = FollowablePath(state.path_index);
  if (p == nullptr) return false;

  // The orientation is turned into cos and sin once, then used both for the step's target and for
  // the continue action's offset.
  const float theta = Radians(state.path_orientation);
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float scale = state.path_scale;
  float px, py, factor;
  p->GetPosition(state.path_position, &px, &py, &factor);
  // Advance = speed * factor / (scale * 100) / length. With speed 4, factor 100, scale 1 and
  // length 200, that is 0.02 a step, so 50 steps cover the path; scale 2 halves it to 0.01.
  SetPathPosition(state.path_position +
                  state.path_speed * (factor / (scale * 100.0f)) / p->GetLength());

  float position = state.path_position;
  // ended is true at either end whenever the speed is nonzero, even at the end the instance is
  // moving away from. The end action below runs only for the end it is moving toward.
  const bool ended = (position >= 1.0f || position <= 0.0f) && state.path_speed != 0.0f;
  const bool far_end = position >= 1.0f && state.path_speed > 0.0f;
  const bool start_end = position <= 0.0f && state.path_speed < 0.0f;
  if (far_end || start_end) {
    switch (state.path_end_action) {
      case PATH_END_RESTART:
        // After the clamp this wraps 1 to 0 going forward, and 0 to 1 going backward.
        position += far_end ? -1.0f : 1.0f;
        break;
      case PATH_END_CONTINUE: {
        const float dx = p->GetX(1.0f) - p->GetX(0.0f);
        const float dy = p->GetY(1.0f) - p->GetY(0.0f);
        const float ox = (s * dy + c * dx) * scale;
        const float oy = (c * dy - s * dx) * scale;
        const float sign = far_end ? 1.0f : -1.0f;
        state.path_start_x += sign * ox;
        state.path_start_y += sign * oy;
        position -= sign;
        break;
      }
      case PATH_END_REVERSE:
        if (far_end) {
          // The clamped position is 1 or 0, so the reflection keeps it at that end and only the
          // sign of the speed turns.
          position = 2.0f - position;
          state.path_speed = -std::fabs(state.path_speed);
        } else {
          position = -position;
          state.path_speed = std::fabs(state.path_speed);
        }
        break;
      case PATH_END_STOP:
        position = far_end ? 1.0f : 0.0f;
        // Clearing the index makes the next FollowPath return false at once; this step still
        // places the instance with p.
        SetPathIndex(-1);
        break;
      default:
        // An unknown action stops at position 1, even when the instance was moving backward.
        position = 1.0f;
        SetPathIndex(-1);
        break;
    }
    SetPathPosition(position);
  }

  float qx, qy, unused;
  p->GetPosition(state.path_position, &qx, &qy, &unused);
  qx -= p->GetX(0.0f);
  qy -= p->GetY(0.0f);
  // The offset from point 0 is rotated and scaled, then added to the anchor. At 90 degrees (c 0, s
  // 1) with scale 1, an offset of (10, 0) lands at the anchor plus (0, -10).
  const float tx = (s * qy + c * qx) * scale + state.path_start_x;
  const float ty = (c * qy - s * qx) * scale + state.path_start_y;
  // The horizontal and vertical motion fields are set to this step's move, and the derived values
  // are recomputed only when one of them changes.
  if (hspeed != tx - x) {
    hspeed = tx - x;
    UpdateDirectionSpeed();
  }
  if (vspeed != ty - y) {
    vspeed = ty - y;
    UpdateDirectionSpeed();
  }
  if (speed != 0.0f) {
    speed = 0.0f;
    UpdateHVSpeed();
  }
  // SetPosition marks the bounding box dirty only when the place changes, or when the instance has
  // a skeleton.
  SetPosition(tx, ty);
  return ended;
}
