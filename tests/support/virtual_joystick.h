// A joystick for tests: SDL's virtual joystick with two axes and eight
// buttons, a game controller unless another type is asked for, detached
// again at the end of its scope.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace test_support {

class VirtualJoystick {
 public:
  explicit VirtualJoystick(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
    started_ = true;
    device_ = SDL_JoystickAttachVirtual(type, 2, 8, 0);
    if (device_ >= 0) joystick_ = SDL_JoystickOpen(device_);
  }
  ~VirtualJoystick() {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  bool Attached() const { return joystick_ != nullptr; }
  // Positions as the legacy joysticks read them: 0 .. 65535.
  void Move(uint32_t x, uint32_t y) {
    SDL_JoystickSetVirtualAxis(joystick_, 0, int16_t(int32_t(x) - 32768));
    SDL_JoystickSetVirtualAxis(joystick_, 1, int16_t(int32_t(y) - 32768));
  }
  // Button 1 is bit 0.
  void Hold(uint32_t buttons) {
    for (int b = 0; b < 8; ++b) SDL_JoystickSetVirtualButton(joystick_, b, (buttons >> b) & 1);
  }

 private:
  bool started_ = false;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace test_support
