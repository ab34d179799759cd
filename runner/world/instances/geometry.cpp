// Point and rectangle geometry, every step in single precision.
#include "runner/world/instances/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Closed on all four sides and not normalised: with left > right, no point passes.
bool InClosedBox(float px, float py, float left, float top, float right, float bottom) {
  return px >= left && px <= right && py >= top && py <= bottom;
}

// Compares squared distances and takes no square root. For example, (3, 4) against centre (0, 0)
// and r 5 gives 25 <= 25, so it is inside.
bool InCircleSquared(float x, float y, float cx, float cy, float r) {
  const float dx = x - cx;
  const float dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

}  // namespace

// Barycentric test: it solves w = t*b + s*a through the Gram matrix of the two edges from (x1,
// y1). Take triangle (0,0), (2,0), (0,2) and the point (1,1). That gives aa 4, ab 0, bb 4, wa 2,
// wb 2 and determinant 16, so t and s are each 0.5. Their sum is 1, not below it, so a point on
// the third edge is outside.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3,
                              float y3) {
  const float ax = x2 - x1;
  const float ay = y2 - y1;
  const float bx = x3 - x1;
  const float by = y3 - y1;
  const float wx = px - x1;
  const float wy = py - y1;
  const float aa = ax * ax + ay * ay;
  const float ab = ax * bx + ay * by;
  const float bb = bx * bx + by * by;
  const float wa = wx * ax + wy * ay;
  const float wb = wx * bx + wy * by;
  const float determinant = aa * bb - ab * ab;
  // A degenerate triangle makes k infinite and t, s not numbers or
  // infinite; no comparison below then holds for every point.
  const float k = 1.0f / determinant;
  const float t = (aa * wb - wa * ab) * k;
  const float s = (wa * bb - wb * ab) * k;
  return t >= 0.0f && s >= 0.0f && s + t < 1.0f;
}

// The first point seeds the range, so count must be at least 1, and points holds 2*count floats.
void Geometry_ProjectPoints(const float* points, int32_t count, float axis_x, float axis_y,
                            float* minimum, float* maximum) {
  float low = points[0] * axis_x + points[1] * axis_y;
  float high = low;
  for (int32_t k = 1; k < count; ++k) {
    const float d = points[2 * k] * axis_x + points[2 * k + 1] * axis_y;
    low = std::min(low, d);
    high = std::max(high, d);
  }
  *minimum = low;
  *maximum = high;
}

bool Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
  return InClosedBox(px, py, x1, y1, x2, y2);
}

bool Geometry_PointInCircle(float px, float py, float cx, float cy, float r) {
  const float dx = px - cx;
  const float dy = py - cy;
  return std::sqrt(dx * dx + dy * dy) <= r;
}

int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1,
                                      float dy1, float dx2, float dy2) {
  // Normalises both rectangles, so their corners may come in any order.
  const float sl = std::min(sx1, sx2), sr = std::max(sx1, sx2);
  const float st = std::min(sy1, sy2), sb = std::max(sy1, sy2);
  const float dl = std::min(dx1, dx2), dr = std::max(dx1, dx2);
  const float dt = std::min(dy1, dy2), db = std::max(dy1, dy2);
  const float source[8] = {sl, st, sr, st, sr, sb, sl, sb};
  int32_t inside = 0;
  // All four source corners inside the destination means inside; some but not all means overlap.
  for (int32_t k = 0; k < 4; ++k) {
    inside += InClosedBox(source[2 * k], source[2 * k + 1], dl, dt, dr, db) ? 1 : 0;
  }
  if (inside == 4) return GEOMETRY_INSIDE;
  if (inside > 0) return GEOMETRY_OVERLAP;
  // Catches a destination lying wholly inside a larger source, which no source corner would
  // reveal.
  const float destination[8] = {dl, dt, dr, dt, dr, db, dl, db};
  for (int32_t k = 0; k < 4; ++k) {
    if (InClosedBox(destination[2 * k], destination[2 * k + 1], sl, st, sr, sb)) {
      return GEOMETRY_OVERLAP;
    }
  }
  // Crossing like a plus sign: no corner of either lies in the other, but
  // a destination edge meets a source edge.
  const float xs[2][2] = {{dl, dr}, {sl, sr}};
  // Pass 0 crosses the destination's x edges with the source's y edges, and pass 1 does the
  // reverse. Any of the eight crossing points lying in both rectangles is an overlap.
  const float ys[2][2] = {{st, sb}, {dt, db}};
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (float x : xs[pass]) {
      for (float y : ys[pass]) {
        if (InClosedBox(x, y, sl, st, sr, sb) && InClosedBox(x, y, dl, dt, dr, db)) {
          return GEOMETRY_OVERLAP;
        }
      }
    }
  }
  return GEOMETRY_APART;
}

