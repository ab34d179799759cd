// The library's own shape checks, repeated on our side of the call.
#include "runner/physics/physics_shape_checks.h"

#include <cmath>

#include "runner/core/foundation/runtime_error.h"

namespace {

bool Finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// With no printer installed, reported checks are silent.
void (*g_printer)(bool passed, const char* check) = nullptr;
char g_suffix[64] = "";

}  // namespace

// The count limit is checked before welding; a point within half the linear slop of an earlier
// kept point is dropped, and fewer than three kept points fail.
bool PhysicsShape_PolygonAcceptable(const b2Vec2* points, int32_t count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  // Welded as the library welds them.
  b2Vec2 ps[b2_maxPolygonVertices];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i])) return false;
    bool unique = true;
    for (int32_t j = 0; j < n; ++j) {
      if (b2DistanceSquared(points[i], ps[j]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) {
        unique = false;
        break;
      }
    }
    if (unique) ps[n++] = points[i];
  }
  if (n < 3) return false;
  // The hull by gift wrapping, as the library finds it.
  int32_t i0 = 0;
  float x0 = ps[0].x;
  for (int32_t i = 1; i < n; ++i) {
    const float x = ps[i].x;
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }
  int32_t hull[b2_maxPolygonVertices];
  int32_t m = 0;
  int32_t ih = i0;
  // Each turn takes the candidate with no point to its right, preferring the farther of collinear
  // ones. The cap ends the loop on input that never returns to the start.
  for (;;) {
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int32_t ie = 0;
    for (int32_t j = 1; j < n; ++j) {
      if (ie == ih) {
        ie = j;
        continue;
      }
      const b2Vec2 r = ps[ie] - ps[hull[m]];
      const b2Vec2 v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      if (c < 0.0f) ie = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  // Fewer than three hull points means the points are collinear.
  if (m < 3) return false;
  // The centroid needs an area.
  float area = 0.0f;
  const b2Vec2 s = ps[hull[0]];
  // Signed area by a fan from the first hull point; it must exceed b2_epsilon.
  for (int32_t i = 0; i < m; ++i) {
    const b2Vec2 e1 = ps[hull[i]] - s;
    const b2Vec2 e2 = ps[hull[(i + 1) % m]] - s;
    area += 0.5f * b2Cross(e1, e2);
  }
  return area > b2_epsilon;
}

// Neighbours must lie more than the linear slop apart, and for a loop the closing edge as well.
bool PhysicsShape_ChainAcceptable(const b2Vec2* points, int32_t count, bool loop) {
  if (count < (loop ? 3 : 2)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i])) return false;
    if (i > 0 && b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) {
      return false;
    }
  }
  return !loop ||
         b2DistanceSquared(points[count - 1], points[0]) > b2_linearSlop * b2_linearSlop;
}

void PhysicsShape_ReportCheck(const char* check) {
  if (g_printer != nullptr) g_printer(false, check);
}

void PhysicsWorld_AssertPrinter(bool passed, const char* check) {
  if (passed) return;
  VM_ReportError("%s %s", check, g_suffix);
}

// Clears the suffix so the error text is only the check's text and a blank.
void PhysicsWorld_InstallAssertHook() {
  g_suffix[0] = '\0';
  g_printer = PhysicsWorld_AssertPrinter;
}

void PhysicsWorld_RemoveAssertHook() { g_printer = nullptr; }
