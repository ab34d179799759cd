// The path: control-point editing, interpolation (straight and smooth),
// lengths, position look-up, transforms and the "PATH" record.
#include "runner/world/instances/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"

namespace {

// The control-point array grows five slots at a time when an insert finds it full, so a run of
// AddPoint calls reallocates once every five points.
constexpr int32_t kControlGrowth = 5;
// The interpolated array grows ten entries at a time; its capacity is kept across rebuilds, so
// Compute only reallocates when a rebuild yields more points than before.
constexpr int32_t kInterpolatedGrowth = 10;
// A quadratic arm this short (squared) is not subdivided further.
constexpr float kShortArm = 16.0f;
constexpr float kPi = 3.1415927f;
// Record layout: the name offset at +0 (read by the path table), kind at +4, closed flag at +8,
// precision at +12, point count at +16, then the points from +20.
constexpr uint64_t kPointsAt = 20;
// Each stored point is three 32-bit floats in order: x, y, speed.
constexpr uint64_t kPointSize = 12;

// GetPoint returns a reference, so the fallback has to be an object that outlives the call.
const PathPoint kDefaultPoint = {0.0f, 0.0f, 1.0f};

// Averages the speed factor as well as the position, so smooth corners blend speed along with the
// curve.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float ArmSquared(const PathPoint& a, const PathPoint& b) {
  return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

float ReadF32(const uint8_t* at) {
  float f;
  std::memcpy(&f, at, sizeof f);
  return f;
}

}  // namespace

CPath::~CPath() { Clear(); }

void CPath::ReserveControlPoints(int32_t capacity) {
  // Reallocates to the exact capacity asked for; callers decide the growth step.
  points_ = static_cast<PathPoint*>(MM_ReAlloc(points_, uint64_t(capacity) * sizeof(PathPoint)));
  point_capacity_ = capacity;
}

int32_t CPath::AddPoint(float x, float y, float speed) {
  InsertPoint(point_count_, x, y, speed);
  // The insert at point_count_ is always in range, so the new point's index is the old count.
  return point_count_ - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index > point_count_) return;
  if (point_count_ >= point_capacity_) ReserveControlPoints(point_count_ + kControlGrowth);
  std::memmove(points_ + index + 1, points_ + index,
               uint64_t(point_count_ - index) * sizeof(PathPoint));
  points_[index] = {x, y, speed};
  ++point_count_;
  // Every mutating method ends in Compute, so the interpolated points and lengths never lag behind
  // the control points.
  Compute();
}

void CPath::SetPoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index >= point_count_) return;
  points_[index] = {x, y, speed};
  Compute();
}

void CPath::DeletePoint(int32_t index) {
  if (index < 0 || index >= point_count_) return;
  // Moves the tail down by one; deleting the last point moves zero bytes.
  std::memmove(points_ + index, points_ + index + 1,
               uint64_t(point_count_ - index - 1) * sizeof(PathPoint));
  --point_count_;
  Compute();
}

void CPath::Clear() {
  MM_Free(points_);
  MM_Free(interpolated_);
  points_ = nullptr;
  interpolated_ = nullptr;
  point_capacity_ = 0;
  point_count_ = 0;
  interpolated_capacity_ = 0;
  interpolated_count_ = 0;
  length_ = 0.0f;
}

void CPath::Append(const CPath* other) {
  if (other == nullptr || other->point_count_ == 0) return;
  const int32_t combined = point_count_ + other->point_count_;
  if (combined > point_capacity_) ReserveControlPoints(combined);
  // other may be this path: its points are read after the storage moved.
  std::memcpy(points_ + point_count_, other->points_,
              uint64_t(other->point_count_) * sizeof(PathPoint));
  // combined was taken before the copy, so appending a path to itself doubles its points rather
  // than looping.
  point_count_ = combined;
  Compute();
}

