// What the back end needs of the window and the desktop, which only the
// window layer can answer: start-up installs its entries. Until then there
// is no display: no desktop mode, no cursor, no window to place, and
// message boxes go to the output console.
#pragma once

#include <cstdint>

struct DisplayMode {
  int32_t width;
  int32_t height;
  int32_t bits;  // per pixel; 32 for any four-byte format
  int32_t frequency;  // Hz; 0 unknown
};

struct DisplayServices {
  // The desktop mode of the display the window is on.
  bool (*desktop_mode)(DisplayMode* mode);
  // Whether the window's output lists a mode with the values above 0 (0:
  // as the output is now).
  bool (*test_mode)(const DisplayMode& mode);
  // Switches the output to such a mode; true when the display accepted it.
  bool (*set_mode)(const DisplayMode& mode);
  // Puts back the desktop's mode from before the first switch.
  void (*restore_mode)();
  bool (*cursor_position)(int32_t* x, int32_t* y);
  void (*set_cursor_position)(int32_t x, int32_t y);
  // The window's client area on the screen.
  bool (*window_rect)(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
  // Moves the window so its client area is width x height at (x, y).
  void (*place_window)(int32_t x, int32_t y, int32_t width, int32_t height);
  void (*show_window)();
  // A modal, topmost box with the window caption as title; its result.
  int32_t (*message_box)(const char* text);
};
extern DisplayServices g_DisplayServices;
void DisplayServices_Reset();

// The desktop's size into width and height; left as they are without a
// display.
void Display_ScreenSize(int32_t* width, int32_t* height);

// Shows the text in the display's message box (after the pre-dialog hook);
// without a display it goes to the output console.
int32_t Display_ShowMessageBox(const char* text);
