// The display queries of the display builtins. The desktop mode cannot be
// changed on this platform: setting a mode answers false; testing one asks
// the display's own list of modes.
#include "runner/render/display.h"
#include "runner/render/display_services.h"

int32_t GR_D3D_GetDesktopColourDepth() {
  DisplayMode mode;
  return g_DisplayServices.desktop_mode(&mode) ? mode.bits : -1;
}

int32_t GR_D3D_GetDesktopFrequency() {
  DisplayMode mode;
  return g_DisplayServices.desktop_mode(&mode) ? mode.frequency : -1;
}

int32_t GR_D3D_GetCursorX() {
  int32_t x = 0;
  int32_t y = 0;
  g_DisplayServices.cursor_position(&x, &y);
  return x;
}

int32_t GR_D3D_GetCursorY() {
  int32_t x = 0;
  int32_t y = 0;
  g_DisplayServices.cursor_position(&x, &y);
  return y;
}

void GR_D3D_SetCursorPos(int32_t x, int32_t y) {
  if (SharedDisplayBlock[0] != 0) g_DisplayServices.set_cursor_position(x, y);
}

bool GR_D3D_SetDisplayMode(int32_t, int32_t, int32_t, int32_t) { return false; }

bool GR_D3D_SetDisplaySize(int32_t width, int32_t height) {
  return GR_D3D_SetDisplayMode(width, height, 0, 0);
}

bool GR_D3D_SetDisplayFrequency(int32_t frequency) {
  return GR_D3D_SetDisplayMode(0, 0, frequency, 0);
}

bool GR_D3D_SetDisplayColourDepth(int32_t bits) { return GR_D3D_SetDisplayMode(0, 0, 0, bits); }

bool GR_D3D_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
  const DisplayMode mode = {width > 0 ? width : 0, height > 0 ? height : 0, bits > 0 ? bits : 0,
                            frequency > 0 ? frequency : 0};
  return g_DisplayServices.test_mode(mode);
}

// An off-screen device knows no outputs: the desktop mode answers then.
int32_t GR_D3D_GetDisplayWidth() {
  DisplayMode mode;
  if (g_D3DDisplay.display_width <= 0 && g_DisplayServices.desktop_mode(&mode)) return mode.width;
  return g_D3DDisplay.display_width;
}

int32_t GR_D3D_GetDisplayHeight() {
  DisplayMode mode;
  if (g_D3DDisplay.display_height <= 0 && g_DisplayServices.desktop_mode(&mode)) {
    return mode.height;
  }
  return g_D3DDisplay.display_height;
}
