// Full screen for the SDL window the OpenGL host draws on. SDL asks the
// window manager for it; on an X server where no window manager carries
// that out, SDL only records the request, so the window is laid over its
// display here, and put back where it was when it leaves full screen.
#pragma once

#include <cstdint>

struct SDL_Window;

class GlWindowFullscreen {
 public:
  explicit GlWindowFullscreen(SDL_Window* window) : window_(window) {}
  // False when SDL refuses the change.
  bool Set(bool on);

 private:
  SDL_Window* window_;
  // Laid over the display by hand: the windowed place to go back to.
  bool by_hand_ = false;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};