void CPath::AppendPoints(const PathPoint* points, int32_t count) {
  if (count <= 0) return;
  const int32_t combined = point_count_ + count;
  if (combined > point_capacity_) ReserveControlPoints(combined);
  std::memcpy(points_ + point_count_, points, uint64_t(count) * sizeof(PathPoint));
  point_count_ = combined;
  Compute();
}

void CPath::Assign(const CPath* source) {
  // Self-assignment returns early because the source's points are freed before they would be
  // copied.
  if (source == nullptr || source == this) return;
  kind_ = source->kind_;
  closed_ = source->closed_;
  precision_ = source->precision_;
  MM_Free(points_);
  points_ = nullptr;
  point_capacity_ = 0;
  point_count_ = 0;
  if (source->point_count_ > 0) {
    ReserveControlPoints(source->point_count_);
    std::memcpy(points_, source->points_, uint64_t(source->point_count_) * sizeof(PathPoint));
    point_count_ = source->point_count_;
  }
  Compute();
}

// Unsigned, so negative kinds become straight too.
void CPath::SetKind(int32_t kind) {
  // For example, -1 becomes 0xFFFFFFFF as unsigned, which exceeds 1, so it is stored as straight.
  kind_ = uint32_t(kind) > uint32_t(PATH_KIND_SMOOTH) ? PATH_KIND_STRAIGHT : kind;
  Compute();
}

void CPath::SetClosed(bool closed) {
  closed_ = closed;
  Compute();
}

void CPath::SetPrecision(int32_t precision) {
  precision_ = std::clamp(precision, 0, PATH_MAX_PRECISION);
  Compute();
}

template <typename F>
void CPath::TransformAboutCentre(F change) {
  float cx, cy;
  // The centre is taken once, before any point moves, so every point turns about the same spot.
  GetCentre(&cx, &cy);
  for (int32_t i = 0; i < point_count_; ++i) {
    float x = points_[i].x - cx;
    float y = points_[i].y - cy;
    change(&x, &y);
    points_[i].x = x + cx;
    points_[i].y = y + cy;
  }
  Compute();
}

void CPath::Shift(float dx, float dy) {
  for (int32_t i = 0; i < point_count_; ++i) {
    points_[i].x += dx;
    points_[i].y += dy;
  }
  Compute();
}

void CPath::Scale(float sx, float sy) {
  TransformAboutCentre([sx, sy](float* x, float* y) {
    *x *= sx;
    *y *= sy;
  });
}

void CPath::Rotate(float degrees) {
  // Rotating by 90 degrees gives c ≈ 0 and s = 1, so a point at (1, 0) from the centre goes to (0,
  // -1).
  const float r = degrees * kPi / 180.0f;
  const float c = std::cos(r);
  const float s = std::sin(r);
  TransformAboutCentre([c, s](float* x, float* y) {
    const float x0 = *x;
    *x = c * x0 + s * *y;
    *y = c * *y - s * x0;
  });
}

void CPath::Mirror() {
  TransformAboutCentre([](float* x, float*) { *x = -*x; });
}

void CPath::Flip() {
  TransformAboutCentre([](float*, float* y) { *y = -*y; });
}

void CPath::Reverse() {
  if (point_count_ < 2) return;
  std::reverse(points_, points_ + point_count_);
  Compute();
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
  *x = 0.0f;
  *y = 0.0f;
  *speed = 100.0f;
  // Reads only the interpolated points, so it reflects the last Compute and never looks at the
  // control points.
  const int32_t n = interpolated_count_;
  if (n == 0) return;
  t = std::clamp(t, 0.0f, 1.0f);
  const PathInterpolatedPoint* p = interpolated_;
  const PathInterpolatedPoint* at = nullptr;
  // A single point or a zero-length path has no segment to interpolate along, so the first point
  // is returned.
  if (n == 1 || length_ == 0.0f || t == 0.0f) {
    at = &p[0];
  } else if (t == 1.0f) {
    at = &p[n - 1];
  }
  if (at != nullptr) {
    *x = at->x;
    *y = at->y;
    *speed = at->speed;
    return;
  }
  // d is the distance along the path. With lengths 0, 10, 30 and t = 0.5, d = 15: the search finds
  // the last point, a is the point at 10, b the point at 30, and f = (15 - 10) / 20 = 0.25.
  const float d = length_ * t;
  // The lengths never fall: the first point j + 1 beyond d, else the last
  // segment.
  const PathInterpolatedPoint* beyond = std::upper_bound(
      p + 1, p + n - 1, d,
      [](float value, const PathInterpolatedPoint& point) { return value < point.length; });
  const PathInterpolatedPoint& a = *(beyond - 1);
  const PathInterpolatedPoint& b = *beyond;
  const float span = b.length - a.length;
  // Consecutive duplicate points give a zero span; returning a avoids a division by zero.
  if (span == 0.0f) {
    *x = a.x;
    *y = a.y;
    *speed = a.speed;
    return;
  }
  const float f = (d - a.length) / span;
  *x = a.x + (b.x - a.x) * f;
  *y = a.y + (b.y - a.y) * f;
  *speed = a.speed + (b.speed - a.speed) * f;
}

