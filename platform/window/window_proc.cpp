// The window procedure. Alt and Control report the general key and then
// the left or right one; Shift only the general key. Backspace, Tab, Enter
// and Escape also type their control characters, as text entry expects.
#include "platform/window/window_proc.h"

#include <SDL2/SDL.h>

#include "platform/window/window.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_pointer.h"
#include "platform/window/window_services.h"

namespace {

constexpr int32_t kResizeTicks = 10;

int32_t KeyModifiers(uint16_t mod) {
  int32_t mask = 0;
  if ((mod & KMOD_SHIFT) != 0) mask |= WINDOW_MOD_SHIFT;
  if ((mod & KMOD_ALT) != 0) mask |= WINDOW_MOD_ALT;
  if ((mod & KMOD_CTRL) != 0) mask |= WINDOW_MOD_CONTROL;
  return mask;
}

// The side-specific code that follows the general one, or 0.
int32_t SideKey(SDL_Keycode code) {
  switch (code) {
    case SDLK_LALT: return 0xA4;
    case SDLK_RALT: return 0xA5;
    case SDLK_LCTRL: return 0xA2;
    case SDLK_RCTRL: return 0xA3;
    default: return 0;
  }
}

uint32_t ControlCharacter(SDL_Keycode code) {
  switch (code) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

void Key(bool down, int32_t key, int32_t modifiers, bool repeat) {
  if (down) {
    g_WindowServices.key_down(key, modifiers, repeat);
  } else {
    g_WindowServices.key_up(key, modifiers);
  }
}

void OnKey(const SDL_KeyboardEvent& event) {
  const bool down = event.type == SDL_KEYDOWN;
  const SDL_Keycode code = event.keysym.sym;
  const int32_t key = WindowKeys_VirtualKey(code);
  if (key == 0) return;
  const int32_t modifiers = KeyModifiers(event.keysym.mod);
  const bool repeat = event.repeat != 0;
  Key(down, key, modifiers, repeat);
  if (const int32_t side = SideKey(code); side != 0) Key(down, side, modifiers, repeat);
  if (!down) return;
  const bool alt = (modifiers & WINDOW_MOD_ALT) != 0;
  if (alt && key == 0x0D) {
    if (!repeat && g_MainWindow.alt_enter_switch) g_WindowServices.toggle_fullscreen();
  } else if (!alt) {
    if (const uint32_t c = ControlCharacter(code); c != 0) g_WindowServices.character(c);
  }
}

// Each code point of the UTF-8 text; a malformed byte stands for itself.
void OnText(const char* text) {
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != 0) {
    uint32_t c = *at;
    int32_t follow = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (follow > 0) c &= 0x3F >> follow;
    int32_t taken = 1;
    for (int32_t i = 1; i <= follow && (at[i] & 0xC0) == 0x80; ++i, ++taken) {
      c = (c << 6) | (at[i] & 0x3F);
    }
    if (taken != follow + 1) {
      c = *at;
      taken = 1;
    }
    g_WindowServices.character(c);
    at += taken;
  }
}

int32_t ButtonNumber(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

void OnButton(const SDL_MouseButtonEvent& event) {
  const int32_t button = ButtonNumber(event.button);
  if (button == 0) return;
  MainWindowState& window = g_MainWindow;
  const uint32_t bit = 1u << (button - 1);
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    // The capture is taken with the first button and kept until all are up.
    if (++window.capture_count == 1) SDL_CaptureMouse(SDL_TRUE);
    window.buttons_held |= bit;
    g_WindowServices.mouse_button_down(button, event.x, event.y);
  } else {
    if (--window.capture_count <= 0) {
      window.capture_count = 0;
      SDL_CaptureMouse(SDL_FALSE);
    }
    window.buttons_held &= ~bit;
    g_WindowServices.mouse_button_up(button, event.x, event.y);
  }
}

void OnWheel(const SDL_MouseWheelEvent& event) {
  int32_t delta = event.y;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  if (delta == 0) return;
  int32_t modifiers = KeyModifiers(uint16_t(SDL_GetModState()));
  const uint32_t held = g_MainWindow.buttons_held;
  if ((held & 0x1) != 0) modifiers |= WINDOW_MOD_LEFT_BUTTON;
  if ((held & 0x2) != 0) modifiers |= WINDOW_MOD_RIGHT_BUTTON;
  if ((held & 0x4) != 0) modifiers |= WINDOW_MOD_MIDDLE_BUTTON;
  g_WindowServices.mouse_wheel(delta, modifiers, event.mouseX, event.mouseY);
}

// A new size waits ten ticks before the graphics follow it, so a drag does
// not resize the back buffer on every step; a countdown already running
// keeps its size. The sizes of full screen, and the first after it (the
// windowed size coming back), are the display reset's own, not the player's.
void OnSizeChanged(int32_t width, int32_t height) {
  MainWindowState& window = g_MainWindow;
  if (Window_IsFullscreen()) {
    window.fullscreen = true;
    return;
  }
  if (window.fullscreen) {
    window.fullscreen = false;
    return;
  }
  window.client_width = width;
  window.client_height = height;
  window.size_changed = true;
  if (window.resize_countdown != 0) return;
  const bool empty = width == 0 || height == 0;
  window.pending_width = empty ? -1 : width;
  window.pending_height = empty ? -1 : height;
  window.resize_countdown = kResizeTicks;
}

void OnWindowEvent(const SDL_WindowEvent& event) {
  MainWindowState& window = g_MainWindow;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      window.has_focus = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      g_WindowServices.clear_keyboard();
      g_WindowServices.clear_mouse(0);
      if (!window.has_focus) g_WindowServices.pause();
      break;
    // Without a window manager the pointer stays where it is on the screen
    // while the window changes under it.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      OnSizeChanged(event.data1, event.data2);
      Window_FollowPointer();
      break;
    case SDL_WINDOWEVENT_MOVED: Window_FollowPointer(); break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      if (window.handle != nullptr) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window.handle, &width, &height);
        OnSizeChanged(width, height);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE: Window_PostQuit(); break;
    default: break;
  }
}

}  // namespace

void WndProc(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(event.key); break;
    case SDL_TEXTINPUT: OnText(event.text.text); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnButton(event.button); break;
    case SDL_MOUSEMOTION:
      g_MainWindow.mouse_x = event.motion.x;
      g_MainWindow.mouse_y = event.motion.y;
      g_WindowServices.mouse_move(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEWHEEL: OnWheel(event.wheel); break;
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: g_WindowServices.device_change(); break;
    default: break;
  }
}
