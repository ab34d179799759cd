// Both back ends on the fake pads: the standard layout, descriptions,
// vibration and when the standard slots are read; the raw devices'
// objects, the pad pool and its order, skipped devices and the
// background rule.
#include <gtest/gtest.h>

#include "runner/data/game_header.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "tests/input/devices/gamepad_test_support.h"

namespace {

using gamepad_test::PadTest;
using test_support::RecordingConsole;

class BackendsTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    pads.standard_starts = true;
    pads.raw_starts = true;
  }
  void TearDown() override {
    g_GameHeader.feature_mask = ~uint64_t(0);
    PadTest::TearDown();
  }
  void Start() {
    XInput_Load();
    DInput_CreatePads();
    DInput_Init();
  }
};

TEST_F(BackendsTest, TheStandardLayout) {
  pads.users[2].present = true;
  Start();
  PadStandardState& s = pads.users[2].state;
  // Bits 10 and 11 never reach buttons 10 and 11: those are the triggers.
  s.buttons = PAD_BUTTON_START | 0x0400 | 0x0800 | PAD_BUTTON_Y;
  s.left_trigger = 255;
  s.right_trigger = 0;
  s.left_x = -32768;
  s.left_y = 32767;
  g_Gamepads[2]->SetVibration(0.5f, 2.0f);
  Gamepad_Update();
  const GamepadDevice* pad = g_Gamepads[2];
  EXPECT_EQ(pad->GetButtonValue(4), 1.0f);
  EXPECT_EQ(pad->GetButtonValue(15), 1.0f);
  EXPECT_EQ(pad->GetButtonValue(10), 0.99609375f);
  EXPECT_EQ(pad->GetButtonValue(11), 0.0f);
  EXPECT_EQ(pad->GetAxisValue(0), -1.0f);
  EXPECT_EQ(pad->GetAxisValue(1), 0.999969482421875f);
  EXPECT_EQ(pads.users[2].left_motor, 32767);
  EXPECT_EQ(pads.users[2].right_motor, 65535);
}

TEST_F(BackendsTest, DescriptionsBySubtype) {
  const struct {
    int32_t subtype;
    const char* text;
  } cases[] = {{1, "XInput STANDARD GAMEPAD"}, {2, "XInput WHEEL"}, {3, "XInput ARCADE STICK"},
               {4, "XInput FLIGHT STICK"},     {5, "XInput DANCE PAD"}, {7, "XInput GUITAR"},
               {11, "XInput GUITAR"},          {8, "XInput DRUM KIT"}, {19, "XInput ARCADE PAD"},
               {0, "XInput device"},           {9, "XInput device"}};
  for (const auto& c : cases) {
    pads.users[0].present = true;
    pads.users[0].subtype = c.subtype;
    Start();
    EXPECT_STREQ(g_Gamepads[0]->Description(), c.text) << c.subtype;
    Gamepad_Shutdown();
  }
}

TEST_F(BackendsTest, WhenTheStandardSlotsAreRead) {
  pads.users[0].present = true;
  Start();
  pads.users[0].state.buttons = PAD_BUTTON_A;
  Gamepad_Update();
  const int32_t reads = pads.users[0].reads;
  // In the background nothing is read: values and motors stay.
  foreground = false;
  pads.users[0].state.buttons = 0;
  Gamepad_Update();
  EXPECT_EQ(pads.users[0].reads, reads);
  EXPECT_TRUE(g_Gamepads[0]->ButtonDown(12));
  EXPECT_TRUE(g_Gamepads[0]->ButtonPressed(12));
  foreground = true;
  // A controller that stops answering is lost, its description emptied.
  pads.users[0].present = false;
  Gamepad_Update();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 0", "gamepad lost 0"}));
  EXPECT_STREQ(g_Gamepads[0]->Description(), "");
  // Unconnected slots are found by scans, not polls.
  pads.users[0].present = true;
  Gamepad_Update();
  EXPECT_FALSE(g_Gamepads[0]->Connected());
  XInput_ScanConnections();
  EXPECT_TRUE(g_Gamepads[0]->Connected());
}

TEST_F(BackendsTest, AHeaderWithoutThePadBitNeverScansOrReads) {
  g_GameHeader.feature_mask = ~uint64_t(4);
  pads.users[0].present = true;
  Start();
  Gamepad_Update();
  EXPECT_FALSE(g_Gamepads[0]->Connected());
  EXPECT_EQ(pads.users[0].reads, 0);
  EXPECT_TRUE(XInput_IsLoaded());
}

