// What the input layer asks of the system besides the window's events: the
// keyboard's state now, injected key events, the system cursors, the
// clipboard, the displays, the focus and the pointer's placement.
#pragma once

#include <cstdint>

// The virtual key is held at this moment (160..165 the sided Shift,
// Control and Alt keys). False without video.
bool Window_IsKeyHeld(int32_t key);
// Num Lock is on.
bool Window_NumLockOn();
// Queues a key event for the virtual key, which the pump then hands to
// the window procedure. Keys without an SDL key do nothing.
void Window_InjectKey(int32_t key, bool down);

// Cursor slots: 0 arrow, 1 none, 2 cross, 3 I-beam, 4 size NE-SW, 5 size
// N-S, 6 size NW-SE, 7 size W-E, 8 up arrow, 9 wait, 10 hand, 11 no,
// 12 arrow and wait, 13 help, 14 size all. Slots SDL lacks show the arrow.
// Each is made at its first showing and freed with the window.
constexpr int32_t WINDOW_CURSOR_SLOTS = 15;
void Window_ShowCursorSlot(int32_t slot);
void Window_FreeCursors();

bool Window_ClipboardHasText();
// Empty when the clipboard holds no text; the caller frees it with
// Window_FreeText.
char* Window_ClipboardGetText();
void Window_FreeText(char* text);
// Empty text empties the clipboard. False when the clipboard refused it.
bool Window_ClipboardSetText(const char* text);

struct WindowRect {
  int32_t left, top, right, bottom;
};
// Up to max desktop rectangles of the displays; the number of displays.
int32_t Window_GetDisplayRects(WindowRect* rects, int32_t max);

// The game window has the keyboard focus.
bool Window_HasKeyboardFocus();
// Limits of the client size while the user resizes the window; 0 or less
// sets no limit.
void Window_SetSizeLimits(int32_t min_width, int32_t min_height, int32_t max_width,
                          int32_t max_height);
// The frame's border sizes around the client area. False without a window.
bool Window_GetBorders(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
