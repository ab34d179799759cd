// The pads over SDL with its virtual joysticks: a standard controller in
// slot 0 and a raw pad in slot 4, their readings through the builtins,
// vibration, unplugging and replugging, a controller found at the device
// change, the announcement after a restart and test mappings.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/window_services.h"
#include "runner/core/script/code_function.h"
#include "runner/input/devices/builtins_gamepad.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "tests/input/devices/gamepad_test_support.h"
#include "tests/support/builtin_call.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;

// Element codes passed to the builtins. kShoulderLB is the code that reads back the left trigger
// moved on SDL axis 4.
constexpr double kShoulderLB = 32775;
constexpr double kAxisLV = 32786;
constexpr double kFace1 = 32769;

// The value is set undefined before the real is stored, so the setter never starts from an
// uninitialized RValue.
RValue Real(double x) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetReal(&v, x);
  return v;
}

RValue Text(const char* text) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, text);
  return v;
}

// Low motor amount from the last rumble request SDL passed to a virtual joystick.
uint16_t g_rumble_low = 0;

// Rumble callback for every virtual joystick. It records only the low motor and returns 0, SDL's
// success value.
int Rumble(void*, Uint16 low, Uint16) {
  g_rumble_low = low;
  return 0;
}

// Attached from the constructor, detached at the end of the scope.
class Virtual {
 public:
  // Each device gets the vendor 0x1234 and its own product id, so devices attached in one test
  // differ. If attaching fails, the joystick stays null, Attached() is false, and the tests assert
  // on that first.
  Virtual(SDL_JoystickType type, int axes, int buttons, int hats, uint16_t product) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = uint16_t(type);
    desc.naxes = uint16_t(axes);
    desc.nbuttons = uint16_t(buttons);
    desc.nhats = uint16_t(hats);
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.name = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? "Virtual Controller" : "Virtual Pad";
    desc.Rumble = Rumble;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~Virtual() { Detach(); }
  Virtual(const Virtual&) = delete;
  Virtual& operator=(const Virtual&) = delete;
  bool Attached() const { return joystick_ != nullptr; }
  void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
  void Hat(int hat, uint8_t mask) { SDL_JoystickSetVirtualHat(joystick_, hat, mask); }
  // The instance id is read before closing, because the handle is gone after SDL_JoystickClose.
  // The detach then searches the current device indices for that id, because indices shift as
  // other devices come and go. A second call returns early.
  void Detach() {
    if (joystick_ == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class GamepadSdlTest : public gamepad_test::PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    Gamepad_SetSystem(nullptr);
    // The assert stops the test with SDL's error text if the joystick subsystem cannot start,
    // before Gamepad_Init runs.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    Gamepad_Init();
  }
  void TearDown() override {
    Code_Function_Free();
    Gamepad_Shutdown();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    PadTest::TearDown();
  }
  // Creates the raw pads, initializes them and polls once, so the first discovery events are
  // already posted.
  static void Start() {
    DInput_CreatePads();
    DInput_Init();
    Gamepad_Update();
  }
};

TEST_F(GamepadSdlTest, AControllerInSlotZeroAndARawPadInSlotFour) {
  Virtual controller(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, 0x0001);
  Virtual raw(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 5, 1, 0x0002);
  ASSERT_TRUE(controller.Attached() && raw.Attached()) << SDL_GetError();
  EXPECT_EQ(CallReal("gamepad_is_supported"), 1.0);
  Start();
  EXPECT_EQ(Delivered(),
            (std::vector<std::string>{"gamepad discovered 0", "gamepad discovered 4"}));
  EXPECT_EQ(CallReal("gamepad_get_device_count"), 12.0);
  RValue description = CallRow("gamepad_get_description", {Real(0)});
  EXPECT_EQ(test_support::TextOf(description), "XInput STANDARD GAMEPAD");
  RValue_Free(&description);
  // Slot 4's counts mirror the raw virtual device: 5 buttons, 3 axes, 1 hat.
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 5.0);
  EXPECT_EQ(CallReal("gamepad_axis_count", {Real(4)}), 3.0);
  EXPECT_EQ(CallReal("gamepad_hat_count", {Real(4)}), 1.0);

