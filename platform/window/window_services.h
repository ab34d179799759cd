// What the window procedure hands on: the input events of device 0 and the
// window's changes that other parts of the runner act on. The input layer
// installs its handlers; tests install recorders. Until then nothing
// happens with them.
#pragma once

#include <cstdint>

// Modifier bits of key events; wheel events add the mouse buttons held.
constexpr int32_t WINDOW_MOD_SHIFT = 0x1;
constexpr int32_t WINDOW_MOD_ALT = 0x2;
constexpr int32_t WINDOW_MOD_CONTROL = 0x4;
constexpr int32_t WINDOW_MOD_LEFT_BUTTON = 0x8;
constexpr int32_t WINDOW_MOD_RIGHT_BUTTON = 0x10;
constexpr int32_t WINDOW_MOD_MIDDLE_BUTTON = 0x20;

struct WindowServices {
  // Virtual-key codes; repeat is set for a key held down.
  void (*key_down)(int32_t key, int32_t modifiers, bool repeat);
  void (*key_up)(int32_t key, int32_t modifiers);
  // A character typed (a Unicode code point).
  void (*character)(uint32_t character);
  // Buttons 1 left, 2 right, 3 middle; the position in the window.
  void (*mouse_button_down)(int32_t button, int32_t x, int32_t y);
  void (*mouse_button_up)(int32_t button, int32_t x, int32_t y);
  // The pointer moved to that position in the window.
  void (*mouse_move)(int32_t x, int32_t y);
  // Positive: away from the user (wheel up); never 0.
  void (*mouse_wheel)(int32_t delta, int32_t modifiers, int32_t x, int32_t y);
  // The window gained or lost the focus: keys and buttons held are lost.
  void (*clear_keyboard)();
  void (*clear_mouse)(int32_t device);
  // The application was deactivated.
  void (*pause)();
  // A game controller came or went.
  void (*device_change)();
  // Alt+Enter while the option allows it.
  void (*toggle_fullscreen)();
};
extern WindowServices g_WindowServices;
// The entries that do nothing. The window sits below the hook registry, so
// the input layer registers the table (input_install.cpp).
extern const WindowServices kWindowServicesDefaults;

// Back to the entries that do nothing.
void WindowServices_Reset();
