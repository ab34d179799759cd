/*
 * Shows SDL message and question boxes. Open only stores the content under a fresh handle. Poll
 * shows the box with the main window as parent, blocks until it is dismissed, and forgets the
 * handle either way. Both kinds run through Window_RunMessageBox.
 */
#include "platform/dialog/sdl/sdl_dialogs.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/window.h"
#include "platform/window/window_message_box.h"

namespace {

constexpr int kNo = 0;
constexpr int kYes = 1;

// Enter answers Yes; Escape answers nothing, so a question is left only
// through its buttons, and closing the box shows it again.
bool AskQuestion(const PlatDialogContent& content) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
      {0, kNo, "No"},
  };
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = g_MainWindow.handle;
  data.title = content.caption.c_str();
  data.message = content.text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  for (;;) {
    int pressed = -1;
    if (Window_RunMessageBox(&data, &pressed) != 0) return false;
    // Any other value left in pressed (it starts at -1) shows the box again, and a nonzero return
    // from the runner answers No.
    if (pressed == kYes || pressed == kNo) return pressed == kYes;
  }
}

bool ShowMessage(const PlatDialogContent& content) {
  const SDL_MessageBoxButtonData ok = {
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kYes,
      "OK"};
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = g_MainWindow.handle;
  data.title = content.caption.c_str();
  data.message = content.text.c_str();
  data.numbuttons = 1;
  data.buttons = &ok;
  int pressed = -1;
  return Window_RunMessageBox(&data, &pressed) == 0;
}

}  // namespace

int32_t SdlDialogs::Open(const PlatDialogContent& content) {
  if (content.kind != PLAT_DIALOG_MESSAGE && content.kind != PLAT_DIALOG_QUESTION) return -1;
  // The mask keeps handles within 24 bits, clear of bits 28 and 29 that DesktopDialogs ORs in as
  // back end tags.
  const int32_t handle = next_++ & 0xFFFFFF;
  open_[handle] = content;
  return handle;
}

bool SdlDialogs::Poll(int32_t handle, bool, PlatDialogAnswer* answer) {
  *answer = PlatDialogAnswer{};
  const auto it = open_.find(handle);
  // An unknown handle, or one already answered, reads as a cancel.
  if (it == open_.end()) return true;
  const PlatDialogContent content = it->second;
  open_.erase(it);
  if (content.kind == PLAT_DIALOG_QUESTION) {
    answer->accepted = AskQuestion(content);
  } else {
    answer->accepted = ShowMessage(content);
  }
  return true;
}
