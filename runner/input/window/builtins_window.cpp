// The window and clipboard builtins over the window layer.
#include "runner/input/window/builtins_window.h"

#include "platform/window/window.h"
#include "platform/window/window_input.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/display.h"

namespace {

// The native window handle from the main window state, returned to scripts as a pointer value.
void F_WindowHandle(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetPtr(&result, g_MainWindow.handle);
}

// The graphics device from the display state, returned as a pointer like the window handle.
void F_WindowDevice(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetPtr(&result, g_D3DDisplay.device);
}

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Window_ClipboardHasText() ? 1.0 : 0.0);
}

// The text is copied into the result before the window layer's buffer is freed; no clipboard text
// gives an empty string.
void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  char* text = Window_ClipboardGetText();
  RValue_SetString(&result, text != nullptr ? text : "");
  Window_FreeText(text);
}

// Sets the clipboard from argument 0 and leaves the result untouched.
void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_ClipboardSetText(Arg_GetString(args, 0));
}

}  // namespace

// Each row gives the script name, the handler and the argument count.
void Window_RegisterHandleFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"window_handle", F_WindowHandle, 0},
      {"window_device", F_WindowDevice, 0},
  };
  BuiltinRows_Register(kRows);
}

// Only clipboard_set_text takes an argument; the other two take none.
void Window_RegisterClipboardFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"clipboard_has_text", F_ClipboardHasText, 0},
      {"clipboard_set_text", F_ClipboardSetText, 1},
      {"clipboard_get_text", F_ClipboardGetText, 0},
  };
  BuiltinRows_Register(kRows);
}
