// The area a view covers, for the boundary events: an axis-aligned box
// and, for a rotated view, the quadrilateral of its corners; and the tests
// of points and boxes against the room and a view.
#pragma once

#include <cstdint>

struct RoomView;

struct ViewArea {
  int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  // 0: the area is the box. Otherwise the corners bound it: the view's
  // angle in the older mode, -1 in the newer one.
  float rotation = 0.0f;
  float corner_x[4] = {};
  float corner_y[4] = {};
  float edge_x[4] = {};
  float edge_y[4] = {};
};

// The area of a view in the older mode, from its position, size and angle.
ViewArea ViewArea_FromView(const RoomView& view);
// The area of a view in the newer mode, from its camera's inverse
// view-projection matrix (rows of four, points as row vectors).
ViewArea ViewArea_FromMatrix(const float m[16]);

// An instance's box, inclusive bounds.
struct InstanceBox {
  int32_t left, top, right, bottom;
};

// The box or point touches or overlaps the room rectangle.
bool Room_BoxInside(const InstanceBox& box, int32_t width, int32_t height);
// The box lies wholly inside the room rectangle.
bool Room_BoxWithin(const InstanceBox& box, int32_t width, int32_t height);
bool Room_PointInside(float x, float y, int32_t width, int32_t height);

bool ViewArea_BoxOutside(const ViewArea& area, const InstanceBox& box);
bool ViewArea_PointOutside(const ViewArea& area, float x, float y);
// The box touches or crosses an edge of the view, or covers it, while not
// lying outside it.
bool ViewArea_BoxCrossesEdge(const ViewArea& area, const InstanceBox& box);
