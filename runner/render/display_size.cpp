// Sizes of the display: the display reset that applies a pending size or a
// fullscreen change, the render size inside the back buffer, the viewport,
// and the small display settings.
#include <algorithm>

#include "runner/base/console.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/draw_states.h"
#include "runner/render/frame.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"

namespace {

// The resize notices' texts have no line end; each is a line of the log of
// its own, so that the next message does not join it.
void LogResize(const char* notice) { DebugOutputConsole->Output("%s\n", notice); }

// Centres the window's client area on the screen.
void CentreWindow(int32_t width, int32_t height) {
  int32_t screen_width = width;
  int32_t screen_height = height;
  Display_ScreenSize(&screen_width, &screen_height);
  g_DisplayServices.place_window((screen_width - width) / 2, (screen_height - height) / 2, width,
                                 height);
}

}  // namespace

bool GR_D3D_ResetDisplay() {
  GR_D3D_ApplyWindowSize();
  return true;
}

// The window's frame and styles follow the fullscreen state of the swap
// chain on this platform; placing the window sets its client area.
void GR_D3D_ApplyWindowSize() {
  D3DDisplay& display = g_D3DDisplay;
  g_DisplayTiming.sleep_fallback = false;
  bool back_in_place = false;
  if (!display.fullscreen_wanted && display.saved_width != -1) {
    if (display.requested_width == -1) {
      display.requested_width = display.saved_width;
      display.requested_height = display.saved_height;
    }
    display.saved_width = display.saved_height = -1;
    back_in_place = display.saved_place;
    display.saved_place = false;
  }
  const bool requested = display.requested_width != -1 && display.requested_height != -1;
  const int32_t width = requested ? display.requested_width : display.current_width;
  const int32_t height = requested ? display.requested_height : display.current_height;
  display.size_unchanged = width == display.current_width && height == display.current_height;
  if (display.fullscreen_wanted) {
    SharedDisplayBlock[1] = 1;
    int32_t screen_width = display.current_width;
    int32_t screen_height = display.current_height;
    Display_ScreenSize(&screen_width, &screen_height);
    display.current_width = display.back_buffer_width = screen_width;
    display.current_height = display.back_buffer_height = screen_height;
    if (requested) {
      display.window_width = width;
      display.window_height = height;
      if (!display.size_unchanged) {
        LogResize("Resizing fullscreen window...");
        CentreWindow(width, height);
      }
    }
    GR_D3D_CreateSwapChain(display.window, display.current_width, display.current_height,
                           display.flags);
  } else {
    SharedDisplayBlock[1] = 0;
    if (requested) {
      display.window_width = display.current_width = width;
      display.window_height = display.current_height = height;
      if (!display.size_unchanged) {
        display.back_buffer_width = width;
        display.back_buffer_height = height;
      }
      GR_D3D_CreateSwapChain(display.window, width, height, display.flags);
      if (!display.size_unchanged) {
        LogResize("Resizing window...");
        // A window leaving full screen goes back where it was rather than to
        // the centre, where it would only stand if the player never moved it.
        if (back_in_place) {
          g_DisplayServices.place_window(display.saved_x, display.saved_y, width, height);
        } else {
          CentreWindow(width, height);
        }
      }
    } else {
      GR_D3D_CreateSwapChain(display.window, display.current_width, display.current_height,
                             display.flags);
    }
  }
  display.size_unchanged = false;
  GR_D3D_RecreateScreenTarget();
  GR_D3D_SetRenderSize(display.current_width, display.current_height);
  GR_D3D_Clear(0, 1.0f, 0, 7);
  display.requested_width = display.requested_height = -1;
}

void GR_D3D_UpdateWindowSize() { GR_D3D_ApplyPendingWindowSize(); }

// Windowed means both: the window still full screen while the countdown to
// leaving it runs would take a new place and size as its windowed ones.
void GR_D3D_ApplyPendingWindowSize() {
  D3DDisplay& display = g_D3DDisplay;
  if (display.fullscreen_wanted || display.fullscreen_active || display.requested_width == -1 ||
      display.requested_height == -1) {
    return;
  }
  int32_t x, y, width, height;
  if (!g_DisplayServices.window_rect(&x, &y, &width, &height)) return;
  g_DisplayServices.place_window(x, y, display.requested_width, display.requested_height);
  GR_D3D_SetRenderSize(display.requested_width, display.requested_height);
}

void GR_D3D_SetRenderSize(int32_t width, int32_t height) {
  D3DDisplay& display = g_D3DDisplay;
  width = std::min(width, display.back_buffer_width);
  height = std::min(height, display.back_buffer_height);
  if (width == display.render_width && height == display.render_height) return;
  display.render_width = width;
  display.render_height = height;
  if (display.device == nullptr) return;
  GR_D3D_FlushVerts();
  GR_D3D_SetViewArea(0, 0, width, height);
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetViewProjection(0.0f, 0.0f, float(width), float(height), 0.0f);
}

void GR_D3D_GetRenderSize(int32_t* width, int32_t* height) {
  *width = g_D3DDisplay.render_width;
  *height = g_D3DDisplay.render_height;
}

int32_t GR_D3D_GetBackBufferWidth() { return g_D3DDisplay.back_buffer_width; }

int32_t GR_D3D_GetBackBufferHeight() { return g_D3DDisplay.back_buffer_height; }

bool GR_D3D_GetInterpolation() { return g_DrawStates.interpolate[0] != 0; }

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  D3DDisplay& display = g_D3DDisplay;
  display.viewport[0] = x;
  display.viewport[1] = y;
  display.viewport[2] = width;
  display.viewport[3] = height;
  IGpuDevice* device = display.device;
  if (device == nullptr) return;
  device->SetViewport({float(x), float(y), float(width), float(height), 0.0f, 1.0f});
  device->SetScissorRect({x, y, x + width, y + height});
}

void GR_D3D_SetAntialias(int32_t level) {
  D3DDisplay& display = g_D3DDisplay;
  display.multisample_level = level != 0 && (level & display.multisample_support) != 0 ? level : 0;
}

void GR_D3D_SetVsync(bool flag) { g_D3DDisplay.vsync = flag; }

bool GR_D3D_ShadersSupported() { return true; }
