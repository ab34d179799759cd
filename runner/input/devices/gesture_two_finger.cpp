// Pinch and rotate: their start rules over the touch histories, and their
// passes.
#include "runner/input/devices/gesture_two_finger.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "runner/ds/ds_entry.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/gesture_maps.h"
#include "runner/input/devices/window_convert.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;

// A snapshot of two touches by id. Positions come from each record's newest sample, and ended is
// set once either record is gone or released.
struct Pair {
  const TouchRecord* first;
  const TouchRecord* second;
  int32_t x1, y1, x2, y2;          // newest raw positions, 0 when gone
  float inch_x1, inch_y1, inch_x2, inch_y2;
  bool ended;
};

Pair PairOf(int32_t first_touch, int32_t second_touch) {
  // Zero-initialising leaves a missing touch at raw and inch position 0.
  Pair pair{};
  pair.first = TouchRecord_Find(first_touch);
  pair.second = TouchRecord_Find(second_touch);
  if (const TouchSample* s = pair.first ? TouchRecord_NewestSample(pair.first) : nullptr) {
    pair.x1 = s->x;
    pair.y1 = s->y;
    pair.inch_x1 = s->inch_x;
    pair.inch_y1 = s->inch_y;
  }
  if (const TouchSample* s = pair.second ? TouchRecord_NewestSample(pair.second) : nullptr) {
    pair.x2 = s->x;
    pair.y2 = s->y;
    pair.inch_x2 = s->inch_x;
    pair.inch_y2 = s->inch_y;
  }
  pair.ended = pair.first == nullptr || pair.second == nullptr || pair.first->released ||
               pair.second->released;
  return pair;
}

// Only the two newest samples are compared, in raw pixels. A record with a single sample has not
// moved.
bool Moved(const TouchRecord* record) {
  if (record == nullptr) return false;
  const TouchSample* newest = TouchRecord_NewestSample(record);
  const TouchSample* before = TouchRecord_PreviousSample(record, newest);
  return before != nullptr && (before->x != newest->x || before->y != newest->y);
}

// A pair a start rule passes over: a recogniser of the rule's kind uses
// both touches, or a two-finger recogniser uses exactly one.
bool PairTaken(int32_t a, int32_t b, int32_t kind) {
  // For example, a live pinch on touches 1 and 2 blocks a new pinch on (1, 2) and blocks any rule
  // on (1, 3), since it shares exactly one touch. A rotate on (1, 2) does not block a pinch on (1,
  // 2), and single-touch recognisers block nothing.
  for (SLinkedListNode* node = g_Gestures.head; node != nullptr; node = node->next) {
    const auto* gesture = static_cast<const CGesture*>(node->item);
    const bool uses_a = gesture->UsesTouch(a);
    const bool uses_b = gesture->UsesTouch(b);
    if (gesture->kind == kind && uses_a && uses_b) return true;
    if (gesture->TouchCount() > 1 && uses_a != uses_b) return true;
  }
  return false;
}

template <typename Visit>
void ForEachPair(Visit visit) {
  for (SLinkedListNode* a = g_TouchRecords.head; a != nullptr; a = a->next) {
    const auto* record_a = static_cast<const TouchRecord*>(a->item);
    if (record_a->released) continue;
    for (SLinkedListNode* b = a->next; b != nullptr; b = b->next) {
      const auto* record_b = static_cast<const TouchRecord*>(b->item);
      if (!record_b->released) visit(record_a, record_b);
    }
  }
}

template <typename T>
void StartOn(const TouchRecord* a, const TouchRecord* b, int64_t now) {
  auto* gesture = new T;
  gesture->first_touch = a->touch_id;
  gesture->second_touch = b->touch_id;
  gesture->Start(now);
}

// p is a cosine between a finger's motion and the line to the other finger. With 45-degree
// settings both limits are about 0.707: p = 0.9 passes as towards, p = -0.8 passes as away, and p
// = 0.5 fails.
bool PointsAlong(float p, float cos_towards, float cos_away) {
  return p > cos_towards || p < -cos_away;
}

