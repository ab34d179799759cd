/*
 * Turns one window point into the room position, through the given view or the default conversion
 * for view -1, and into the GUI position that gesture event maps report.
 */
#include "runner/input/devices/gesture_maps.h"

#include "runner/input/devices/window_convert.h"

GesturePoint GesturePoint_Of(int32_t view, float x, float y) {
  int32_t room_x = int32_t(x);
  int32_t room_y = int32_t(y);
  if (view == -1) {
    IO_WindowToRoom(int32_t(x), int32_t(y), &room_x, &room_y);
  } else {
    View_WindowToRoom(view, int32_t(x), int32_t(y), &room_x, &room_y);
  }
  float gui_x = 0;
  float gui_y = 0;
  GUI_TransformPoint(x, y, &gui_x, &gui_y);
  return {double(room_x), double(room_y), double(gui_x), double(gui_y)};
}
