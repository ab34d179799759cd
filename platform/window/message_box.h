// Modal message boxes and the error dialog over SDL2, shown only where a
// user can see them: never with SDL's dummy or offscreen video, nor without
// a display.
#pragma once

#include <cstdint>

bool Window_CanShowMessageBox();
// A null caption stands for the window's. False when no box was shown.
bool Window_ShowMessageBox(const char* text, const char* caption);
// Buttons Abort and, when the game can go on, Ignore. 1 Abort, 0 Ignore,
// -1 when no dialog could be shown.
int32_t Window_ShowErrorDialog(const char* text, bool can_continue);
