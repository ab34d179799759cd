// The mouse-button tests shared by the mouse builtins and the device-mouse
// builtins: 0 (none) and -1 (any) over buttons 1..3, else one button.
#pragma once

#include <cstdint>

struct RValue;

void IO_CheckMouseButtonDown(RValue* result, int32_t button, int32_t device);
void IO_CheckMouseButtonPressed(RValue* result, int32_t button, int32_t device);
void IO_CheckMouseButtonReleased(RValue* result, int32_t button, int32_t device);
