// The frame drawing pass: the application surface made at the wanted
// size, Pre-Draw into the window, the room once per visible view (or once
// over the whole room) into the application surface or a view's own
// surface, Post-Draw, the application surface shown in the window
// (letterboxed when the aspect is kept), the three Draw GUI events under
// the GUI projection, and the cursor sprite.
#pragma once

#include <cstdint>

#include "runner/render/matrix.h"

struct D3DTexture;

class CRoom;

struct FramePassState {
  int32_t app_width = -1;
  int32_t app_height = -1;
  // Recorded by application_surface_enable while the surface is enabled.
  int32_t saved_width = -1;
  int32_t saved_height = -1;
  int32_t pending_width = 0;
  int32_t pending_height = 0;
  bool resize_pending = false;
  bool app_enabled = true;
  bool app_in_use = false;
  bool app_draw_enabled = true;
  // The last pass drew the room straight into the window, no code being
  // able to tell (the surface's pixels are then stale).
  bool app_bypassed = false;
  float port_scale_x = 1.0f;
  float port_scale_y = 1.0f;
  D3DTexture* view_surface_texture = nullptr;
  bool gui_pass = false;
  // display_set_gui_size and display_set_gui_maximise: -1 follows the
  // application surface; offsets of 2147483648 are not given.
  int32_t gui_width = -1;
  int32_t gui_height = -1;
  bool gui_maximise = false;
  float gui_xscale = 1.0f;
  float gui_yscale = 1.0f;
  float gui_xoffset = 2147483648.0f;
  float gui_yoffset = 2147483648.0f;
  Matrix window_to_gui = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};
extern FramePassState g_FramePass;

// The whole pass over the current room (none: the events find no room).
void View_DrawFrame();
// Viewport over the window, orthographic projection of its size, then
// View_SetGUIProjection.
void View_ApplyGUIProjection();
// The GUI view matrix, the window-to-GUI matrix and the visible rectangle
// of the GUI area.
void View_SetGUIProjection();
// Draws the surface into (x, y, width, height) of the current target,
// letterboxed with keep_aspect, with the draw states off while it does
// when reset_states.
void View_DrawAppSurface(int32_t surface, float x, float y, float width, float height,
                         bool keep_aspect, bool reset_states);
// Back to the start (program start and test resets).
void FramePass_Reset();
