// The pad record and the pad table: threshold and deadzone rules, element
// codes, out-of-range numbers, connection events and their slots.
#include "runner/input/devices/gamepad_device.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/devices/input_state.h"
#include "tests/input/devices/gamepad_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using gamepad_test::PadTest;

// One reading on a pad of its own, outside the table.
struct Reading {
  float buttons[4];
  float axes[4];
};

// The expected flags follow one rule: down when the current value is at least the threshold,
// pressed when down now but not before, released when down before but not now. So with threshold
// 0.5, going from 0.5 to 0.49 is a release.
TEST(GamepadDeviceTest, ThresholdRules) {
  const struct {
    float threshold, previous, current;
    bool down, pressed, released;
  } cases[] = {
      {0.5f, 0.0f, 0.5f, true, true, false},
      {0.5f, 0.0f, 0.49f, false, false, false},
      {0.5f, 0.5f, 0.49f, false, false, true},
      // A trigger's largest value.
      {1.0f, 0.0f, 255.0f / 256.0f, false, false, false},
      {0.0f, 0.0f, 0.0f, true, false, false},
      {0.0f, 1.0f, 0.0f, true, false, false},
  };
  for (const auto& c : cases) {
    // A fresh pad per case keeps one case's earlier reading from becoming the next case's previous
    // value.
    GamepadDevice pad(4, 4);
    pad.button_threshold = c.threshold;
    // Only element 0 carries the case's value; the other three array entries are zero-initialized.
    const float before[4] = {c.previous};
    const float now[4] = {c.current};
    // The first update supplies the earlier reading and the second the current one, so pressed and
    // released compare the two.
    pad.UpdateValues(before, nullptr);
    pad.UpdateValues(now, nullptr);
    SCOPED_TRACE(testing::Message() << c.threshold << " " << c.previous << " -> " << c.current);
    EXPECT_EQ(pad.ButtonDown(0), c.down);
    EXPECT_EQ(pad.ButtonPressed(0), c.pressed);
    EXPECT_EQ(pad.ButtonReleased(0), c.released);
  }
}

// The expected readings fit (|v| − dz) / (1 − dz) with the sign kept, for values past the
// deadzone. For example, 0.625 with dz 0.25 gives 0.375 / 0.75 = 0.5. Values at or inside the
// deadzone read 0. With dz 1.0, only a full ±1.0 gets through.
TEST(GamepadDeviceTest, DeadzoneRules) {
  const struct {
    float deadzone, value, reads;
  } cases[] = {
      {0.25f, 0.2f, 0.0f},  {0.25f, 0.25f, 0.0f}, {0.25f, 0.625f, 0.5f}, {0.25f, -1.0f, -1.0f},
      {0.25f, -0.2f, 0.0f}, {0.0f, 0.3f, 0.3f},   {0.0f, -0.7f, -0.7f},  {1.0f, 0.99f, 0.0f},
      {1.0f, 1.0f, 1.0f},   {1.0f, -1.0f, -1.0f},
  };
  for (const auto& c : cases) {
    GamepadDevice pad(4, 4);
    pad.axis_deadzone = c.deadzone;
    const float axes[4] = {c.value};
    pad.UpdateValues(nullptr, axes);
    EXPECT_FLOAT_EQ(pad.GetAxisValue(0), c.reads) << c.deadzone << " " << c.value;
    // The negate bit gives the same axis reading with its sign flipped.
    EXPECT_FLOAT_EQ(pad.GetAxisValue(0 | GAMEPAD_CODE_NEGATE), -c.reads)
        << c.deadzone << " " << c.value;
  }
}

