// The window procedure's services and their defaults.
#include "platform/window/window_services.h"

namespace {

void NoKeyDown(int32_t, int32_t, bool) {}
void NoKeyUp(int32_t, int32_t) {}
void NoCharacter(uint32_t) {}
void NoButton(int32_t, int32_t, int32_t) {}
void NoWheel(int32_t, int32_t, int32_t, int32_t) {}
void Nothing() {}
void NoDevice(int32_t) {}

void NoMove(int32_t, int32_t) {}

}  // namespace

// The entries follow the struct's field order: NoButton fills both mouse_button_down and
// mouse_button_up, and Nothing fills clear_keyboard, pause, device_change and toggle_fullscreen.
const WindowServices kWindowServicesDefaults = {NoKeyDown, NoKeyUp, NoCharacter, NoButton,
                                                NoButton,  NoMove,  NoWheel,     Nothing,
                                                NoDevice,  Nothing, Nothing,     Nothing};
// Starts as a copy of the defaults, so every entry can be called before any handler is installed.
WindowServices g_WindowServices = kWindowServicesDefaults;

void WindowServices_Reset() { g_WindowServices = kWindowServicesDefaults; }
