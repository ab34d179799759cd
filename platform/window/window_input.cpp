// The system's side of input over SDL2.
#include "platform/window/window_input.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/window.h"
#include "platform/window/window_keys.h"

namespace {

// One SDL cursor per slot. Each is null until Window_ShowCursorSlot first shows that slot, and
// null again after Window_FreeCursors.
SDL_Cursor* g_cursors[WINDOW_CURSOR_SLOTS];

bool VideoStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Only the sided modifier keys 160..165 get a scancode here. Every other key gives
// SDL_SCANCODE_UNKNOWN, so the caller falls back to the key table.
SDL_Scancode SidedScancode(int32_t key) {
  switch (key) {
    case 160: return SDL_SCANCODE_LSHIFT;
    case 161: return SDL_SCANCODE_RSHIFT;
    case 162: return SDL_SCANCODE_LCTRL;
    case 163: return SDL_SCANCODE_RCTRL;
    case 164: return SDL_SCANCODE_LALT;
    case 165: return SDL_SCANCODE_RALT;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

// For injection, the sided keys map to their own SDL keys and all others go through
// WindowKeys_KeyCode. A 0 from it is taken as no key by both callers.
SDL_Keycode SidedKeyCode(int32_t key) {
  switch (key) {
    case 160: return SDLK_LSHIFT;
    case 161: return SDLK_RSHIFT;
    case 162: return SDLK_LCTRL;
    case 163: return SDLK_RCTRL;
    case 164: return SDLK_LALT;
    case 165: return SDLK_RALT;
    default: return WindowKeys_KeyCode(key);
  }
}

// The SDL cursor of each slot; slot 1 has none, 8 and 13 have no SDL
// equivalent and show the arrow.
constexpr int32_t kSystemCursor[WINDOW_CURSOR_SLOTS] = {
    SDL_SYSTEM_CURSOR_ARROW,    -1,
    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,
    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_SIZEALL,
};

}  // namespace

bool Window_IsKeyHeld(int32_t key) {
  if (!VideoStarted()) return false;
  SDL_Scancode code = SidedScancode(key);
  // For example, 'A' (0x41) is not sided, so its key code is turned into the scancode that key has
  // in the current layout.
  if (code == SDL_SCANCODE_UNKNOWN) {
    const int32_t keycode = WindowKeys_KeyCode(key);
    if (keycode == 0) return false;
    code = SDL_GetScancodeFromKey(keycode);
  }
  // The general Shift, Control and Alt keys are answered from the modifier state, not from one
  // scancode, so either side counts. For example, holding only right Control makes 0x11 true.
  if (key == 0x10 || key == 0x11 || key == 0x12) {
    // The general keys stand for either side.
    const SDL_Keymod mod = SDL_GetModState();
    const int32_t mask = key == 0x10 ? KMOD_SHIFT : key == 0x11 ? KMOD_CTRL : KMOD_ALT;
    return (mod & mask) != 0;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // The scancode must fall inside the array SDL returned; SDL_SCANCODE_UNKNOWN is never reported
  // as held.
  return code > SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
}

bool Window_NumLockOn() { return VideoStarted() && (SDL_GetModState() & KMOD_NUM) != 0; }

// This needs only the event subsystem, not video. Only sym, scancode and state are set and mod
// stays 0, so the procedure gives injected keys an empty modifier mask.
void Window_InjectKey(int32_t key, bool down) {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  const SDL_Keycode code = SidedKeyCode(key);
  if (code == 0) return;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = code;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
  SDL_PushEvent(&event);
}

// Window_Destroy calls this before the window goes. Resetting each slot to null lets a later
// showing create the cursor again.
void Window_FreeCursors() {
  for (SDL_Cursor*& cursor : g_cursors) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
}

void Window_ShowCursorSlot(int32_t slot) {
  if (!VideoStarted() || slot < 0 || slot >= WINDOW_CURSOR_SLOTS) return;
  // Slot 1 hides the cursor instead of setting one.
  if (kSystemCursor[slot] < 0) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // If creation fails, the slot stays null and the current cursor is kept but still shown. The
  // next call tries to create it again.
  if (g_cursors[slot] == nullptr) {
    g_cursors[slot] = SDL_CreateSystemCursor(SDL_SystemCursor(kSystemCursor[slot]));
  }
  if (g_cursors[slot] != nullptr) SDL_SetCursor(g_cursors[slot]);
  SDL_ShowCursor(SDL_ENABLE);
}

bool Window_ClipboardHasText() { return VideoStarted() && SDL_HasClipboardText() == SDL_TRUE; }

char* Window_ClipboardGetText() {
  // Without video, an SDL-allocated empty string is returned, so the caller can always pass the
  // result to Window_FreeText.
  if (!VideoStarted()) return SDL_strdup("");
  return SDL_GetClipboardText();
}

void Window_FreeText(char* text) { SDL_free(text); }

bool Window_ClipboardSetText(const char* text) {
  return VideoStarted() && SDL_SetClipboardText(text) == 0;
}

// Returns the number of displays even when it exceeds max; only the first max rectangles are
// written. A display whose bounds fail writes an all-zero rectangle. For example, a display at x
// 1920 with width 2560 gives left 1920 and right 4480.
int32_t Window_GetDisplayRects(WindowRect* rects, int32_t max) {
  if (!VideoStarted()) return 0;
  const int count = SDL_GetNumVideoDisplays();
  if (count <= 0) return 0;
  for (int i = 0; i < count && i < max; ++i) {
    SDL_Rect area;
    if (SDL_GetDisplayBounds(i, &area) != 0) area = SDL_Rect{0, 0, 0, 0};
    rects[i] = WindowRect{area.x, area.y, area.x + area.w, area.y + area.h};
  }
  return count;
}

bool Window_HasKeyboardFocus() {
  return g_MainWindow.handle != nullptr && SDL_GetKeyboardFocus() == g_MainWindow.handle;
}

bool Window_GetBorders(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  int l = 0;
  int t = 0;
  int r = 0;
  int b = 0;
  if (g_MainWindow.handle == nullptr) return false;
  // SDL's argument order is top, left, bottom, right. When SDL reports no borders, all four are 0
  // and the call still returns true.
  if (SDL_GetWindowBordersSize(g_MainWindow.handle, &t, &l, &b, &r) != 0) l = t = r = b = 0;
  *left = l;
  *top = t;
  *right = r;
  *bottom = b;
  return true;
}

void Window_SetSizeLimits(int32_t min_width, int32_t min_height, int32_t max_width,
                          int32_t max_height) {
  SDL_Window* window = g_MainWindow.handle;
  if (window == nullptr) return;
  // A maximum of 0 or less becomes 16384, which stands for no limit. A minimum of 0 or less
  // becomes 1, the smallest size SDL takes.
  constexpr int kUnlimited = 16384;
  SDL_SetWindowMinimumSize(window, min_width > 0 ? min_width : 1, min_height > 0 ? min_height : 1);
  SDL_SetWindowMaximumSize(window, max_width > 0 ? max_width : kUnlimited,
                           max_height > 0 ? max_height : kUnlimited);
}
