// Point and rectangle geometry in single precision: the tests behind the
// point_in_* and rectangle_in_* builtins. The edge rules are exact: board
// code tests the mouse against triangles of its cells, and a point on the
// shared edge of two triangles must fall into one of them only.
#pragma once

#include <cstdint>

// Inside, or on an edge through (x1, y1); not on the edge from (x2, y2) to
// (x3, y3). A degenerate triangle holds no point.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3,
                              float y3);
// The smallest and largest dot product of the points (x, y pairs) with the
// axis.
void Geometry_ProjectPoints(const float* points, int32_t count, float axis_x, float axis_y,
                            float* minimum, float* maximum);

// The rectangle is taken as given: with x1 > x2 or y1 > y2 it holds no point.
bool Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
bool Geometry_PointInCircle(float px, float py, float cx, float cy, float r);

// How the source rectangle lies against the other shape.
constexpr int32_t GEOMETRY_APART = 0;
constexpr int32_t GEOMETRY_INSIDE = 1;
constexpr int32_t GEOMETRY_OVERLAP = 2;

// Both rectangles in any corner order; edges count as inside.
int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1,
                                      float dy1, float dx2, float dy2);
int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy,
                                   float r);
// Shapes that only touch are apart.
int32_t Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                                     float x2, float y2, float x3, float y3);

// The direction from (x1, y1) to (x2, y2) in degrees, 0 to the right and
// counter-clockwise with y growing downwards; 0 for the same point.
float Geometry_PointDirection(float x1, float y1, float x2, float y2);
// The smaller angle between two directions, 0 to 180.
float Geometry_AngleDifference(float d1, float d2);