bool ShouldPinch(const TouchRecord* a, const TouchRecord* b) {
  const GestureSettings& s = g_GestureSettings;
  const float cos_towards = std::cos(s.pinch_angle_towards * kDegreesToRadians);
  const float cos_away = std::cos(s.pinch_angle_away * kDegreesToRadians);
  const float cos_opposed = std::cos(s.pinch_opposition_angle * kDegreesToRadians);
  const float limit = s.pinch_distance * s.pinch_distance;
  const TouchSample* na = TouchRecord_NewestSample(a);
  const TouchSample* nb = TouchRecord_NewestSample(b);
  if (na == nullptr || nb == nullptr) return false;
  // Motion is measured from each touch's first sample, in inches.
  const float dax = na->inch_x - a->first.inch_x;
  const float day = na->inch_y - a->first.inch_y;
  const float dbx = nb->inch_x - b->first.inch_x;
  const float dby = nb->inch_y - b->first.inch_y;
  // Comparing squares avoids the roots. With the default 0.1 inches the limit is 0.01, so a move
  // of (0.06, 0.08) inches has not yet passed it.
  if (dax * dax + day * day <= limit && dbx * dbx + dby * dby <= limit) return false;
  const float la = std::sqrt(dax * dax + day * day);
  const float lb = std::sqrt(dbx * dbx + dby * dby);
  // u points from finger a to finger b. pa is positive when a moves towards b, and pb is positive
  // when b moves towards a.
  float ux = nb->inch_x - na->inch_x;
  float uy = nb->inch_y - na->inch_y;
  const float lu = std::sqrt(ux * ux + uy * uy);
  if (lu > 0) {
    ux /= lu;
    uy /= lu;
  } else {
    // Fingers at the same spot give u = 0, so both projections are 0 and fail any limit whose
    // cosine is positive.
    ux = uy = 0;
  }
  // A finger that did not move has no direction: it counts as 0.
  const float ax = la > 0 ? dax / la : 0;
  const float ay = la > 0 ? day / la : 0;
  const float bx = lb > 0 ? dbx / lb : 0;
  const float by = lb > 0 ? dby / lb : 0;
  const float pa = ax * ux + ay * uy;
  const float pb = -(bx * ux + by * uy);
  constexpr float kStill = 0.001f;
  // With one finger still, only the moving finger's direction is judged. For example, a moving 0.2
  // inches straight at a still b gives pa = 1, which starts a pinch.
  if (la < kStill || lb < kStill) {
    const float p = la < kStill && lb >= kStill ? pb : pa;
    return PointsAlong(p, cos_towards, cos_away);
  }
  // Both fingers moving must head in opposed directions. The default 45 degrees needs their
  // directions more than 135 degrees apart, so exactly opposite (-1) passes and perpendicular (0)
  // fails.
  if (ax * bx + ay * by >= -cos_opposed) return false;
  return PointsAlong(pa, cos_towards, cos_away) || PointsAlong(pb, cos_towards, cos_away);
}

// Walks both histories back from the newest samples, always stepping back the newer one (both when
// their times are equal). Along the way it sums the wrapped turns of the direction from a to b. A
// rotation starts only when the walk reached back past the rotate_time window, so both touches are
// at least that old, and the sum exceeds rotate_angle. For example, with the default 5 degrees,
// direction steps of 3 then 4 degrees give 7 and pass; 3 then -2 stops at 3 and fails.
bool ShouldRotate(const TouchRecord* ra, const TouchRecord* rb, int64_t now) {
  const float limit = g_GestureSettings.rotate_angle * kDegreesToRadians;
  const int64_t window_start = now - g_GestureSettings.rotate_time;
  const TouchSample* a = TouchRecord_NewestSample(ra);
  const TouchSample* b = TouchRecord_NewestSample(rb);
  int64_t reached = now;
  float accumulated = 0;
  float previous = 0;
  bool have_angle = false;
  while (a != nullptr && b != nullptr) {
    reached = a->time < b->time ? a->time : b->time;
    // The walk stops once both samples are older than the window. A step where only one sample is
    // older is still measured.
    if (a->time < window_start && b->time < window_start) break;
    const float vx = b->inch_x - a->inch_x;
    const float vy = b->inch_y - a->inch_y;
    // Fingers at the same spot give no angle. The step is skipped without losing the previous
    // angle.
    if (std::sqrt(vx * vx + vy * vy) > 0) {
      const float angle = Gesture_VectorAngle(vx, vy);
      if (have_angle) {
        const float sum = accumulated + Gesture_WrapAngle(angle - previous);
        // A turn back the other way ends the walk; what came before stands.
        if (sum * accumulated < 0) break;
        accumulated = sum;
      }
      previous = angle;
      have_angle = true;
    }
    if (a->time == b->time) {
      a = TouchRecord_PreviousSample(ra, a);
      b = TouchRecord_PreviousSample(rb, b);
    } else if (a->time > b->time) {
      a = TouchRecord_PreviousSample(ra, a);
    } else {
      b = TouchRecord_PreviousSample(rb, b);
    }
  }
  return reached <= window_start && std::fabs(accumulated) > limit;
}

// The keys of the last eight map entries. The last two carry the relative and absolute measures
// passed to BuildEventMap.
constexpr const char* kPinchNames[8] = {"midpointX",    "midpointY",    "rawmidpointX",
                                        "rawmidpointY", "guimidpointX", "guimidpointY",
                                        "relativescale", "absolutescale"};
