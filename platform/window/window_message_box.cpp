// Message boxes over SDL2.
#include "platform/window/window_message_box.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/helper_processes.h"
#include "platform/os/process_signals.h"
#include "platform/window/window.h"

namespace {

// These drivers draw nothing a user could see. A null driver name counts as visible.
bool IsHiddenDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 ||
                               std::strcmp(driver, "offscreen") == 0 ||
                               std::strcmp(driver, "evdev") == 0);
}

// A variable that is set but empty counts as not named.
bool NamedInEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// The title falls back from the given caption to the window's caption, and then to "Error" when
// that is empty.
const char* CaptionOr(const char* caption) {
  if (caption != nullptr) return caption;
  const char* window_caption = Window_GetCaption();
  return window_caption[0] != '\0' ? window_caption : "Error";
}

}  // namespace

// Once video runs, the driver in use decides. Before that, an SDL_VIDEODRIVER naming a hidden
// driver rules boxes out; otherwise an X or Wayland display must be named.
bool Window_CanShowMessageBox() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return !IsHiddenDriver(SDL_GetCurrentVideoDriver());
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (IsHiddenDriver(requested)) return false;
  return NamedInEnvironment("DISPLAY") || NamedInEnvironment("WAYLAND_DISPLAY");
}

int Window_RunMessageBox(const SDL_MessageBoxData* data, int* pressed) {
  // SDL draws the box in a forked copy of the game (or a program that copy
  // starts), which the scope ties to the game; a termination request ends
  // it, and with it this wait. None opens once a request is kept.
  if (PlatSignals_TerminationRequest() != 0) return -1;
  PlatHelpers_ForkScope box_process;
  const int result = SDL_ShowMessageBox(data, pressed);
  // The request is checked again after the box closes, so one that came while it was open turns
  // any answer into -1.
  return PlatSignals_TerminationRequest() != 0 ? -1 : result;
}

bool Window_ShowMessageBox(const char* text, const char* caption) {
  if (!Window_CanShowMessageBox()) return false;
  // The single button answers both Return and Escape, so either key closes the box.
  const SDL_MessageBoxButtonData ok = {
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = SDL_MESSAGEBOX_ERROR;
  data.window = g_MainWindow.handle;
  data.title = CaptionOr(caption);
  data.message = text;
  data.numbuttons = 1;
  data.buttons = &ok;
  int pressed = -1;
  // Only whether SDL showed the box matters; the pressed button is not read.
  return Window_RunMessageBox(&data, &pressed) == 0;
}

int32_t Window_ShowErrorDialog(const char* text, bool can_continue) {
  if (!Window_CanShowMessageBox()) return -1;
  // Escape answers nothing: the box closes only through Abort or Ignore.
  const SDL_MessageBoxButtonData abort_ignore[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, WINDOW_ERROR_ABORT, "Abort"},
      {0, WINDOW_ERROR_IGNORE, "Ignore"},
  };
  const SDL_MessageBoxButtonData copy_clear[] = {
      {0, WINDOW_ERROR_COPY, "Copy"},
      {0, WINDOW_ERROR_CLEAR, "Clear"},
  };
  // Holds up to four buttons: Abort, then Ignore only when can_continue, then Copy and Clear. With
  // can_continue false there are three, and Clear is the third.
  SDL_MessageBoxButtonData buttons[4];
  int count = 0;
  buttons[count++] = abort_ignore[0];
  if (can_continue) buttons[count++] = abort_ignore[1];
  buttons[count++] = copy_clear[0];
  buttons[count++] = copy_clear[1];
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = SDL_MESSAGEBOX_ERROR;
  data.window = g_MainWindow.handle;
  data.title = "Code Error";
  data.message = text;
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  // Failure or a termination request gives -1. Otherwise the result is the pressed button's id,
  // for example 1063 for Copy.
  if (Window_RunMessageBox(&data, &pressed) != 0) return -1;
  return pressed;
}
