// Modal message boxes and the error dialog over SDL2, shown only where a
// user can see them: never with SDL's dummy or offscreen video, nor without
// a display.
#pragma once

#include <SDL2/SDL_messagebox.h>

#include <cstdint>

bool Window_CanShowMessageBox();
// Every box of the game goes through here: SDL_ShowMessageBox, except that
// a termination request closes the box (and none opens once one is kept;
// -1 then), and that the process drawing it never outlives the game.
int Window_RunMessageBox(const SDL_MessageBoxData* data, int* pressed);
// A null caption stands for the window's. False when no box was shown.
bool Window_ShowMessageBox(const char* text, const char* caption);
// The error dialog's buttons.
constexpr int32_t WINDOW_ERROR_ABORT = 3;
constexpr int32_t WINDOW_ERROR_IGNORE = 4;
constexpr int32_t WINDOW_ERROR_COPY = 1063;
constexpr int32_t WINDOW_ERROR_CLEAR = 1064;
// Buttons Abort, Ignore (when the game can go on), Copy and Clear; the one
// pressed, or -1 when no dialog could be shown.
int32_t Window_ShowErrorDialog(const char* text, bool can_continue);
