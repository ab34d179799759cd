// The display and window queries over SDL2.
#include "platform/window/window_display.h"

#include <SDL2/SDL.h>

#include "platform/window/display_modes.h"
#include "platform/window/window.h"
#include "platform/window/window_pointer.h"

namespace {

int32_t DisplayIndex() {
  if (g_MainWindow.handle == nullptr) return 0;
  const int32_t index = SDL_GetWindowDisplayIndex(g_MainWindow.handle);
  return index < 0 ? 0 : index;
}

// Bits per pixel as the pixel's storage: a 24-bit colour in four bytes is
// a 32-bit mode.
WindowDisplayMode ModeOf(const SDL_DisplayMode& sdl) {
  return {sdl.w, sdl.h, int32_t(SDL_BYTESPERPIXEL(sdl.format)) * 8, sdl.refresh_rate};
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

bool Window_GetDesktopMode(WindowDisplayMode* mode) {
  if (Window_GetChangedMode(mode)) return true;
  SDL_DisplayMode sdl;
  if (!VideoRunning() || SDL_GetDesktopDisplayMode(DisplayIndex(), &sdl) != 0) return false;
  *mode = ModeOf(sdl);
  return true;
}

bool Window_GetCursorPosition(int32_t* x, int32_t* y) {
  if (!VideoRunning()) return false;
  int sx = 0, sy = 0;
  SDL_GetGlobalMouseState(&sx, &sy);
  *x = sx;
  *y = sy;
  return true;
}

void Window_SetCursorPosition(int32_t x, int32_t y) {
  if (VideoRunning()) SDL_WarpMouseGlobal(x, y);
}

bool Window_GetClientRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  SDL_Window* window = g_MainWindow.handle;
  if (window == nullptr) return false;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  SDL_GetWindowPosition(window, &sx, &sy);
  SDL_GetWindowSize(window, &sw, &sh);
  *x = sx;
  *y = sy;
  *width = sw;
  *height = sh;
  return true;
}

void Window_Place(int32_t x, int32_t y, int32_t width, int32_t height) {
  SDL_Window* window = g_MainWindow.handle;
  if (window == nullptr || width < 1 || height < 1) return;
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, x, y);
  // A move alone brings no window event where no window manager runs.
  Window_FollowPointer();
}
