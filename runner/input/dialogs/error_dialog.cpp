// The error dialog's loop over the window layer's box.
#include "runner/input/dialogs/error_dialog.h"

#include "platform/os/clock.h"
#include "platform/window/window_input.h"
#include "platform/window/window_message_box.h"
#include "runner/base/console.h"
#include "runner/base/hook_tables.h"
#include "runner/base/message_pump.h"

namespace {
// This is the request set by ErrorForm_Create. While it is null, ErrorDialog_Answer uses a request
// of its own on the stack.
ErrorDialogRequest* g_ErrorRequest;
}  // namespace

void ErrorForm_Create(ErrorDialogRequest* request) { g_ErrorRequest = request; }

int32_t (*g_ErrorDialogBox)(const char* text, bool show_ignore) = Window_ShowErrorDialog;
// The hook registers the pointer under its name with its default. ErrorDialog_Reset puts that
// default back.
const Hook kErrorDialogBoxHook("g_ErrorDialogBox", g_ErrorDialogBox, Window_ShowErrorDialog,
                               "the window layer's own error box, which the dialogs reach "
                               "directly; tests answer the dialog in its place");

int32_t ErrorDialog_Show(ErrorDialogRequest* request) {
  // The window's pending messages go first, so a click that raised the
  // error does not land on the dialog.
  if (Window_CanShowMessageBox()) {
    // Two rounds of a 100 ms sleep followed by message processing let roughly 200 ms of pending
    // window messages drain before the box appears.
    for (int32_t pass = 0; pass < 2; ++pass) {
      PlatClock_SleepMillis(100);
      ProcessMessages();
    }
  }
  for (;;) {
    // After Clear, the box is shown with a single space, so it always receives a string.
    const char* shown = request->text != nullptr ? request->text : " ";
    const int32_t button = g_ErrorDialogBox(shown, request->show_ignore);
    // A negative button means the box could not be shown, and -1 is passed on.
    if (button < 0) return -1;
    const int32_t end = ErrorDialog_Proc(request, button);
    if (end != ERROR_DIALOG_OPEN) return end;
  }
}

int32_t ErrorDialog_Proc(ErrorDialogRequest* request, int32_t button) {
  switch (button) {
    case WINDOW_ERROR_ABORT: return 1;
    // Ignore ends the dialog only when it was offered; otherwise the dialog is shown again.
    case WINDOW_ERROR_IGNORE: return request->show_ignore ? 0 : ERROR_DIALOG_OPEN;
    case WINDOW_ERROR_COPY:
      if (request->text != nullptr) Window_ClipboardSetText(request->text);
      return ERROR_DIALOG_OPEN;
    case WINDOW_ERROR_CLEAR: request->text = nullptr; return ERROR_DIALOG_OPEN;
    default: return ERROR_DIALOG_OPEN;
  }
}

bool ErrorDialog_Answer(const char* text, bool can_continue) {
  ErrorDialogRequest own = {};
  ErrorDialogRequest* request = g_ErrorRequest != nullptr ? g_ErrorRequest : &own;
  request->text = text;
  request->show_ignore = can_continue;
  const int32_t answer = ErrorDialog_Show(request);
  // An end code of 1 (Abort) gives true, and 0 (Ignore) gives false.
  if (answer >= 0) return answer == 1;
  // A dialog that cannot open once carried every error on as "not Abort".
  OutputConsole->Output("%s\n", text);
  return !can_continue;
}

void ErrorDialog_Reset() {
  // Restores the default box and forgets the start-up request, so the next answer uses its own.
  g_ErrorDialogBox = Window_ShowErrorDialog;
  g_ErrorRequest = nullptr;
}
