// The gamepad step per frame with twelve of SDL's virtual joysticks
// attached (four controllers in slots 0 to 3, eight raw pads in slots 4 to
// 11), against SDL's own joystick and controller update alone: the
// difference is what the pad table and both back ends cost.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"

namespace {

class TwelvePads {
 public:
  TwelvePads() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    for (int i = 0; i < 12; ++i) {
      SDL_VirtualJoystickDesc desc = {};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = uint16_t(i < 4 ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN);
      desc.naxes = 6;
      desc.nbuttons = 15;
      desc.nhats = i < 4 ? 0 : 1;
      desc.vendor_id = 0x1234;
      desc.product_id = uint16_t(i);
      const int index = SDL_JoystickAttachVirtualEx(&desc);
      if (index >= 0) joysticks_.push_back(SDL_JoystickOpen(index));
    }
    g_GamepadWindowActive = [] { return true; };
    XInput_Load();
    DInput_CreatePads();
    DInput_Init();
  }
  ~TwelvePads() {
    Gamepad_Shutdown();
    for (SDL_Joystick* j : joysticks_) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(j);
      SDL_JoystickClose(j);
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
      }
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  TwelvePads(const TwelvePads&) = delete;
  TwelvePads& operator=(const TwelvePads&) = delete;
  // Moves every stick so each frame has new readings.
  void Wiggle(int16_t v) {
    for (SDL_Joystick* j : joysticks_) SDL_JoystickSetVirtualAxis(j, 0, v);
  }
  size_t Count() const { return joysticks_.size(); }

 private:
  std::vector<SDL_Joystick*> joysticks_;
};

void BM_GamepadUpdate(benchmark::State& state) {
  TwelvePads pads;
  if (pads.Count() != 12 || g_GamepadCount != 12) {
    state.SkipWithError("the virtual joysticks could not be attached");
    return;
  }
  int16_t v = 0;
  for (auto _ : state) {
    pads.Wiggle(v += 97);
    Gamepad_Update();
  }
}
BENCHMARK(BM_GamepadUpdate);

void BM_SdlUpdateAlone(benchmark::State& state) {
  TwelvePads pads;
  int16_t v = 0;
  for (auto _ : state) {
    pads.Wiggle(v += 97);
    SDL_GameControllerUpdate();
  }
}
BENCHMARK(BM_SdlUpdateAlone);

}  // namespace
