// Window control over the window layer. The mode change itself belongs to
// the display reset: here only the requested size, the full-screen wish and
// the countdown the main loop runs down are set.
#include "runner/input/window/window_control.h"

#include <algorithm>

#include "platform/window/window.h"
#include "platform/window/window_display.h"
#include "platform/window/window_input.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"

namespace {

// The start state in field order: cursor kind 0, opaque black, no size limits, window not changed,
// visible set. WindowControl_Reset returns to it.
constexpr WindowControlState kStart = {0, 0xFF000000u, -1, -1, -1, -1, false, true};
// Window_GetVisibleRects reads at most this many display outputs.
constexpr int32_t kMaxOutputs = 16;

struct CursorRow {
  int32_t kind;
  int32_t slot;
};

// Maps a cursor kind (0 or negative) to a cursor slot. Several kinds share one slot, e.g. -13 to
// -18 all give 11; a kind not listed gives -1.
constexpr CursorRow kCursorSlots[] = {
    {0, 0},   {-1, 1},  {-2, 0},  {-3, 2},  {-4, 3},  {-5, 1},  {-6, 4},  {-7, 5},
    {-8, 6},  {-9, 7},  {-10, 8}, {-11, 9}, {-12, 10}, {-13, 11}, {-14, 11}, {-15, 11},
    {-16, 11}, {-17, 11}, {-18, 11}, {-19, 12}, {-20, 13}, {-21, 10}, {-22, 14},
};

bool ClientRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  return Window_GetClientRect(x, y, width, height);
}

}  // namespace

WindowControlState g_WindowControl = kStart;

// A failed query is logged and gives 0; the other getters also give 0 but without logging.
int32_t Window_GetWidth() {
  int32_t x, y, width, height;
  if (!ClientRect(&x, &y, &width, &height)) {
    OutputConsole->Output("GetClientRect failed (%d)\n", 0);
    return 0;
  }
  return width;
}

int32_t Window_GetHeight() {
  int32_t x, y, width, height;
  return ClientRect(&x, &y, &width, &height) ? height : 0;
}

int32_t Window_GetX() {
  int32_t x, y, width, height;
  return ClientRect(&x, &y, &width, &height) ? x : 0;
}

int32_t Window_GetY() {
  int32_t x, y, width, height;
  return ClientRect(&x, &y, &width, &height) ? y : 0;
}

// Centres the outer window, borders included, on the desktop mode. Example: a 1920-wide desktop,
// an 800-wide client and borders of 8 and 8 give an outer left of (1920-816)/2 = 552 and a client
// left of 560. In full screen, or when a query fails, the window is left alone.
void Window_Center() {
  int32_t x, y, width, height;
  if (Window_GetFullscreen() || !ClientRect(&x, &y, &width, &height)) return;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  Window_GetBorders(&left, &top, &right, &bottom);
  WindowDisplayMode mode;
  if (!Window_GetDesktopMode(&mode)) return;
  const int32_t outer_left = (mode.width - (width + left + right)) / 2;
  const int32_t outer_top = (mode.height - (height + top + bottom)) / 2;
  Window_Place(outer_left + left, outer_top + top, width, height);
}

// Keeps the current client size; ignored in full screen or when the client area cannot be read.
void Window_SetPosition(int32_t x, int32_t y) {
  int32_t cx, cy, width, height;
  if (Window_GetFullscreen() || !ClientRect(&cx, &cy, &width, &height)) return;
  Window_Place(x, y, width, height);
}

// Only records the size; the display reset applies it when the countdown ends. A side below 1 is
// ignored. When the size equals the client size or full screen is wanted, the pending size is
// still stored, but no countdown starts.
void Window_SetSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  MainWindowState& window = g_MainWindow;
  window.pending_width = width;
  window.pending_height = height;
  if ((width == window.client_width && height == window.client_height) || Window_GetFullscreen()) {
    return;
  }
  // A countdown about to apply or one already longer is left to run.
  if (window.resize_countdown != 1 && window.resize_countdown <= WINDOW_MODE_CHANGE_FRAMES) {
    window.resize_countdown = WINDOW_MODE_CHANGE_FRAMES;
  }
}

// The position is applied at once while the size waits for the countdown. window_changed is set
// even when both calls returned early.
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
  g_WindowControl.window_changed = true;
}

bool Window_GetFullscreen() { return g_D3DDisplay.fullscreen_wanted; }

