// Pointer events pushed into SDL's queue.
#include "platform/window/window_feed.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace {

// Maps the feed's button numbers onto SDL's: 1 is left, 2 is right, and every other number, 3 or
// not, becomes middle.
Uint8 SdlButton(int32_t button) {
  switch (button) {
    case 1: return SDL_BUTTON_LEFT;
    case 2: return SDL_BUTTON_RIGHT;
    default: return SDL_BUTTON_MIDDLE;
  }
}

}  // namespace

void WindowFeed_MouseMove(int32_t x, int32_t y) {
  // Pushing needs SDL's event subsystem; before it starts, the move is dropped without a trace.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event event;
  // Zeroing leaves the window id, timestamp, button state and relative motion at 0, so only the
  // position reaches the procedure.
  std::memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

void WindowFeed_MouseButton(int32_t button, bool down, int32_t x, int32_t y) {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = SdlButton(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  // The click count is fixed at one, so two fed presses never form a double click.
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}