constexpr const char* kRotateNames[8] = {"pivotX",    "pivotY",    "rawpivotX",
                                         "rawpivotY", "guipivotX", "guipivotY",
                                         "relativeangle", "absoluteangle"};

}  // namespace

// The angle is measured from the +y axis and lies in 0 to 2π. (0, 1) gives 0, (1, 0) gives π/2,
// and (-1, 0) gives 3π/2. Every caller here checks the length is above 0 first.
float Gesture_VectorAngle(float vx, float vy) {
  const float length = std::sqrt(vx * vx + vy * vy);
  // Rounding may take the ratio a hair past 1.
  const float c = std::fmax(-1.0f, std::fmin(1.0f, vy / length));
  float angle = std::acos(c);
  if (vx / length < 0) angle = 2 * kPi - angle;
  return angle;
}

// Two angles from Gesture_VectorAngle differ by -2π to 2π, and this brings the difference into -π
// to π. For example, 350 minus 10 degrees, which is 340, becomes -20.
float Gesture_WrapAngle(float difference) {
  if (difference > kPi) return difference - 2 * kPi;
  if (difference < -kPi) return difference + 2 * kPi;
  return difference;
}

// A touch whose record can no longer be found does not count.
bool CTwoFingerGesture::OwnsDevice(int32_t device) const {
  for (int32_t touch : {first_touch, second_touch}) {
    const TouchRecord* record = TouchRecord_Find(touch);
    if (record != nullptr && record->device == device) return true;
  }
  return false;
}

// Finger positions are re-read from the newest samples when the map is built, while the centre is
// the value fixed at the start. touch1 and touch2 are device numbers, or -1 when a record is gone.
// The returned map goes to Gesture_PostEvent, and Gesture_FreeEvents destroys it.
int32_t CTwoFingerGesture::BuildEventMap(float centre_x, float centre_y, int32_t view,
                                         const char* const names[8], double first_measure,
                                         double second_measure) const {
  const Pair pair = PairOf(first_touch, second_touch);
  const GesturePoint p1 = GesturePoint_Of(view, float(pair.x1), float(pair.y1));
  const GesturePoint p2 = GesturePoint_Of(view, float(pair.x2), float(pair.y2));
  const GesturePoint m = GesturePoint_Of(view, centre_x, centre_y);
  const int32_t map = DsMap_Create();
  const struct {
    const char* key;
    double value;
  } pairs[] = {
      {"gesture", double(id)},
      {"touch1", pair.first != nullptr ? double(pair.first->device) : -1.0},
      {"touch2", pair.second != nullptr ? double(pair.second->device) : -1.0},
      {"posX1", p1.room_x},
      {"posY1", p1.room_y},
      {"posX2", p2.room_x},
      {"posY2", p2.room_y},
      {"rawposX1", double(pair.x1)},
      {"rawposY1", double(pair.y1)},
      {"rawposX2", double(pair.x2)},
      {"rawposY2", double(pair.y2)},
      {"guiposX1", p1.gui_x},
      {"guiposY1", p1.gui_y},
      {"guiposX2", p2.gui_x},
      {"guiposY2", p2.gui_y},
      {names[0], m.room_x},
      {names[1], m.room_y},
      {names[2], double(centre_x)},
      {names[3], double(centre_y)},
      {names[4], m.gui_x},
      {names[5], m.gui_y},
      {names[6], first_measure},
      {names[7], second_measure},
  };
  for (const auto& entry : pairs) DsMap_TryAddReal(map, entry.key, entry.value);
  return map;
}

void CGesturePinch::Post(int32_t event_kind, double relative, double absolute) {
  const int32_t map =
      BuildEventMap(midpoint_x, midpoint_y, view, kPinchNames, relative, absolute);
  Gesture_PostEvent(event_kind, map, targets, target_count);
}

