// What the graphics back end asks of the display and the game window: the
// desktop's mode, the cursor, and the window's client area on the screen
// (the modes the display lists are display_modes.h's). Every query answers
// false without a window or a display.
#pragma once

#include <cstdint>

struct WindowDisplayMode {
  int32_t width;
  int32_t height;
  int32_t bits;       // per pixel
  int32_t frequency;  // Hz; 0 unknown
};

// The desktop mode of the display the window is on (the first display
// without a window).
bool Window_GetDesktopMode(WindowDisplayMode* mode);
// The cursor's position on the screen.
bool Window_GetCursorPosition(int32_t* x, int32_t* y);
void Window_SetCursorPosition(int32_t x, int32_t y);
// The client area's position and size on the screen.
bool Window_GetClientRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Moves and sizes the window so its client area is width x height at (x, y).
void Window_Place(int32_t x, int32_t y, int32_t width, int32_t height);
