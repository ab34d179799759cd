// The builtin variables of the keyboard and mouse state (keyboard_key,
// keyboard_lastkey, keyboard_lastchar, keyboard_string, mouse_button,
// mouse_lastbutton, mouse_x, mouse_y), in the builtin-variable table's
// getter and setter form; the mouse is device 0.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

bool Variable_GetKeyboardKey(CInstance* self, int32_t index, RValue* out);
bool Variable_SetKeyboardKey(CInstance* self, int32_t index, RValue* value);
bool Variable_GetKeyboardLastKey(CInstance* self, int32_t index, RValue* out);
bool Variable_SetKeyboardLastKey(CInstance* self, int32_t index, RValue* value);
bool Variable_GetKeyboardLastChar(CInstance* self, int32_t index, RValue* out);
bool Variable_SetKeyboardLastChar(CInstance* self, int32_t index, RValue* value);
bool Variable_GetKeyboardString(CInstance* self, int32_t index, RValue* out);
bool Variable_SetKeyboardString(CInstance* self, int32_t index, RValue* value);
bool Variable_GetMouseButton(CInstance* self, int32_t index, RValue* out);
bool Variable_SetMouseButton(CInstance* self, int32_t index, RValue* value);
bool Variable_GetMouseLastButton(CInstance* self, int32_t index, RValue* out);
bool Variable_SetMouseLastButton(CInstance* self, int32_t index, RValue* value);
bool Variable_GetMouseX(CInstance* self, int32_t index, RValue* out);
bool Variable_GetMouseY(CInstance* self, int32_t index, RValue* out);
// The main window's client size.
bool Variable_GetBrowserWidth(CInstance* self, int32_t index, RValue* out);
bool Variable_GetBrowserHeight(CInstance* self, int32_t index, RValue* out);
