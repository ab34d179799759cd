// The gamepad builtins through the builtin table, on the fake pads: code
// translation per slot, range errors, the texts for missing things, the
// database listing and test mappings.
#include "runner/input/devices/builtins_gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/core/script/code_function.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "tests/input/devices/gamepad_test_support.h"
#include "tests/support/builtin_call.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::RecordingConsole;

// Script-side constant values passed to the builtins as reals; the translation table below labels
// 32769, 32773, 32785 and 32786.
constexpr double kFace1 = 32769;
constexpr double kShoulderL = 32773;
constexpr double kPadU = 32781;
constexpr double kAxisLH = 32785;
constexpr double kAxisLV = 32786;

// Calls a builtin row, copies its text and frees the result, so the caller holds only a
// std::string.
std::string CallText(const char* name, std::initializer_list<RValue> args) {
  RValue result = CallRow(name, args);
  std::string text = test_support::TextOf(result);
  RValue_Free(&result);
  return text;
}

// The value is made undefined before RValue_SetReal, so the setter starts from an initialised
// value rather than stack garbage.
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

// Slots 0 to 3 are the standard (XInput) users and the one added raw pad shows up at slot 4; every
// test starts from one completed poll.
class GamepadBuiltinsTest : public gamepad_test::PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    pads.standard_starts = true;
    pads.raw_starts = true;
    pads.users[0].present = true;
    // Six axes, so axis 5 exists; twelve buttons.
    raw = &pads.AddRaw(7, 0x42, 12, 6, 1);
    // The fakes are configured before Gamepad_Init and the DInput calls, and one Gamepad_Update
    // polls them before any test reads a slot.
    Gamepad_Init();
    DInput_CreatePads();
    DInput_Init();
    Gamepad_Update();
    Delivered();
  }
  void TearDown() override {
    // Frees the builtin table before the base teardown; the warning test below does the same
    // before calling Gamepad_Init again.
    Code_Function_Free();
    PadTest::TearDown();
  }
  FakeRawPad* raw = nullptr;
};

// Slots 0 to 3 map constants to standard button indexes and axis codes with 0x8000 marking a
// negated axis, e.g. gp_axislv 32786 gives 0x8001, axis 1 negated. Values below 32769 pass
// unchanged and 40000 gives 0 and 0. Raw slots translate buttons up to 32784 and axes from 32785,
// pass other values through, and gp_shoulderl on slot 11 gives axis 32773 = 0x8005, axis 5
// negated.
TEST(GamepadTranslateTest, CodesPerSlot) {
  const struct {
    int32_t slot, value, button, axis;
  } cases[] = {
      {0, 5, 5, 5},
      {0, 32769, 12, 0},       // gp_face1: A
      {0, 32777, 5, 0},        // gp_select: back
      {0, 32784, 3, 0},        // gp_padr
      {0, 32785, 0, 0},        // gp_axislh: no button, so button 0
      {0, 32786, 0, 0x8001},   // gp_axislv: axis 1 negated
      {0, 32788, 0, 0x8003},
      {3, 40000, 0, 0},
      {4, 32769, 0, 32769},
      {4, 32784, 15, 32784},
      {4, 32785, 32785, 0},
      {4, 32788, 32788, 3},
      {4, 32790, 32790, 32790},
      {11, 32773, 4, 32773},   // gp_shoulderl: axis 5 negated on a raw pad
  };
  for (const auto& c : cases) {
    // Slot and value are streamed so a failing row can be told apart.
    EXPECT_EQ(Gamepad_TranslateButtonCode(c.slot, c.value), c.button) << c.slot << " " << c.value;
    EXPECT_EQ(Gamepad_TranslateAxisCode(c.slot, c.value), c.axis) << c.slot << " " << c.value;
  }
}

