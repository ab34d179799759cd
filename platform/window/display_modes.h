// The desktop's modes through the X server's RandR extension: the modes the
// window's output lists, a switch to one of them, and the desktop's own mode
// put back. A session without RandR (Wayland, SDL's dummy and offscreen
// drivers, no window yet) lists no mode and changes nothing.
#pragma once

#include "platform/window/window_display.h"

// Each field above 0 is wanted; a field of 0 keeps the output's present
// value (a refresh rate of 0 takes the present one where the size has it,
// else any). Bits per pixel are the screen's, which no mode changes.
// Whether the output lists such a mode.
bool Window_HasDisplayMode(const WindowDisplayMode& wanted);
// Switches the output to such a mode; true when the server accepted it (or
// the output shows it already). The first change keeps the desktop's mode
// for Window_RestoreDisplayMode, which also runs at exit.
bool Window_SetDisplayMode(const WindowDisplayMode& wanted);
// Puts the desktop's mode back after a change; nothing otherwise.
void Window_RestoreDisplayMode();
// While a change is in force, the mode the changed output shows (SDL keeps
// the desktop's mode as it found it); false otherwise.
bool Window_GetChangedMode(WindowDisplayMode* mode);