float CPath::GetX(float t) const {
  float x, y, speed;
  GetPosition(t, &x, &y, &speed);
  return x;
}

float CPath::GetY(float t) const {
  float x, y, speed;
  GetPosition(t, &x, &y, &speed);
  return y;
}

float CPath::GetSpeed(float t) const {
  float x, y, speed;
  GetPosition(t, &x, &y, &speed);
  return speed;
}

const PathPoint& CPath::GetPoint(int32_t index) const {
  return index >= 0 && index < point_count_ ? points_[index] : kDefaultPoint;
}

void CPath::GetCentre(float* x, float* y) const {
  // With no points the extremes stay at ±1e8, and their averages give the documented (0, 0).
  float min_x = 1e8f, min_y = 1e8f, max_x = -1e8f, max_y = -1e8f;
  for (int32_t i = 0; i < point_count_; ++i) {
    min_x = std::min(min_x, points_[i].x);
    max_x = std::max(max_x, points_[i].x);
    min_y = std::min(min_y, points_[i].y);
    max_y = std::max(max_y, points_[i].y);
  }
  *x = (min_x + max_x) / 2.0f;
  *y = (min_y + max_y) / 2.0f;
}

const char* CPath::LoadFromChunk(const DataImage& image, uint64_t at) {
  uint32_t kind = 0, closed = 0, precision = 0, count = 0;
  if (!DataImage_ReadU32(image, at + 4, &kind) || !DataImage_ReadU32(image, at + 8, &closed) ||
      !DataImage_ReadU32(image, at + 12, &precision) ||
      !DataImage_ReadU32(image, at + 16, &count)) {
    return "record outside the data file";
  }
  // count is widened to 64 bits before multiplying, so a huge stored count cannot wrap the size
  // that is checked.
  if (!DataImage_Contains(image, at + kPointsAt, uint64_t(count) * kPointSize)) {
    return "points outside the data file";
  }
  // The old points are only cleared once both checks pass, so a rejected record leaves the path as
  // it was.
  Clear();
  // The kind is stored as read; Compute treats anything other than smooth as straight.
  kind_ = int32_t(kind);
  closed_ = closed != 0;
  precision_ = int32_t(precision);
  if (count > 0) {
    ReserveControlPoints(int32_t(count));
    const uint8_t* from = image.base + at + kPointsAt;
    for (uint32_t i = 0; i < count; ++i, from += kPointSize) {
      points_[i] = {ReadF32(from), ReadF32(from + 4), ReadF32(from + 8)};
    }
    point_count_ = int32_t(count);
  }
  Compute();
  return nullptr;
}

// The interpolated points must be rebuilt before the lengths, because ComputeLengths reads their
// positions.
void CPath::Compute() {
  if (kind_ == PATH_KIND_SMOOTH) {
    ComputeSmooth();
  } else {
    ComputeStraight();
  }
  ComputeLengths();
}

