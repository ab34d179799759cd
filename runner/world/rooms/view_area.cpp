// View areas and the boundary tests. A point inside the corner
// quadrilateral lies on the negative side of every edge.
#include "runner/world/rooms/view_area.h"

#include <algorithm>
#include <cmath>

#include "runner/world/rooms/room.h"

namespace {

// Angles at or below this value, negative ones included, take the axis-aligned path and leave
// rotation at 0.
constexpr float kUnrotated = 0.0001f;

// Nearest, halves to even; 0 for a NaN or a value outside the 32-bit range.
int32_t Nearest(float v) {
  // The range test also rejects NaN, since every comparison with NaN is false. A value of 1e10
  // gives 0.
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return 0;
  return int32_t(std::nearbyint(v));
}

int32_t Truncate(float v) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return 0;
  // The conversion rounds toward zero: 3.9 gives 3, and -0.7 gives 0.
  return int32_t(v);
}

// Edges from the corners, and the box as the corners' bounds truncated.
void FinishCorners(ViewArea* a) {
  // The bounds start at corner 0, so the loop only widens them.
  float min_x = a->corner_x[0], max_x = min_x, min_y = a->corner_y[0], max_y = min_y;
  for (int32_t k = 0; k < 4; ++k) {
    // The index wraps, so edge 3 runs from corner 3 back to corner 0 and closes the quadrilateral.
    const int32_t n = (k + 1) % 4;
    a->edge_x[k] = a->corner_x[n] - a->corner_x[k];
    a->edge_y[k] = a->corner_y[n] - a->corner_y[k];
    min_x = std::min(min_x, a->corner_x[k]);
    max_x = std::max(max_x, a->corner_x[k]);
    min_y = std::min(min_y, a->corner_y[k]);
    max_y = std::max(max_y, a->corner_y[k]);
  }
  a->min_x = Truncate(min_x);
  a->min_y = Truncate(min_y);
  a->max_x = Truncate(max_x);
  a->max_y = Truncate(max_y);
}

// Negative inside; 0 or more on or beyond edge k.
float Side(const ViewArea& a, int32_t k, float px, float py) {
  return (py - a.corner_y[k]) * a.edge_x[k] - (px - a.corner_x[k]) * a.edge_y[k];
}

bool SeparatedFromBox(const ViewArea& a, const InstanceBox& b) {
  // This is a quick rejection against the truncated bounding box, made before any edge test.
  return b.right < a.min_x || b.left > a.max_x || b.bottom < a.min_y || b.top > a.max_y;
}

void BoxCorners(const InstanceBox& b, float* xs, float* ys) {
  // The corners go in order: left-top, right-top, right-bottom, left-bottom.
  xs[0] = xs[3] = float(b.left);
  xs[1] = xs[2] = float(b.right);
  ys[0] = ys[1] = float(b.top);
  ys[2] = ys[3] = float(b.bottom);
}

// Some edge has all four corners of the box on or beyond it.
bool BoxBeyondAnEdge(const ViewArea& a, const InstanceBox& b) {
  float xs[4], ys[4];
  BoxCorners(b, xs, ys);
  for (int32_t k = 0; k < 4; ++k) {
    bool all = true;
    // The inner loop stops at the first corner found on the inside of edge k.
    for (int32_t c = 0; c < 4 && all; ++c) all = Side(a, k, xs[c], ys[c]) >= 0.0f;
    if (all) return true;
  }
  return false;
}

}  // namespace