int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy,
                                   float r) {
  // Clamps the centre into the rectangle to get its nearest point, taking (sx1, sy1) as the low
  // corner. If that point is farther than r, the shapes are apart.
  const float nx = std::min(sx2, std::max(sx1, cx)) - cx;
  const float ny = std::min(sy2, std::max(sy1, cy)) - cy;
  if (nx * nx + ny * ny > r * r) return GEOMETRY_APART;
  // The circle is convex, so all four corners inside puts the whole rectangle inside.
  const bool all = InCircleSquared(sx1, sy1, cx, cy, r) && InCircleSquared(sx2, sy1, cx, cy, r) &&
                   InCircleSquared(sx2, sy2, cx, cy, r) && InCircleSquared(sx1, sy2, cx, cy, r);
  return all ? GEOMETRY_INSIDE : GEOMETRY_OVERLAP;
}

int32_t Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                                     float x2, float y2, float x3, float y3) {
  const float corners[8] = {sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2};
  int32_t inside = 0;
  for (int32_t k = 0; k < 4; ++k) {
    if (Geometry_PointInTriangle(corners[2 * k], corners[2 * k + 1], x1, y1, x2, y2, x3, y3)) {
      ++inside;
    }
  }
  if (inside == 4) return GEOMETRY_INSIDE;
  if (inside > 0) return GEOMETRY_OVERLAP;
  // Separating-axis test on the two rectangle axes and the three triangle edge normals. The >=
  // treats projections that only touch as separated, so touching shapes are apart.
  const float triangle[6] = {x1, y1, x2, y2, x3, y3};
  const float axes[5][2] = {{0.0f, 1.0f},
                            {1.0f, 0.0f},
                            {-(y2 - y1), x2 - x1},
                            {-(y3 - y2), x3 - x2},
                            {-(y1 - y3), x1 - x3}};
  for (const auto& axis : axes) {
    float tmin, tmax, rmin, rmax;
    Geometry_ProjectPoints(triangle, 3, axis[0], axis[1], &tmin, &tmax);
    Geometry_ProjectPoints(corners, 4, axis[0], axis[1], &rmin, &rmax);
    if (tmin >= rmax || rmin >= tmax) return GEOMETRY_APART;
  }
  return GEOMETRY_OVERLAP;
}

float Geometry_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  // A vertical direction is taken directly. With y growing downwards, dy > 0 points down, which is
  // 270.
  if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
  const float a = std::atan2(dy, dx) * 180.0f / 3.1415927f;
  // Flips the atan2 sign for downward y. For example, dx 1, dy -1 gives -45 and returns 45, while
  // dx 1, dy 1 gives 45 and returns 315.
  return a <= 0.0f ? -a : 360.0f - a;
}

float Geometry_AngleDifference(float d1, float d2) {
  // Bounded turns: an angle far from the circle (or not a number) is taken
  // with fmod rather than by adding 360 without end.
  if (!std::isfinite(d1) || !std::isfinite(d2)) return 0.0f;
  // fmod keeps the sign, so a negative result still needs one turn: -370 becomes -10, then 350.
  d1 = std::fmod(d1, 360.0f);
  while (d1 <= 0.0f) d1 += 360.0f;
  while (d1 >= 360.0f) d1 -= 360.0f;
  d2 = std::fmod(d2, 360.0f);
  while (d2 < 0.0f) d2 += 360.0f;
  while (d2 >= 360.0f) d2 -= 360.0f;
  float d = std::fabs(d2 - d1);
  // Takes the short way round: 350 against 10 gives 340, and the result is 20.
  if (d > 180.0f) d = 360.0f - d;
  return d;
}
