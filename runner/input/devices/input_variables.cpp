// Reads and writes of the input variables. Numbers written are rounded to
// the nearest integer, ties to even.
#include "runner/input/devices/input_variables.h"

#include <cmath>

#include "platform/window/window.h"
#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/os_services.h"

namespace {

// Out of int32's range (and NaN) reads as -1, which no setter stores.
int32_t Rounded(RValue* value) {
  // std::nearbyint rounds in the current rounding mode, so under the default mode 2.5 becomes 2
  // and 3.5 becomes 4. The range test runs before the cast to keep the conversion defined: 3e9 or
  // NaN gives -1.
  const double x = std::nearbyint(RValue_ToReal(value));
  return x >= -2147483648.0 && x <= 2147483647.0 ? int32_t(x) : -1;
}

// Null for any value that is not a string, or whose string reference is null.
const char* StringOf(const RValue* value) {
  return RValue_Kind(value) == KIND_STRING && value->str != nullptr ? value->str->text : nullptr;
}

}  // namespace

bool Variable_GetKeyboardKey(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, IO_GetKeyboardKey());
  return true;
}

bool Variable_SetKeyboardKey(CInstance*, int32_t, RValue* value) {
  IO_SetKeyboardKey(Rounded(value));
  return true;
}

bool Variable_GetKeyboardLastKey(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, IO_GetKeyboardLastKey());
  return true;
}

bool Variable_SetKeyboardLastKey(CInstance*, int32_t, RValue* value) {
  IO_SetKeyboardLastKey(Rounded(value));
  return true;
}

bool Variable_GetKeyboardLastChar(CInstance*, int32_t, RValue* out) {
  // Eight bytes hold the longest UTF-8 encoding (four bytes) and the terminator.
  char text[8];
  char* end = text;
  uint32_t c = uint32_t(IO_GetKeyboardLastChar());
  // A stored 0 gives the empty string, not an encoded NUL.
  if (c != 0) {
    // Surrogate halves and codes past U+10FFFF cannot be encoded as UTF-8, so they become U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    UTF8_EncodeChar(&end, c);
  }
  *end = '\0';
  RValue_SetString(out, text);
  return true;
}

bool Variable_SetKeyboardLastChar(CInstance*, int32_t, RValue* value) {
  // Only the first byte of the text is stored, cast to int8. A value that is not a string leaves
  // the stored char as it was.
  if (const char* text = StringOf(value)) IO_SetKeyboardLastChar(int8_t(text[0]));
  return true;
}

bool Variable_GetKeyboardString(CInstance*, int32_t, RValue* out) {
  // IO_GetKeyboardString hands over its buffer. It is freed after the RValue has been given it.
  char* text = IO_GetKeyboardString();
  RValue_SetString(out, text);
  MM_Free(text);
  return true;
}

bool Variable_SetKeyboardString(CInstance*, int32_t, RValue* value) {
  IO_SetKeyboardString(StringOf(value));
  return true;
}

bool Variable_GetMouseButton(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, IO_GetMouseButton(0));
  return true;
}

bool Variable_SetMouseButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseButton(Rounded(value), 0);
  return true;
}

bool Variable_GetMouseLastButton(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, IO_GetMouseLastButton(0));
  return true;
}

bool Variable_SetMouseLastButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseLastButton(Rounded(value), 0);
  return true;
}

bool Variable_GetMouseX(CInstance*, int32_t, RValue* out) {
  // The position of mouse device 0 in room coordinates, through the views as
  // Window_GetDeviceMouseRoom converts it.
  RValue_SetReal(out, Window_GetDeviceMouseRoomX(0));
  return true;
}

bool Variable_GetMouseY(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, Window_GetDeviceMouseRoomY(0));
  return true;
}

bool Variable_GetBrowserWidth(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, Platform_GetBrowserWidth());
  return true;
}

bool Variable_GetBrowserHeight(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, Platform_GetBrowserHeight());
  return true;
}
