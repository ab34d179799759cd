// Message boxes over SDL2.
#include "platform/window/message_box.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/window/window.h"

namespace {

// Drivers named here have no screen to show a box on; a null name counts as not hidden.
bool IsHiddenDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 ||
                               std::strcmp(driver, "offscreen") == 0 ||
                               std::strcmp(driver, "evdev") == 0);
}

// A variable set to an empty string counts as unset.
bool NamedInEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// A null caption falls back to the window's caption, then to "Error" when that is empty too.
const char* CaptionOr(const char* caption) {
  if (caption != nullptr) return caption;
  const char* window_caption = Window_GetCaption();
  return window_caption[0] != '\0' ? window_caption : "Error";
}

}  // namespace

// Once video is up, the running driver decides; before that, a hidden driver requested through
// SDL_VIDEODRIVER rules a box out, and otherwise an X or Wayland display must be named.
bool Window_CanShowMessageBox() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return !IsHiddenDriver(SDL_GetCurrentVideoDriver());
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (IsHiddenDriver(requested)) return false;
  return NamedInEnvironment("DISPLAY") || NamedInEnvironment("WAYLAND_DISPLAY");
}

bool Window_ShowMessageBox(const char* text, const char* caption) {
  if (!Window_CanShowMessageBox()) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, CaptionOr(caption), text,
                                  g_MainWindow.handle) == 0;
}

// Returns -1 when no box can be shown or SDL fails, 0 for Ignore, and 1 for Abort or a box closed
// without a button.
int32_t Window_ShowErrorDialog(const char* text, bool can_continue) {
  if (!Window_CanShowMessageBox()) return -1;
  // Abort answers both Return and Escape, so dismissing by keyboard aborts.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1,
       "Abort"},
      {0, 0, "Ignore"},
  };
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = SDL_MESSAGEBOX_ERROR;
  data.window = g_MainWindow.handle;
  data.title = CaptionOr(nullptr);
  data.message = text;
  // Only Abort, first in the array, is offered when the error can't be continued past.
  data.numbuttons = can_continue ? 2 : 1;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
  return pressed == 0 ? 0 : 1;
}
