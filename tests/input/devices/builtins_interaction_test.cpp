// The Interaction rows: registration order, the keyboard and mouse
// builtins over the tables, the input variables and the message rows.
#include "runner/input/devices/builtins_interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/base/message_pump.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/input_variables.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Each test starts with the Interaction rows registered and one committed step.
class InteractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Interaction_RegisterFunctions();
    IO_StartStep();  // the first commit only takes the current state
  }
  void TearDown() override {
    Code_Function_Free();
    Runtime_ResetForTests();
  }
  // Lists the registered names in table order.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) names.push_back(g_BuiltinFunctions[i].name);
    return names;
  }
};

// The older runtime registers 61 rows and a fixed caption; with newer_runtime set the same call
// registers 87, inserting keyboard_virtual_show at 56 and so moving keyboard_clear from 56 to 60.
TEST_F(InteractionTest, RegistrationOrderInBothRuntimes) {
  const std::vector<std::string> older = Names();
  ASSERT_EQ(older.size(), 61u);
  EXPECT_EQ(older[0], "splash_set_caption");
  EXPECT_EQ(older[19], "show_message");
  EXPECT_EQ(older[20], "show_question");
  EXPECT_EQ(older[23], "show_error");
  EXPECT_EQ(older[26], "highscore_clear");
  EXPECT_EQ(older[30], "draw_highscore");
  EXPECT_EQ(g_BuiltinFunctions[30].argument_count, 4);
  EXPECT_EQ(older[31], "get_integer");
  EXPECT_EQ(older[35], "get_login_async");
  EXPECT_EQ(older[39], "get_save_filename_ext");
  EXPECT_EQ(g_BuiltinFunctions[39].argument_count, 4);
  EXPECT_EQ(older[40], "keyboard_get_numlock");
  EXPECT_EQ(older[47], "keyboard_check");
  EXPECT_EQ(older[48], "keyboard_check_pressed");
  EXPECT_EQ(older[55], "mouse_wheel_down");
  EXPECT_EQ(older[56], "keyboard_clear");
  EXPECT_EQ(older.back(), "browser_input_capture");
  EXPECT_STREQ(Window_GetCaption(), "Made with Brisklume: Tessor");

  // The table is freed first so the second registration starts again from index 0.
  Code_Function_Free();
  g_GameHeaderFlags.newer_runtime = true;
  // The display name is a local array, so the header pointer is reset right after registering; in
  // the newer runtime the caption takes this name.
  char name[] = "Hex Bees";
  g_GameHeader.display_name = name;
  Interaction_RegisterFunctions();
  g_GameHeader.display_name = nullptr;
  const std::vector<std::string> newer = Names();
  ASSERT_EQ(newer.size(), 87u);
  EXPECT_EQ(newer[56], "keyboard_virtual_show");
  EXPECT_EQ(g_BuiltinFunctions[56].argument_count, 4);
  EXPECT_EQ(newer[60], "keyboard_clear");
  // The gesture settings close the group: eleven setters, eleven getters.
  EXPECT_EQ(newer[65], "gesture_drag_time");
  EXPECT_EQ(g_BuiltinFunctions[65].argument_count, 1);
  EXPECT_EQ(newer[75], "gesture_tap_count");
  EXPECT_EQ(newer[76], "gesture_get_drag_time");
  EXPECT_EQ(g_BuiltinFunctions[76].argument_count, 0);
  EXPECT_EQ(newer.back(), "gesture_get_tap_count");
  EXPECT_STREQ(Window_GetCaption(), "Hex Bees");
}

