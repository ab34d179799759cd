// The window as the game controls it: size, position and full screen with
// the mode-change countdown, caption, cursor, colour, size limits, the
// pointer's placement, the display outputs and the focus.
#pragma once

#include <cstdint>

struct WindowControlState {
  int32_t cursor_kind;
  uint32_t colour;  // ARGB, alpha always 0xFF
  int32_t min_width, min_height, max_width, max_height;  // -1 no limit
  bool window_changed;
  // window_get_visible answers it and the mouse stage runs only while it is
  // set; nothing on this platform clears it.
  bool visible;
};
extern WindowControlState g_WindowControl;

// The countdown's length in frames before the display takes a new mode.
constexpr int32_t WINDOW_MODE_CHANGE_FRAMES = 10;

int32_t Window_GetWidth();
int32_t Window_GetHeight();
int32_t Window_GetX();
int32_t Window_GetY();
void Window_Center();
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
bool Window_GetFullscreen();
void Window_SetFullscreen(bool on);
int32_t Window_GetCursor();
void Window_SetCursor(int32_t kind);
// The cursor slot of a kind, or -1 for a kind without one.
int32_t Window_CursorSlot(int32_t kind);
uint32_t Window_GetColour();
void Window_SetColour(uint32_t rgb);
void Window_SetMinWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMaxHeight(int32_t value);
int32_t Window_GetBaseWidth();
int32_t Window_GetBaseHeight();
// While the application is active, moves the pointer to the client
// position.
void Window_SetMousePos(int32_t x, int32_t y);
// Per output 8 doubles: the overlap with the rectangle (0 when none), then
// the output's desktop rectangle. The caller frees *list with MM_Free.
int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double** list);
bool Window_HasFocus();

void WindowControl_Reset();