TEST_F(GamepadBuiltinsTest, ReadingsThroughTheTranslation) {
  EXPECT_EQ(CallReal("gamepad_get_device_count"), 12.0);
  EXPECT_EQ(CallReal("gamepad_is_supported"), 1.0);
  EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_is_connected", {Real(4)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_is_connected", {Real(12)}), 0.0);
  // A standard slot reports a fixed description, the raw pad its fake name, and a negative slot an
  // empty text.
  EXPECT_EQ(CallText("gamepad_get_description", {Real(0)}), "XInput STANDARD GAMEPAD");
  EXPECT_EQ(CallText("gamepad_get_description", {Real(4)}), "Fake pad");
  EXPECT_EQ(CallText("gamepad_get_description", {Real(-1)}), "");

  // The fake states only reach the builtins after the Gamepad_Update below.
  pads.users[0].state.buttons = PAD_BUTTON_DPAD_UP | PAD_BUTTON_A;
  pads.users[0].state.left_y = 32767;
  raw->state.axes[5] = 500;
  raw->state.buttons[0] = 1;
  raw->state.hats[0] = 9;
  Gamepad_Update();
  // Every non-button constant reads button 0 (pad up) on slots 0 to 3.
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kAxisLH)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kFace1)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_button_check_pressed", {Real(0), Real(kPadU)}), 1.0);
  // left_y 32767 through axis code 0x8001 is negated and read as -32767/32768.
  EXPECT_DOUBLE_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kAxisLV)}), -32767.0 / 32768.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(0)}), 16.0);
  EXPECT_EQ(CallReal("gamepad_axis_count", {Real(0)}), 4.0);
  // Raw pads: values beyond 32784 pass untranslated.
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(32790)}), 0.0);
  // gp_face1 becomes raw button 0, which is held.
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 1.0);
  // Axis 5 holds 500; gp_shoulderl selects it with the negate bit, so it reads -0.5.
  EXPECT_DOUBLE_EQ(CallReal("gamepad_axis_value", {Real(4), Real(kShoulderL)}), -0.5);
  EXPECT_EQ(CallReal("gamepad_hat_value", {Real(4), Real(0)}), 9.0);
  EXPECT_EQ(CallReal("gamepad_hat_count", {Real(4)}), 1.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 12.0);
  EXPECT_EQ(CallReal("gamepad_button_value", {Real(4), Real(0)}), 1.0);
  // Out of range: neutral results.
  EXPECT_EQ(CallReal("gamepad_axis_value", {Real(40), Real(0)}), 0.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(-2)}), 0.0);
}

// An out-of-range value raises only on a valid slot: slot 99 with 1.5 raises nothing, and its
// getter reads 0.
TEST_F(GamepadBuiltinsTest, RangeErrorsNeedASlotNotAPad) {
  EXPECT_EQ(RaisedMessage([] { CallRow("gamepad_set_button_threshold", {Real(2), Real(1.5)}); }),
            "Button threshold is outside the accepted range");
  EXPECT_EQ(RaisedMessage([] { CallRow("gamepad_set_axis_deadzone", {Real(2), Real(-0.1)}); }),
            "Axis dead zone is outside the accepted range");
  // NaN also fails the range check, whatever the message.
  EXPECT_NE(RaisedMessage([] { CallRow("gamepad_set_axis_deadzone", {Real(2), Real(NAN)}); }),
            "");
  EXPECT_EQ(RaisedMessage([] { CallRow("gamepad_set_button_threshold", {Real(99), Real(1.5)}); }),
            "");
  CallRow("gamepad_set_button_threshold", {Real(2), Real(0.25)});
  CallRow("gamepad_set_axis_deadzone", {Real(2), Real(0.5)});
  // Compared as floats, since the read-back need not equal the double passed in exactly.
  EXPECT_FLOAT_EQ(float(CallReal("gamepad_get_button_threshold", {Real(2)})), 0.25f);
  EXPECT_FLOAT_EQ(float(CallReal("gamepad_get_axis_deadzone", {Real(2)})), 0.5f);
  EXPECT_EQ(CallReal("gamepad_get_button_threshold", {Real(99)}), 0.0);
}

TEST_F(GamepadBuiltinsTest, TextsForMissingThings) {
  EXPECT_EQ(CallText("gamepad_get_guid", {Real(0)}), "none");
  // The raw pad's GUID starts with the 0x42 given to AddRaw; standard slots report "none".
  EXPECT_EQ(CallText("gamepad_get_guid", {Real(4)}), "42000000000000000000000000000000");
  EXPECT_EQ(CallText("gamepad_get_guid", {Real(12)}), "device index out of range");
  EXPECT_EQ(CallText("gamepad_get_mapping", {Real(4)}), "no mapping");
  EXPECT_EQ(CallText("gamepad_get_mapping", {Real(-1)}), "device index out of range");

  // Captures what the option builtins write to the debug console.
  RecordingConsole log(DebugOutputConsole);
  // Setting an option on the raw pad returns a false bool and logs a failure.
  RValue set = CallRow("gamepad_set_option", {Real(4), Text("rumble"), Real(1)});
  EXPECT_EQ(RValue_Kind(&set), KIND_BOOL);
  EXPECT_FALSE(set.i32 != 0);
  // A non-string name (3) is logged as '' and the result is undefined.
  RValue got = CallRow("gamepad_get_option", {Real(4), Real(3)});
  EXPECT_EQ(RValue_Kind(&got), KIND_UNDEFINED);
  EXPECT_EQ(log.text,
            "Failed to set option 'rumble' for gamepad 4.\n"
            "Could not get option '' for gamepad 4.\n");
}