// Only a change of the wish does anything. Turning it on first saves the windowed size and the
// client position, with saved_place recording whether the position could be read. Both directions
// restart the countdown at 10 frames.
void Window_SetFullscreen(bool on) {
  D3DDisplay& display = g_D3DDisplay;
  if (on == display.fullscreen_wanted) return;
  if (on) {
    display.saved_width = display.window_width;
    display.saved_height = display.window_height;
    int32_t width, height;
    display.saved_place = ClientRect(&display.saved_x, &display.saved_y, &width, &height);
  }
  display.fullscreen_wanted = on;
  g_MainWindow.resize_countdown = WINDOW_MODE_CHANGE_FRAMES;
}

int32_t Window_GetCursor() { return g_WindowControl.cursor_kind; }

int32_t Window_CursorSlot(int32_t kind) {
  for (const CursorRow& row : kCursorSlots) {
    if (row.kind == kind) return row.slot;
  }
  return -1;
}

// The kind is stored even when it has no slot or the game options hide the cursor, so
// Window_GetCursor answers what was asked.
void Window_SetCursor(int32_t kind) {
  g_WindowControl.cursor_kind = kind;
  const int32_t slot = Window_CursorSlot(kind);
  if (slot < 0 || !g_GameOptions.show_cursor) return;
  Window_ShowCursorSlot(slot);
}

// Alpha is forced to 0xFF on set and masked off on get, e.g. setting 0x123456 stores 0xFF123456
// and reads back 0x123456.
uint32_t Window_GetColour() { return g_WindowControl.colour & 0xFFFFFFu; }
void Window_SetColour(uint32_t rgb) { g_WindowControl.colour = rgb | 0xFF000000u; }

namespace {

// All four limits are passed every time, so changing one re-applies the others; -1 stands for no
// limit.
void ApplyLimits() {
  const WindowControlState& c = g_WindowControl;
  Window_SetSizeLimits(c.min_width, c.min_height, c.max_width, c.max_height);
}

}  // namespace

void Window_SetMinWidth(int32_t value) {
  g_WindowControl.min_width = value;
  ApplyLimits();
}
void Window_SetMinHeight(int32_t value) {
  g_WindowControl.min_height = value;
  ApplyLimits();
}
void Window_SetMaxWidth(int32_t value) {
  g_WindowControl.max_width = value;
  ApplyLimits();
}
void Window_SetMaxHeight(int32_t value) {
  g_WindowControl.max_height = value;
  ApplyLimits();
}

int32_t Window_GetBaseWidth() { return g_GameHeader.window_width; }
int32_t Window_GetBaseHeight() { return g_GameHeader.window_height; }

// Adds the client area's origin, as Window_GetClientRect reports it, to the client position. Does
// nothing without focus or when that origin cannot be read.
void Window_SetMousePos(int32_t x, int32_t y) {
  if (!g_MainWindow.has_focus) return;
  int32_t cx, cy, width, height;
  if (!ClientRect(&cx, &cy, &width, &height)) return;
  Window_SetCursorPosition(cx + x, cy + y);
}

// Example: an output at 0,0-1920,1080 and the rectangle 1800,100-2000,300 give the row
// 1800,100,1920,300, then 0,0,1920,1080. With no outputs, *list stays null and 0 is returned.
int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double** list) {
  *list = nullptr;
  WindowRect rects[kMaxOutputs];
  // The layer's count is capped at 16, so rects is never read past its end.
  const int32_t count = std::min(Window_GetDisplayRects(rects, kMaxOutputs), kMaxOutputs);
  if (count <= 0) return 0;
  double* out = static_cast<double*>(MM_Alloc(sizeof(double) * 8 * size_t(count)));
  for (int32_t i = 0; i < count; ++i) {
    const WindowRect& r = rects[i];
    double* row = out + 8 * i;
    row[4] = r.left;
    row[5] = r.top;
    row[6] = r.right;
    row[7] = r.bottom;
    if (r.left < x2 && x1 < r.right && r.top < y2 && y1 < r.bottom) {
      row[0] = std::max(r.left, x1);
      row[1] = std::max(r.top, y1);
      row[2] = std::min(r.right, x2);
      row[3] = std::min(r.bottom, y2);
    }
  }
  *list = out;
  return count;
}

// Asks for keyboard focus from the window layer, not for g_MainWindow.has_focus, which
// Window_SetMousePos checks.
bool Window_HasFocus() { return Window_HasKeyboardFocus(); }

void WindowControl_Reset() { g_WindowControl = kStart; }
