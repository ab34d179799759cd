// Separating-axis tests over mask quads: the axes are the unit normals of
// a quad's first two edges (and a segment's own normal). An edge of no
// length (a point rectangle, a segment of one point) gives no axis and
// separates nothing.
#include "runner/world/instances/mask_quad.h"

#include <algorithm>
#include <cmath>

namespace {

struct Axis {
  double x, y;
  bool valid;
};

struct Interval {
  double min, max;
};

Axis NormalOf(double dx, double dy) {
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0)) return {0.0, 0.0, false};
  return {-dy / length, dx / length, true};
}

Axis EdgeAxis(const MaskQuad& q, int edge) {
  const MaskCorner& a = q.corners[edge];
  const MaskCorner& b = q.corners[edge + 1];
  return NormalOf(b.x - a.x, b.y - a.y);
}

double Project(const Axis& axis, double x, double y) { return axis.x * x + axis.y * y; }

Interval ProjectQuad(const Axis& axis, const MaskQuad& q) {
  Interval r{Project(axis, q.corners[0].x, q.corners[0].y), 0.0};
  r.max = r.min;
  for (int k = 1; k < 4; ++k) {
    const double p = Project(axis, q.corners[k].x, q.corners[k].y);
    r.min = std::min(r.min, p);
    r.max = std::max(r.max, p);
  }
  return r;
}

bool Apart(const Interval& a, const Interval& b) { return a.max <= b.min || a.min >= b.max; }

}  // namespace

bool MaskQuad::OverlapsQuad(const MaskQuad& other) const {
  const MaskQuad* quads[2] = {this, &other};
  for (const MaskQuad* owner : quads) {
    for (int edge = 0; edge < 2; ++edge) {
      const Axis axis = EdgeAxis(*owner, edge);
      if (axis.valid && Apart(ProjectQuad(axis, *this), ProjectQuad(axis, other))) return false;
    }
  }
  return true;
}

// Stretching x by |ry / rx| turns the ellipse into a circle of radius |ry|.
bool MaskQuad::OverlapsEllipse(double cx, double cy, double rx, double ry) const {
  const double stretch = std::fabs(ry / rx);
  const double radius = std::fabs(ry);
  MaskQuad stretched = *this;
  for (MaskCorner& c : stretched.corners) c.x *= stretch;
  const double centre_x = cx * stretch;
  for (int edge = 0; edge < 2; ++edge) {
    const Axis axis = EdgeAxis(stretched, edge);
    if (!axis.valid) continue;
    const Interval quad = ProjectQuad(axis, stretched);
    const double centre = Project(axis, centre_x, cy);
    if (centre - radius >= quad.max || centre + radius <= quad.min) return false;
  }
  return true;
}

bool MaskQuad::OverlapsSegment(double x1, double y1, double x2, double y2) const {
  Axis axes[3] = {EdgeAxis(*this, 0), EdgeAxis(*this, 1), NormalOf(x2 - x1, y2 - y1)};
  for (const Axis& axis : axes) {
    if (!axis.valid) continue;
    const double a = Project(axis, x1, y1);
    const double b = Project(axis, x2, y2);
    if (Apart(ProjectQuad(axis, *this), {std::min(a, b), std::max(a, b)})) return false;
  }
  return true;
}

bool MaskQuad::ContainsPoint(double px, double py) const {
  for (int edge = 0; edge < 2; ++edge) {
    const Axis axis = EdgeAxis(*this, edge);
    if (!axis.valid) continue;
    const Interval quad = ProjectQuad(axis, *this);
    const double p = Project(axis, px, py);
    if (p >= quad.max || p <= quad.min) return false;
  }
  return true;
}
