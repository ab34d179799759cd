// The mask rectangle of an instance after scale and rotation, and the
// separating-axis tests of the rotated-rectangle collision kind. Touching
// shapes count as apart.
#pragma once

struct MaskCorner {
  double x, y;
};

struct MaskQuad {
  // In order around the rectangle.
  MaskCorner corners[4];

  bool OverlapsQuad(const MaskQuad& other) const;
  // The ellipse of centre (cx, cy) and radii rx, ry (rx not 0). Only the
  // quad's own axes are tried.
  bool OverlapsEllipse(double cx, double cy, double rx, double ry) const;
  bool OverlapsSegment(double x1, double y1, double x2, double y2) const;
  // A point on an edge is outside.
  bool ContainsPoint(double px, double py) const;
};