TEST_F(InteractionTest, KeyboardChecks) {
  // With nothing held, code 0 reads held and pressed and code 1 does not; once keys are down the
  // two swap.
  EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 1.0);
  EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 0.0);
  EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(0)}), 1.0);
  // Keys pressed between steps are seen only after IO_StartStep commits them.
  IO_OnKeyDown(16, false);
  IO_OnKeyDown(17, false);
  IO_OnKeyDown(82, false);
  IO_OnKeyDown(27, false);
  IO_StartStep();
  for (double key : {16.0, 17.0, 82.0}) EXPECT_EQ(CallReal("keyboard_check", {Real(key)}), 1.0);
  EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(27)}), 1.0);
  EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 0.0);
  EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 1.0);
  // Codes outside 0 to 255 read 0.
  for (double bad : {256.0, -1.0}) EXPECT_EQ(CallReal("keyboard_check", {Real(bad)}), 0.0);
  EXPECT_EQ(CallReal("keyboard_check_released", {Real(1)}), 0.0);

  // With 65 mapped to 66, holding 65 reads as 66; keyboard_unset_map restores the identity map.
  CallRow("keyboard_set_map", {Real(65), Real(66)});
  EXPECT_EQ(CallReal("keyboard_get_map", {Real(65)}), 66.0);
  IO_OnKeyDown(65, false);
  IO_StartStep();
  EXPECT_EQ(CallReal("keyboard_check", {Real(66)}), 1.0);
  CallRow("keyboard_unset_map");
  EXPECT_EQ(CallReal("keyboard_get_map", {Real(65)}), 65.0);

  // Clearing pumps first: what the system queued cannot come back.
  static int pumped = 0;
  g_MessagePump = [] { ++pumped; };
  CallRow("keyboard_clear", {Real(27)});
  // Clearing a key drops its pressed state at once.
  EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(27)}), 0.0);
  CallRow("io_clear");
  EXPECT_EQ(pumped, 2);
  g_MessagePump = nullptr;
  // After io_clear the next step no longer reports code 1 held.
  IO_StartStep();
  EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 0.0);
}

TEST_F(InteractionTest, MouseChecks) {
  // After the first step, button 0 reads pressed while -1 reads not held.
  EXPECT_EQ(CallReal("mouse_check_button_pressed", {Real(0)}), 1.0);
  EXPECT_EQ(CallReal("mouse_check_button", {Real(-1)}), 0.0);
  IO_OnMouseButtonDown(2, 0, 0);
  IO_OnWheelDown();
  IO_StartStep();
  // With button 2 held, -1 reads 1 and 0 reads 0; 4 reads 0, and button 0 reads released.
  const struct {
    const char* name;
    double button, expected;
  } rows[] = {
      {"mouse_check_button", 2, 1},          {"mouse_check_button", 1, 0},
      {"mouse_check_button", -1, 1},         {"mouse_check_button", 0, 0},
      {"mouse_check_button", 4, 0},          {"mouse_check_button_pressed", 2, 1},
      {"mouse_check_button_released", 2, 0}, {"mouse_check_button_released", 0, 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CallReal(row.name, {Real(row.button)}), row.expected) << row.name << row.button;
  }
  EXPECT_EQ(CallReal("mouse_wheel_down"), 1.0);
  EXPECT_EQ(CallReal("mouse_wheel_up"), 0.0);
  // Clearing button 0 leaves button 2 held; clearing -1 clears it.
  CallRow("mouse_clear", {Real(0)});
  EXPECT_EQ(CallReal("mouse_check_button", {Real(2)}), 1.0);
  CallRow("mouse_clear", {Real(-1)});
  EXPECT_EQ(CallReal("mouse_check_button", {Real(2)}), 0.0);
}

