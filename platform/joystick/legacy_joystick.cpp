// The legacy joysticks over SDL. Devices are opened on first read and
// dropped when SDL no longer lists them at their place.
#include "platform/joystick/legacy_joystick.h"

#include <SDL2/SDL.h>

namespace {

constexpr int32_t kJoysticks = 2;
constexpr int32_t kButtons = 32;

bool g_started = false;
SDL_Joystick* g_open[kJoysticks] = {};

bool Start() {
  if (!g_started) g_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  return g_started;
}

// The device at the index, opened, or null.
SDL_Joystick* Open(int32_t index) {
  if (index < 0 || index >= kJoysticks || !Start()) return nullptr;
  SDL_JoystickUpdate();
  SDL_Joystick*& open = g_open[index];
  const bool listed = index < SDL_NumJoysticks();
  // A held device is closed when its index is no longer listed, it was detached, or another device
  // now sits at the index (instance IDs differ), as when unplugging the first device moves the
  // second to index 0.
  if (open != nullptr &&
      (!listed || !SDL_JoystickGetAttached(open) ||
       SDL_JoystickGetDeviceInstanceID(index) != SDL_JoystickInstanceID(open))) {
    SDL_JoystickClose(open);
    open = nullptr;
  }
  // A failed open leaves the slot null, so the next call tries again.
  if (open == nullptr && listed) open = SDL_JoystickOpen(index);
  return open;
}

uint32_t Position(SDL_Joystick* joystick, int axis) {
  // A missing axis reads as centred.
  if (axis >= SDL_JoystickNumAxes(joystick)) return 32768;
  // Shifts SDL's signed range to unsigned: -32768 gives 0, 0 gives 32768, 32767 gives 65535.
  return uint32_t(int32_t(SDL_JoystickGetAxis(joystick, axis)) + 32768);
}

}  // namespace

bool LegacyJoystick_Present(int32_t index) { return Open(index) != nullptr; }

bool LegacyJoystick_Read(int32_t index, LegacyJoystickState* state) {
  SDL_Joystick* joystick = Open(index);
  if (joystick == nullptr) return false;
  state->x = Position(joystick, 0);
  state->y = Position(joystick, 1);
  state->buttons = 0;
  const int count = SDL_JoystickNumButtons(joystick);
  // Buttons beyond 32 have no bit and are skipped.
  for (int b = 0; b < count && b < kButtons; ++b) {
    if (SDL_JoystickGetButton(joystick, b) != 0) state->buttons |= uint32_t(1) << b;
  }
  return true;
}

void LegacyJoystick_Shutdown() {
  for (SDL_Joystick*& open : g_open) {
    if (open != nullptr) SDL_JoystickClose(open);
    open = nullptr;
  }
  // Clearing the flag lets a later read start the subsystem again.
  if (g_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  g_started = false;
}