// GAMEPAD_CODE_OTHER_KIND reads axis 0 as a button at its raw 0.8. Rescaling by the 0.1 deadzone
// would give about 0.78 instead. GAMEPAD_CODE_NEGATIVE_HALF takes only the negative side: axis 1's
// −0.6 reads 0.6, and axis 0's positive 0.8 reads 0.
TEST(GamepadDeviceTest, ElementCodesAndOutOfRangeNumbers) {
  GamepadDevice pad(4, 2);
  pad.axis_deadzone = 0.1f;
  const float before_buttons[4] = {};
  const float before_axes[2] = {0.0f, 0.0f};
  const float buttons[4] = {0.0f, 0.0f, 0.75f, 1.0f};
  const float axes[2] = {0.8f, -0.6f};
  // An all-zero reading goes first, so every element that is non-zero afterwards counts as newly
  // pressed.
  pad.UpdateValues(before_buttons, before_axes);
  pad.UpdateValues(buttons, axes);
  const struct {
    int32_t code;
    float button_value;
    bool pressed;
  } buttons_cases[] = {
      {GAMEPAD_CODE_OTHER_KIND | 0, 0.8f, true},
      {GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_NEGATIVE_HALF | 0, 0.0f, false},
      {GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_NEGATIVE_HALF | 1, 0.6f, true},
      {GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_IGNORED | 0, 0.8f, true},
      // Axis 2 is past the pad's two.
      {GAMEPAD_CODE_OTHER_KIND | 2, 0.0f, false},
      {3, 1.0f, true},
      {4, 0.0f, false},
      {-1, 0.0f, false},
  };
  for (const auto& c : buttons_cases) {
    EXPECT_FLOAT_EQ(pad.GetButtonValue(c.code), c.button_value) << std::hex << c.code;
    EXPECT_EQ(pad.ButtonPressed(c.code), c.pressed) << std::hex << c.code;
    // Down and pressed share one expectation because every element started from zero.
    EXPECT_EQ(pad.ButtonDown(c.code), c.pressed) << std::hex << c.code;
  }
  // A button read as an axis takes no deadzone; axes past the count read 0.
  EXPECT_FLOAT_EQ(pad.GetAxisValue(GAMEPAD_CODE_OTHER_KIND | 2), 0.75f);
  // Through GAMEPAD_CODE_OTHER_KIND the number indexes the four buttons, so 9 is out of range and
  // reads 0.
  EXPECT_FLOAT_EQ(pad.GetAxisValue(GAMEPAD_CODE_OTHER_KIND | 9), 0.0f);
  EXPECT_FLOAT_EQ(pad.GetAxisValue(2), 0.0f);
  EXPECT_FLOAT_EQ(pad.GetAxisValue(-3), 0.0f);
  // The pad was built without hats, so any hat number reads 0.
  EXPECT_EQ(pad.HatValue(0), 0);
  EXPECT_EQ(pad.HatValue(-1), 0);
  // Counts are 0 while disconnected.
  EXPECT_EQ(pad.ButtonCount(), 0);
  EXPECT_EQ(pad.AxisCount(), 0);
}

// Resize grows the pad to three buttons and two hats. The button values already held are kept, and
// the added button starts at 0.
TEST(GamepadDeviceTest, ResizeKeepsValuesAndGrowsWithZeros) {
  GamepadDevice pad(2, 1);
  const float buttons[2] = {1.0f, 0.5f};
  pad.UpdateValues(buttons, nullptr);
  pad.Resize(3, 1, 2);
  EXPECT_FLOAT_EQ(pad.GetButtonValue(1), 0.5f);
  EXPECT_FLOAT_EQ(pad.GetButtonValue(2), 0.0f);
  const int32_t hats[2] = {3, 12};
  // Null button and axis arrays here update only the hats, and button 0 still reads 1.0
  // afterwards.
  pad.UpdateValues(nullptr, nullptr, hats);
  EXPECT_EQ(pad.HatValue(1), 12);
  EXPECT_FLOAT_EQ(pad.GetButtonValue(0), 1.0f);
}