ViewArea ViewArea_FromView(const RoomView& view) {
  ViewArea a;
  // An unrotated view keeps only its rounded box; its corners and edges stay zero.
  if (view.angle <= kUnrotated) {
    a.min_x = Nearest(view.xview);
    a.min_y = Nearest(view.yview);
    a.max_x = Nearest(view.xview + view.wview);
    a.max_y = Nearest(view.yview + view.hview);
    return a;
  }
  const float r = view.angle * -0.017453292f;
  const float s = std::sin(r), c = std::cos(r);
  const float hw = view.wview * 0.5f, hh = view.hview * 0.5f;
  const float cx = view.xview + hw, cy = view.yview + hh;
  // Each corner is the view's centre plus the half-width and half-height offsets turned through r,
  // listed in the order the edges loop through them.
  const float xs[4] = {cx - hw * c + hh * s, cx + hw * c + hh * s, cx + hw * c - hh * s,
                       cx - hw * c - hh * s};
  const float ys[4] = {cy + hw * s + hh * c, cy - hw * s + hh * c, cy - hw * s - hh * c,
                       cy + hw * s - hh * c};
  for (int32_t k = 0; k < 4; ++k) {
    a.corner_x[k] = xs[k];
    a.corner_y[k] = ys[k];
  }
  FinishCorners(&a);
  a.rotation = view.angle;
  return a;
}

ViewArea ViewArea_FromMatrix(const float m[16]) {
  // The images of the clip-space corners (-1, 1), (1, 1), (1, -1), (-1, -1)
  // under the rows of m, taken without the division by w.
  const float signs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  ViewArea a;
  for (int32_t k = 0; k < 4; ++k) {
    // Each clip corner is taken as the row vector (sx, sy, 0, 1), so the third row of m drops out.
    a.corner_x[k] = signs[k][0] * m[0] + signs[k][1] * m[4] + m[12];
    a.corner_y[k] = signs[k][0] * m[1] + signs[k][1] * m[5] + m[13];
  }
  FinishCorners(&a);
  // The value -1 is nonzero, so the edge tests always apply to a matrix-built area.
  a.rotation = -1.0f;
  return a;
}

bool Room_BoxInside(const InstanceBox& b, int32_t width, int32_t height) {
  // The bounds are inclusive: a box whose left is exactly width still counts as inside.
  return b.right >= 0 && b.left <= width && b.bottom >= 0 && b.top <= height;
}

bool Room_BoxWithin(const InstanceBox& b, int32_t width, int32_t height) {
  return b.left >= 0 && b.right <= width && b.top >= 0 && b.bottom <= height;
}

bool Room_PointInside(float x, float y, int32_t width, int32_t height) {
  return x >= 0.0f && x <= float(width) && y >= 0.0f && y <= float(height);
}

bool ViewArea_BoxOutside(const ViewArea& a, const InstanceBox& b) {
  if (SeparatedFromBox(a, b)) return true;
  // The edge test runs only for a rotated or matrix-built area whose bounding box already
  // overlaps.
  return a.rotation != 0.0f && BoxBeyondAnEdge(a, b);
}

bool ViewArea_PointOutside(const ViewArea& a, float x, float y) {
  if (x < float(a.min_x) || x > float(a.max_x) || y < float(a.min_y) || y > float(a.max_y)) {
    return true;
  }
  if (a.rotation == 0.0f) return false;
  for (int32_t k = 0; k < 4; ++k) {
    // A point lying exactly on an edge (side 0) counts as outside.
    if (Side(a, k, x, y) >= 0.0f) return true;
  }
  return false;
}

bool ViewArea_BoxCrossesEdge(const ViewArea& a, const InstanceBox& b) {
  if (SeparatedFromBox(a, b)) return false;
  if (a.rotation == 0.0f) {
    // An axis-aligned box that touches or passes any side counts as crossing.
    return b.right >= a.max_x || b.left <= a.min_x || b.bottom >= a.max_y || b.top <= a.min_y;
  }
  if (BoxBeyondAnEdge(a, b)) return false;
  float xs[4], ys[4];
  BoxCorners(b, xs, ys);
  for (int32_t k = 0; k < 4; ++k) {
    for (int32_t c = 0; c < 4; ++c) {
      // Only a strictly positive side counts, so a corner lying exactly on an edge does not make a
      // crossing here.
      if (Side(a, k, xs[c], ys[c]) > 0.0f) return true;
    }
  }
  return false;
}