TEST_F(InteractionTest, Variables) {
  // 300 is stored as 0, 64.5 rounds to 64, and the next step resets the key to 0.
  RValue value = Real(300);
  Variable_SetKeyboardKey(nullptr, 0, &value);
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  value = Real(64.5);  // ties to even
  Variable_SetKeyboardKey(nullptr, 0, &value);
  EXPECT_EQ(IO_GetKeyboardKey(), 64);
  IO_StartStep();
  EXPECT_EQ(IO_GetKeyboardKey(), 0);

  const struct {
    const char* text;
    int32_t stored;
  } chars[] = {{"A", 65}, {"", 0}, {"\xC3\xA9", -61}};
  for (const auto& row : chars) {
    RValue text = String(row.text);
    Variable_SetKeyboardLastChar(nullptr, 0, &text);
    RValue_Free(&text);
    EXPECT_EQ(IO_GetKeyboardLastChar(), row.stored) << row.text;
  }
  RValue out = Real(0);
  value = Real(66);
  // A real is ignored, so the previous character stays.
  Variable_SetKeyboardLastChar(nullptr, 0, &value);  // not a string: ignored
  EXPECT_EQ(IO_GetKeyboardLastChar(), -61);
  IO_SetKeyboardLastChar('Q');
  // The getter returns the stored character as a one-character string.
  Variable_GetKeyboardLastChar(nullptr, 0, &out);
  EXPECT_EQ(TextOf(out), "Q");
  RValue_Free(&out);

  RValue text = String("hi");
  Variable_SetKeyboardString(nullptr, 0, &text);
  RValue_Free(&text);
  Variable_GetKeyboardString(nullptr, 0, &out);
  EXPECT_EQ(TextOf(out), "hi");
  RValue_Free(&out);
  value = Real(5);
  // Setting keyboard_string to a real makes it read as an empty string.
  Variable_SetKeyboardString(nullptr, 0, &value);
  Variable_GetKeyboardString(nullptr, 0, &out);
  EXPECT_EQ(TextOf(out), "");
  RValue_Free(&out);

  value = Real(3);
  // mouse_button keeps the 3 it is given, but mouse_lastbutton reads 0 after being set to 4.
  Variable_SetMouseButton(nullptr, 0, &value);
  Variable_GetMouseButton(nullptr, 0, &out);
  EXPECT_EQ(out.real, 3.0);
  value = Real(4);
  Variable_SetMouseLastButton(nullptr, 0, &value);
  Variable_GetMouseLastButton(nullptr, 0, &out);
  EXPECT_EQ(out.real, 0.0);
}

TEST_F(InteractionTest, MessageRowsClearInputAndShowErrorReports) {
  IO_OnKeyDown(65, false);
  IO_StartStep();
  ::testing::internal::CaptureStdout();
  // show_message clears input, so key 65 no longer reads held; show_info and load_info print a
  // notice and load_info returns 0.
  CallRow("show_message", {Real(0.5)});
  CallRow("show_info");
  EXPECT_EQ(CallReal("load_info", {String("x")}), 0.0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("show_info(str) not supported"), std::string::npos);
  EXPECT_NE(out.find("load_info(str) not supported"), std::string::npos);
  EXPECT_EQ(CallReal("keyboard_check", {Real(65)}), 0.0);

  // Under the scope, show_error's report is kept as pending.
  ErrorSuppressScope suppressed;
  CallRow("show_error", {String("custom %s text"), Real(1)});
  EXPECT_TRUE(suppressed.Pending());
}

// The show rows store their screen flags, show nothing (the hooks succeed,
// so no error) and clear input.
TEST_F(InteractionTest, ShowRowsStoreTheirFlagsAndClearInput) {
  struct Case {
    const char* name;
    std::initializer_list<RValue> args;
    bool full;
  };
  // Each show row stores fullscreen and main_window as opposites; show_text also stores its colour
  // argument.
  const Case cases[] = {
      {"show_image", {String("a.png"), Real(1), Real(0)}, true},
      {"show_video", {String("a.ogv"), Real(0), Real(0)}, false},
      {"show_text", {String("a.rtf"), Real(1), Real(0xFF00), Real(0)}, true},
  };
  ErrorSuppressScope suppressed;
  for (const Case& c : cases) {
    IO_OnKeyDown(65, false);
    IO_StartStep();
    RValue result = CallRow(c.name, c.args);
    RValue_Free(&result);
    EXPECT_EQ(g_SplashSettings.fullscreen, c.full) << c.name;
    EXPECT_EQ(g_SplashSettings.main_window, !c.full) << c.name;
    EXPECT_EQ(CallReal("keyboard_check", {Real(65)}), 0.0) << c.name;
  }
  EXPECT_EQ(g_SplashSettings.colour, 0xFF00);
  // The splash rows with a missing file raise no error, as Pending stays false.
  for (const char* name : {"splash_show_image", "splash_show_video", "splash_show_text"}) {
    RValue result = CallRow(name, {String("missing"), Real(0)});
    RValue_Free(&result);
  }
  EXPECT_FALSE(suppressed.Pending());
}

}  // namespace