void CPath::AddInterpolatedPoint(const PathPoint& p) {
  if (interpolated_count_ >= interpolated_capacity_) {
    interpolated_capacity_ = interpolated_count_ + kInterpolatedGrowth;
    interpolated_ = static_cast<PathInterpolatedPoint*>(MM_ReAlloc(
        interpolated_, uint64_t(interpolated_capacity_) * sizeof(PathInterpolatedPoint)));
  }
  // The length is left at 0 here and filled in by ComputeLengths.
  interpolated_[interpolated_count_++] = {p.x, p.y, p.speed, 0.0f};
}

void CPath::ComputeStraight() {
  interpolated_count_ = 0;
  for (int32_t i = 0; i < point_count_; ++i) AddInterpolatedPoint(points_[i]);
  // A closed straight path repeats its first point, so n control points give n + 1 interpolated
  // ones and the closing segment counts toward the length.
  if (closed_ && point_count_ > 0) AddInterpolatedPoint(points_[0]);
}

// A precision read from the data file is not clamped when stored; the
// subdivision depth is, so that a stored depth cannot make the point count
// grow without bound.
void CPath::ComputeSmooth() {
  interpolated_count_ = 0;
  const int32_t n = point_count_;
  if (n < 1) return;
  const int32_t depth = std::clamp(precision_, 0, PATH_MAX_PRECISION);
  // An open path keeps its end points exactly; only the inner corners are rounded.
  if (!closed_) AddInterpolatedPoint(points_[0]);
  // Open: corners 1..n-2, so two points give a straight segment and one point is added twice.
  // Closed: corners 1..n, with i = n wrapping to point 0 through % n.
  const int32_t last = closed_ ? n : n - 2;
  for (int32_t i = 1; i <= last; ++i) {
    const PathPoint& before = points_[(i - 1) % n];
    const PathPoint& k = points_[i % n];
    const PathPoint& after = points_[(i + 1) % n];
    // Each corner becomes a quadratic curve from the midpoint of the incoming edge, through the
    // corner as control point, to the midpoint of the outgoing edge; consecutive corners meet at
    // those shared midpoints.
    Subdivide(depth, Mid(before, k), k, Mid(k, after));
  }
  if (!closed_) {
    AddInterpolatedPoint(points_[n - 1]);
  } else if (interpolated_count_ > 0) {
    const PathInterpolatedPoint first = interpolated_[0];
    AddInterpolatedPoint({first.x, first.y, first.speed});
  }
}

void CPath::Subdivide(int32_t depth, const PathPoint& p, const PathPoint& q, const PathPoint& r) {
  if (depth <= 0) return;
  // m is the midpoint of the quadratic curve. For p = (0, 0), q = (10, 0), r = (10, 10): m = (30 /
  // 4, 10 / 4) = (7.5, 2.5).
  const PathPoint m = {(p.x + 2.0f * q.x + r.x) / 4.0f, (p.y + 2.0f * q.y + r.y) / 4.0f,
                       (p.speed + 2.0f * q.speed + r.speed) / 4.0f};
  // Recurses on the half-curve p, Mid(p, q), m and emits it before m, so points come out in path
  // order. At depth d with every arm long, each corner yields 2^d - 1 points, which is 255 at
  // precision 8.
  if (ArmSquared(p, q) > kShortArm) Subdivide(depth - 1, p, Mid(p, q), m);
  AddInterpolatedPoint(m);
  if (ArmSquared(q, r) > kShortArm) Subdivide(depth - 1, m, Mid(q, r), r);
}

void CPath::ComputeLengths() {
  length_ = 0.0f;
  if (interpolated_count_ == 0) return;
  // The lengths are cumulative and never decrease, which the binary search in GetPosition relies
  // on.
  interpolated_[0].length = 0.0f;
  for (int32_t i = 1; i < interpolated_count_; ++i) {
    const float dx = interpolated_[i].x - interpolated_[i - 1].x;
    const float dy = interpolated_[i].y - interpolated_[i - 1].y;
    length_ += std::sqrt(dx * dx + dy * dy);
    interpolated_[i].length = length_;
  }
}