  // SDL's button 0 is A; axis 1 the left stick's y, 4 the left trigger.
  controller.Button(0, true);
  controller.Axis(4, 32767);
  controller.Axis(1, -32768);
  // A 0.5 strength on the low motor: 0.5 × 65535 = 32767.5, which reaches the callback as 32767.
  CallRow("gamepad_set_vibration", {Real(0), Real(0.5), Real(0)});
  raw.Axis(0, 32767);
  raw.Axis(2, -32768);
  raw.Button(3, true);
  raw.Hat(0, SDL_HAT_LEFTUP);
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kFace1)}), 1.0);
  // A full trigger reads 255/256 = 0.99609375, not 1.0.
  EXPECT_EQ(CallReal("gamepad_button_value", {Real(0), Real(kShoulderLB)}), 0.99609375);
  // The readings are not symmetric: −32768 reads −32767/32768, while 32767 below reads exactly
  // 1.0.
  EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kAxisLV)}), -32767.0 / 32768.0);
  EXPECT_EQ(g_rumble_low, 32767);
  controller.Axis(1, 32767);
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kAxisLV)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_axis_value", {Real(4), Real(0)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_axis_value", {Real(4), Real(2)}), -1.0);
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(3)}), 1.0);
  // SDL_HAT_LEFTUP is SDL's left bit 8 plus up bit 1, and the builtin reports the mask as it is:
  // 9.
  EXPECT_EQ(CallReal("gamepad_hat_value", {Real(4), Real(0)}), 9.0);

  // A test mapping from the next poll on; removing it brings the raw
  // layout back.
  CallRow("gamepad_test_mapping", {Real(4), Text("x,Test,a:b3,")});
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 17.0 + 4.0);
  CallRow("gamepad_remove_mapping", {Real(4)});
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 0.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 5.0);
}

TEST_F(GamepadSdlTest, UnplugAndReplugReuseTheSlotAndARestartAnnouncesInSlotOrder) {
  Virtual controller(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, 0x0001);
  // The device listed last gets the first raw pad, slot 4.
  Virtual first(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0, 0x0002);
  // Held by unique_ptr so this device can be detached partway through with reset.
  auto second = std::make_unique<Virtual>(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0, 0x0003);
  Start();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 0",
                                                   "gamepad discovered 4",
                                                   "gamepad discovered 5"}));
  second.reset();
  g_WindowServices.device_change();
  // The second device held slot 4, being listed last; its removal is reported at the device
  // change.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad lost 4"}));
  Virtual third(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0, 0x0004);
  g_WindowServices.device_change();
  Gamepad_Update();
  // The newly attached device takes the freed slot 4.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 4"}));

  // A controller plugged in later takes the lowest free standard slot at
  // the device change, not before.
  Virtual late(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, 0x0005);
  Gamepad_Update();
  // A poll alone does not connect the new controller; only the device change does.
  EXPECT_EQ(CallReal("gamepad_is_connected", {Real(1)}), 0.0);
  g_WindowServices.device_change();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 1"}));

  Gamepad_PostConnectionEvents();
  // Every connected pad is announced again, in slot order.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 0",
                                                   "gamepad discovered 1",
                                                   "gamepad discovered 4",
                                                   "gamepad discovered 5"}));
  // In the background the raw pads keep their values and stay connected.
  foreground = false;
  Gamepad_Update();
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(CallReal("gamepad_is_connected", {Real(5)}), 1.0);
}

TEST_F(GamepadSdlTest, NoDirectInputGivesFourSlots) {
  g_NoDirectInput = true;
  Virtual raw(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0, 0x0002);
  Start();
  EXPECT_EQ(CallReal("gamepad_get_device_count"), 4.0);
  // With DirectInput off, only four slots exist, the raw device gets none, and no event is posted.
  EXPECT_TRUE(Delivered().empty());
}

}  // namespace