TEST_F(PadTest, ConnectionEventsCarryTheSlotAndALostPadForgetsWhatWasHeld) {
  pads.standard_starts = true;
  pads.raw_starts = true;
  pads.users[1].present = true;
  FakeRawPad& raw = pads.AddRaw(1, 0x42, 4, 2, 0);
  XInput_Load();
  DInput_CreatePads();
  ASSERT_EQ(DInput_Init(), 1);
  // Twelve slots: the standard slots 0–3, plus raw slots from 4 upwards.
  EXPECT_EQ(g_GamepadCount, 12);
  // Init announces only the standard pad; the raw pad in slot 4 is discovered at the first
  // Gamepad_Update.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 1"}));

  raw.state.buttons[2] = 1;
  Gamepad_Update();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad discovered 4"}));
  GamepadDevice* pad = g_Gamepads[4];
  EXPECT_TRUE(pad->ButtonDown(2));
  EXPECT_TRUE(pad->ButtonPressed(2));
  // The count reads 4 only now that the pad is connected; a disconnected pad reports 0.
  EXPECT_EQ(pad->ButtonCount(), 4);

  // Connecting a connected pad posts nothing.
  pad->SetConnected(true);
  EXPECT_TRUE(Delivered().empty());

  raw.attached = false;
  Gamepad_Update();
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"gamepad lost 4"}));
  // The held button is neither down nor released: losing the pad drops its state without a release
  // edge.
  EXPECT_FALSE(pad->ButtonDown(2));
  EXPECT_FALSE(pad->ButtonReleased(2));

  // After a restart, the connected pads again, in slot order.
  pads.users[0].present = true;
  // The scan connects slot 0. Calling Delivered discards that event so only the re-announcement is
  // checked.
  XInput_ScanConnections();
  Delivered();
  // Slot 4's device is detached, so only the standard slots 0 and 1 are announced.
  Gamepad_PostConnectionEvents();
  EXPECT_EQ(Delivered(),
            (std::vector<std::string>{"gamepad discovered 0", "gamepad discovered 1"}));
}

// While input is played back the step reads no pad: what the game sees
// comes from the record file alone.
TEST_F(PadTest, PlaybackStepsReadNoPad) {
  pads.raw_starts = true;
  FakeRawPad& raw = pads.AddRaw(1, 0x42, 4, 2, 0);
  DInput_CreatePads();
  ASSERT_EQ(DInput_Init(), 1);
  test_support::ScratchFolder folder;
  const std::string file = (folder.path() / "input.rec").string();
  // The first open is not in playback mode. Its one step connects pad 4, and the file is closed
  // before the button goes down.
  IO_OpenInputFile(true, false, file.c_str());
  IO_StartStep();
  IO_CloseInputFile();
  GamepadDevice* pad = g_Gamepads[4];
  ASSERT_TRUE(pad->Connected());

  raw.state.buttons[2] = 1;
  IO_OpenInputFile(false, true, file.c_str());
  ASSERT_TRUE(IO_PlaybackOn());
  IO_StartStep();
  // In playback the held button does not show; after the file is closed, the next step reads the
  // device again and sees it.
  EXPECT_FALSE(pad->ButtonDown(2));
  IO_CloseInputFile();
  IO_StartStep();
  EXPECT_TRUE(pad->ButtonDown(2));
}

TEST_F(PadTest, NoDirectInputGivesFourSlots) {
  g_NoDirectInput = true;
  pads.raw_starts = true;
  pads.AddRaw(1, 0x42, 4, 2, 0);
  DInput_CreatePads();
  // With g_NoDirectInput set, init returns -1 and leaves only the four standard slots. The raw
  // device gets no slot and posts no event.
  EXPECT_EQ(DInput_Init(), -1);
  EXPECT_EQ(g_GamepadCount, 4);
  Gamepad_Update();
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(PadTest, SetCountLogsAndKeepsTheSlots) {
  test_support::RecordingConsole log(DebugOutputConsole);
  // Each request is logged. Growing from 2 to 3 keeps the device already in slot 1 and leaves the
  // new slot 2 null.
  Gamepad_SetCount(2);
  g_Gamepads[1] = new GamepadDevice(1, 1);
  Gamepad_SetCount(3);
  EXPECT_NE(g_Gamepads[1], nullptr);
  EXPECT_EQ(g_Gamepads[2], nullptr);
  EXPECT_EQ(log.text,
            "Attempting to set gamepadcount to 2\nAttempting to set gamepadcount to 3\n");
}

}  // namespace
