// Window positions to room positions and back: the letterbox around the
// application surface, and the view port records the draw pass leaves of
// the views it drew, through which the pointer is converted.
#pragma once

#include <cstdint>

constexpr int32_t VIEW_PORT_RECORDS = 32;

struct ViewPortRecord {
  bool in_use;
  float view_x, view_y, view_width, view_height;
  float port_x, port_y, port_width, port_height;
  float angle;
  int32_t surface;
  int32_t camera;
};
extern ViewPortRecord g_ViewPortRecords[VIEW_PORT_RECORDS];

void View_InitPortRecords();
void View_SetPortRecord(int32_t index, float port_x, float port_y, float port_width,
                        float port_height, float view_x, float view_y, float view_width,
                        float view_height, float angle, int32_t surface, int32_t camera);
void View_ResetPortRecord(int32_t index);

void Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Outputs untouched when the view was not drawn or its port is empty.
void View_WindowToRoom(int32_t view, int32_t window_x, int32_t window_y, int32_t* room_x,
                       int32_t* room_y);
void Window_GetPixelAt(int32_t view, float room_x, float room_y, int32_t* port_x,
                       int32_t* port_y);
void IO_WindowToRoom(int32_t window_x, int32_t window_y, int32_t* room_x, int32_t* room_y);
// A window point through the window-to-GUI matrix, unrounded.
void GUI_TransformPoint(float x, float y, float* gui_x, float* gui_y);
// The view whose port holds the position, or -1.
int32_t View_FindAtWindowPoint(int32_t window_x, int32_t window_y);

// mouse_x and mouse_y for device 0; 0 for a device outside 0..9.
int32_t Window_GetDeviceMouseRoomX(int32_t device);
int32_t Window_GetDeviceMouseRoomY(int32_t device);
// Both from one conversion.
void Window_GetDeviceMouseRoom(int32_t device, int32_t* x, int32_t* y);
// Through one view; a view not drawn last frame gives the window position.
int32_t Window_GetViewMouseX(int32_t view);
int32_t Window_GetViewMouseY(int32_t view);
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
