// The display queries of the display builtins. Setting and testing a mode
// ask the same list, the window's output's: a value of 0 or less is not
// asked for.
#include <algorithm>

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

namespace {

DisplayMode WantedMode(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
  return {std::max(width, 0), std::max(height, 0), std::max(bits, 0), std::max(frequency, 0)};
}

}  // namespace

bool GR_D3D_SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
  return g_DisplayServices.set_mode(WantedMode(width, height, frequency, bits));
}

bool GR_D3D_SetDisplaySize(int32_t width, int32_t height) {
  return GR_D3D_SetDisplayMode(width, height, 0, 0);
}

bool GR_D3D_SetDisplayFrequency(int32_t frequency) {
  return GR_D3D_SetDisplayMode(0, 0, frequency, 0);
}

bool GR_D3D_SetDisplayColourDepth(int32_t bits) { return GR_D3D_SetDisplayMode(0, 0, 0, bits); }

bool GR_D3D_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
  return g_DisplayServices.test_mode(WantedMode(width, height, frequency, bits));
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
