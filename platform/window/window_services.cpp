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

constexpr WindowServices kDefaults = {NoKeyDown, NoKeyUp,  NoCharacter, NoButton,
                                      NoButton,  NoWheel,  Nothing,     NoDevice,
                                      Nothing,   Nothing,  Nothing};

}  // namespace

WindowServices g_WindowServices = kDefaults;

void WindowServices_Reset() { g_WindowServices = kDefaults; }