TEST_F(BackendsTest, RawObjectsAreNumberedByTheirPlaceInTheState) {
  FakeRawPad& raw = pads.AddRaw(1, 0x10, 0, 0, 0);
  // Listed out of order: a slider, the Y axis, a button, an axis of no
  // known kind, X, a hat, a second slider.
  raw.objects = {{PAD_OBJECT_AXIS, PAD_AXIS_SLIDER}, {PAD_OBJECT_AXIS, 1},
                 {PAD_OBJECT_BUTTON, 0},             {PAD_OBJECT_AXIS, PAD_AXIS_OTHER},
                 {PAD_OBJECT_AXIS, 0},               {PAD_OBJECT_HAT, 0},
                 {PAD_OBJECT_AXIS, PAD_AXIS_SLIDER}};
  raw.state.axes[0] = 1000;
  raw.state.axes[1] = -250;
  raw.state.sliders[0] = 500;
  raw.state.sliders[1] = -1000;
  raw.state.hats[0] = 6;
  raw.state.buttons[0] = 200;
  Start();
  Gamepad_Update();
  const GamepadDevice* pad = g_Gamepads[4];
  ASSERT_EQ(pad->AxisCount(), 4);
  EXPECT_EQ(pad->GetAxisValue(0), 1.0f);
  EXPECT_EQ(pad->GetAxisValue(1), -0.25f);
  EXPECT_EQ(pad->GetAxisValue(2), 0.5f);
  EXPECT_EQ(pad->GetAxisValue(3), -1.0f);
  EXPECT_EQ(pad->HatValue(0), 6);
  EXPECT_EQ(pad->GetButtonValue(0), 1.0f);
}

TEST_F(BackendsTest, PadsComeFromAPoolAndSkippedDevicesGetNone) {
  // The known standard models and devices the standard side reads are
  // left to it.
  FakeRawPad& model = pads.AddRaw(1, 0x20, 2, 0, 0);
  const uint8_t form[16] = {0x5E, 0x04, 0x8E, 0x02, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  std::copy(form, form + 16, model.info.dinput_guid);
  pads.AddRaw(2, 0x21, 2, 0, 0).info.standard = true;
  // Nine raw devices for eight pads: the device listed last gets slot 4,
  // the first one none.
  for (uint8_t i = 10; i < 19; ++i) pads.AddRaw(i, i, 2, 0, 0);
  Start();
  Gamepad_Update();
  std::vector<std::string> expected;
  for (int32_t slot = 4; slot < 12; ++slot) {
    expected.push_back("gamepad discovered " + std::to_string(slot));
  }
  EXPECT_EQ(Delivered(), expected);
  EXPECT_EQ(std::string(g_Gamepads[4]->GUIDText()).substr(0, 2), "12");
  EXPECT_EQ(std::string(g_Gamepads[11]->GUIDText()).substr(0, 2), "0b");

  // Two gone (slots 9 and 7, given back in the list's order), one new: the
  // new device gets the pad given back last.
  pads.FindRaw(13)->attached = false;
  pads.FindRaw(15)->attached = false;
  DInput_EnumDevices();
  pads.AddRaw(30, 0x30, 2, 0, 0);
  DInput_EnumDevices();
  Gamepad_Update();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad lost 7", "gamepad lost 9",
                                                   "gamepad discovered 9"}));
  EXPECT_EQ(std::string(g_Gamepads[9]->GUIDText()).substr(0, 2), "30");
}

TEST_F(BackendsTest, InTheBackgroundRawPadsKeepTheirValues) {
  FakeRawPad& raw = pads.AddRaw(1, 0x10, 2, 1, 0);
  raw.state.buttons[1] = 1;
  Start();
  Gamepad_Update();
  raw.state.buttons[1] = 0;
  foreground = false;
  Gamepad_Update();
  EXPECT_TRUE(g_Gamepads[4]->ButtonDown(1));
  EXPECT_TRUE(g_Gamepads[4]->Connected());
  foreground = true;
  Gamepad_Update();
  EXPECT_TRUE(g_Gamepads[4]->ButtonReleased(1));
  RecordingConsole log(DebugOutputConsole);
  raw.attached = false;
  Gamepad_Update();
  Gamepad_Update();
  EXPECT_EQ(log.text, "Lost device -> Fake pad - 80040209\nLost device -> Fake pad - 80040209\n");
}

}  // namespace
