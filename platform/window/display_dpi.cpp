/*
 * Reads the first display's DPI from SDL, only once video is up and both reported values are
 * positive.
 */
#include "platform/window/display_dpi.h"

#include <SDL2/SDL.h>

bool PlatWindow_GetDisplayDpi(float* x, float* y) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  float horizontal = 0;
  float vertical = 0;
  if (SDL_GetDisplayDPI(0, nullptr, &horizontal, &vertical) != 0) return false;
  if (horizontal <= 0 || vertical <= 0) return false;
  *x = horizontal;
  *y = vertical;
  return true;
}