void CGesturePinch::Process(int64_t) {
  const Pair pair = PairOf(first_touch, second_touch);
  // On the first pass the pinch-in targets are gathered fresh and the other three pinch numbers
  // are appended, so an instance handling several is listed once. The start is posted with both
  // scales at 1.
  if (state == 0) {
    midpoint_x = float(pair.x1 + pair.x2) * 0.5f;
    midpoint_y = float(pair.y1 + pair.y2) * 0.5f;
    Gesture_CollectTargets(EVENT_GESTURE, GESTURE_PINCH_IN, midpoint_x, midpoint_y, &targets,
                           &target_count, false);
    for (int32_t number : {GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END}) {
      Gesture_CollectTargets(EVENT_GESTURE, number, midpoint_x, midpoint_y, &targets,
                             &target_count, true);
    }
    start_distance = previous_distance =
        Gesture_DistanceInches(pair.x2 - pair.x1, pair.y2 - pair.y1);
    view = View_FindAtWindowPoint(int32_t(midpoint_x), int32_t(midpoint_y));
    Post(GESTURE_PINCH_START, 1, 1);
    state = 1;
    return;
  }
  // The end is checked before movement, so a released touch ends the pinch on the next pass. State
  // -1 marks it finished.
  if (pair.ended) {
    Post(GESTURE_PINCH_END, 1, 1);
    state = -1;
    return;
  }
  // Without a change in either finger's raw position, nothing is posted and the previous distance
  // is kept.
  if (!Moved(pair.first) && !Moved(pair.second)) return;
  const float distance = Gesture_DistanceInches(pair.x2 - pair.x1, pair.y2 - pair.y1);
  // absolute compares with the start distance and relative with the last processed distance. From
  // a start and previous of 2 inches, a distance of 2.5 posts pinch-out with 1.25 and 1.25; a
  // following 2.0 posts pinch-in with 0.8 and 1.0.
  const float absolute = start_distance > 0 ? distance / start_distance : 1.0f;
  // A previous distance of 0 or NaN posts nothing and is not updated here.
  if (!(previous_distance > 0)) return;
  const float relative = distance / previous_distance;
  previous_distance = distance;
  // A ratio of exactly 1 posts nothing but has already updated the previous distance.
  if (relative > 1) {
    Post(GESTURE_PINCH_OUT, relative, absolute);
  } else if (relative < 1) {
    Post(GESTURE_PINCH_IN, relative, absolute);
  }
}

void CGestureRotate::Post(int32_t event_kind, double relative, double absolute) {
  const int32_t map = BuildEventMap(pivot_x, pivot_y, view, kRotateNames, relative, absolute);
  Gesture_PostEvent(event_kind, map, targets, target_count);
}

void CGestureRotate::Process(int64_t) {
  const Pair pair = PairOf(first_touch, second_touch);
  // The finger-to-finger vector is taken in inches, while the pivot uses raw pixels.
  const float vx = pair.inch_x2 - pair.inch_x1;
  const float vy = pair.inch_y2 - pair.inch_y1;
  const bool has_length = std::sqrt(vx * vx + vy * vy) > 0;
  // On the first pass the rotating targets are gathered fresh and start and end are appended. The
  // previous angle is taken only when the fingers are apart.
  if (state == 0) {
    pivot_x = float(pair.x1 + pair.x2) * 0.5f;
    pivot_y = float(pair.y1 + pair.y2) * 0.5f;
    Gesture_CollectTargets(EVENT_GESTURE, GESTURE_ROTATING, pivot_x, pivot_y, &targets,
                           &target_count, false);
    for (int32_t number : {GESTURE_ROTATE_START, GESTURE_ROTATE_END}) {
      Gesture_CollectTargets(EVENT_GESTURE, number, pivot_x, pivot_y, &targets, &target_count,
                             true);
    }
    if (has_length) previous_angle = Gesture_VectorAngle(vx, vy);
    view = View_FindAtWindowPoint(int32_t(pivot_x), int32_t(pivot_y));
    Post(GESTURE_ROTATE_START, 0, 0);
    state = 1;
    return;
  }
  if (pair.ended) {
    // The end reports the total turn in degrees as its absolute angle.
    Post(GESTURE_ROTATE_END, 0, double(accumulated_angle * kRadiansToDegrees));
    state = -1;
    return;
  }
  if (!has_length) return;
  const float angle = Gesture_VectorAngle(vx, vy);
  // An unchanged angle posts nothing.
  if (angle == previous_angle) return;
  // Wrapping keeps a step across the 0 angle small. For example, a previous angle of 350 degrees
  // and a new one of 10 degrees posts a relative angle of 20.
  const float delta = Gesture_WrapAngle(angle - previous_angle);
  accumulated_angle += delta;
  previous_angle = angle;
  Post(GESTURE_ROTATING, double(delta * kRadiansToDegrees),
       double(accumulated_angle * kRadiansToDegrees));
}

void Gesture_StartPinches(int64_t now) {
  // Each unreleased pair that no recogniser has taken is tested against the pinch rule.
  ForEachPair([now](const TouchRecord* a, const TouchRecord* b) {
    if (PairTaken(a->touch_id, b->touch_id, GESTURE_RECOGNISER_PINCH)) return;
    if (ShouldPinch(a, b)) StartOn<CGesturePinch>(a, b, now);
  });
}

void Gesture_StartRotations(int64_t now) {
  // The same pairing as pinches, against the rotate rule. A pair can start a rotation while a
  // pinch runs on it.
  ForEachPair([now](const TouchRecord* a, const TouchRecord* b) {
    if (PairTaken(a->touch_id, b->touch_id, GESTURE_RECOGNISER_ROTATE)) return;
    if (ShouldRotate(a, b, now)) StartOn<CGestureRotate>(a, b, now);
  });
}