TEST_F(GamepadBuiltinsTest, TestMappingsAndTheDatabase) {
  // Button 3 is held, but gp_face1 still reads raw button 0, so it reads 0.
  raw->state.buttons[3] = 1;
  raw->state.axes[0] = -1000;
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 0.0);

  // The mapping ties gp_face1 to b3, but takes effect only from the next poll.
  CallRow("gamepad_test_mapping", {Real(4), Text("42,Test,a:b3,leftx:a0,")});
  // From the next poll on.
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 0.0);
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 1.0);
  // With the mapping, the count is 28 rather than the raw pad's 12.
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 17.0 + 11.0);
  // The stored text gains platform:linux after the name.
  EXPECT_EQ(CallText("gamepad_get_mapping", {Real(4)}), "42,Test,platform:linux,a:b3,leftx:a0,");

  // Removing the mapping restores the unmapped reading and the raw button count after the next
  // poll.
  CallRow("gamepad_remove_mapping", {Real(4)});
  Gamepad_Update();
  EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kFace1)}), 0.0);
  EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 12.0);
  // A text that does not parse leaves no mapping.
  CallRow("gamepad_test_mapping", {Real(4), Text("nothing")});
  EXPECT_EQ(CallText("gamepad_get_mapping", {Real(4)}), "no mapping");

  // Newest first, each line ended.
  const std::string listed = CallText("gamepad_get_hardware_mappings", {});
  EXPECT_EQ(listed.rfind("e5f60100000000000000504944564944,Drone Flight Pad II,", 0), 0u);
  // rfind from size-2 skips the trailing newline and finds the end of the previous line, so the
  // substring is the last line, the oldest entry.
  EXPECT_EQ(listed.substr(listed.rfind('\n', listed.size() - 2) + 1),
            "8f0e1200000000000000504944564944,Acme,platform:Windows,a:b0,b:b1,x:b2,y:b3,"
            "leftshoulder:b4,rightshoulder:b6,lefttrigger:b5,righttrigger:b7,start:b9,"
            "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
            "leftx:a0,lefty:a1,rightx:a3,righty:a2,back:b8,\n");
  RecordingConsole log(DebugOutputConsole);
  // A text without commas logs a parse error; the second one is accepted and listed first with
  // platform:linux inserted and a comma closing it.
  CallRow("gamepad_add_hardware_mapping_from_string", {Text("no commas")});
  CallRow("gamepad_add_hardware_mapping_from_string", {Text("ab,Added,b:b1")});
  EXPECT_EQ(log.text, "Unable to parse mapping string - no commas\n");
  EXPECT_EQ(CallText("gamepad_get_hardware_mappings", {}).rfind("ab,Added,platform:linux,b:b1,\n", 0),
            0u);
  // A missing file adds nothing and returns 0.
  EXPECT_EQ(CallReal("gamepad_add_hardware_mapping_from_file", {Text("absent.txt")}), 0.0);
}

TEST_F(GamepadBuiltinsTest, WithoutTheStandardSideTheWarningComesOnce) {
  // Re-initialises with the standard side failing, after freeing the table so registration starts
  // over.
  Gamepad_Shutdown();
  Code_Function_Free();
  pads.standard_starts = false;
  Gamepad_Init();
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(CallReal("gamepad_is_supported"), 0.0);
  CallRow("gamepad_button_check", {Real(0), Real(0)});
  CallRow("gamepad_set_vibration", {Real(0), Real(1), Real(1)});
  // Three calls on the standard side yield a single warning with no newline.
  EXPECT_EQ(log.text, "!!!!! xinput1_3.dll not found. Gamepad support disabled");
}

}  // namespace
