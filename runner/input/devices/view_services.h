// What coordinate conversion reads of the draw pass: the application
// surface, the port scale and the cameras. The views and surfaces install
// theirs; by default the surface is the back buffer, unscaled, without
// keep-aspect, without cameras and with the GUI equal to the window.
#pragma once

#include <cstdint>

struct ViewServices {
  // Size, keep-aspect flag and enabled flag of the application surface.
  void (*application_surface)(int32_t* width, int32_t* height, bool* keep_aspect, bool* enabled);
  // Turns the application surface on (requested and enabled).
  void (*enable_application_surface)();
  // Surface width and height over those of the drawn ports' union.
  void (*port_scale)(float* sx, float* sy);
  // The camera's inverse view-projection (rebuilt when out of date) or its
  // view-projection; false when there is no such camera.
  bool (*camera_inverse_view_projection)(int32_t camera, float matrix[16]);
  bool (*camera_view_projection)(int32_t camera, float matrix[16]);
  // A window point through the window-to-GUI matrix of the last draw pass.
  void (*window_to_gui)(float x, float y, float* gui_x, float* gui_y);
};
extern ViewServices g_ViewServices;

void ViewServices_Reset();
