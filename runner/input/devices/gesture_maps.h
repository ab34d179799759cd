// The positions gesture event maps report of one window point.
#pragma once

#include <cstdint>

struct GesturePoint {
  double room_x, room_y;  // whole numbers
  double gui_x, gui_y;
};

// The point cut to whole pixels into room coordinates through the view,
// or by the default conversion for view -1; the GUI position from the
// point as given.
GesturePoint GesturePoint_Of(int32_t view, float x, float y);
