// The builtins of other platforms through the registration table: every
// stub name with its answer and console line, the phone tiles' argument
// messages, the Windows 8, UWP and push rows.
#include "runner/services/builtins_other_platforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Tests the builtins registered for other platforms, together with the Windows 8 and push rows, by
// calling rows of the builtin table through VM_CallBuiltin. SetUp registers the three groups, and
// TearDown frees the function table and resets the runtime. Call runs one row and reports the
// message it raised, the line it printed on the debug console, and its result if that result is a
// number. The main test finds the stub rows by prefix and expects 342 of them. Each stub must
// answer -1 silently; a table of cases then checks the rows that print a line or validate their
// arguments.
class OtherPlatformsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform_RegisterOtherPlatformFunctions();
    InitWin8Functions();
    InitPushFunctions();
  }
  void TearDown() override {
    Code_Function_Free();
    Runtime_ResetForTests();
  }

  // The result stays at -99 when the row does not leave a number, and set records whether it did.
  struct Outcome {
    std::string error;
    std::string line;
    double result = -99;
    bool set = false;
  };

  // Call takes its arguments by value and frees them after the call, so callers must pass copies
  // of any values they want to keep.
  static Outcome Call(const char* name, std::vector<RValue> args) {
    Outcome out;
    RecordingConsole debug(DebugOutputConsole);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result{};
    // The result starts out undefined, so a row that sets nothing leaves set false and result at
    // -99.
    RValue_SetUndefined(&result);
    // The error is empty unless the row raised a message.
    out.error = RaisedMessage([&] {
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), RowOf(name), pointers.data());
    });
    out.set = RValue_Kind(&result) == KIND_NUMBER;
    if (out.set) out.result = result.real;
    RValue_Free(&result);
    for (RValue& v : args) RValue_Free(&v);
    out.line = debug.text;
    return out;
  }
};

// These are names the registration must include. The push_ names do not match the prefix scan
// below, so the loop appends them to the rows that are called.
constexpr const char* kStubNames[] = {
    "ps4_share_screenshot_enable", "ps4_gamepad_reset_color", "ps4_gamepad_reset_colour",
    "xboxone_get_user_count", "xboxone_read_player_leaderboard", "xboxlive_get_user_count",
    "xboxlive_set_service_configuration_id", "uwp_was_terminated", "uwp_check_privilege",
    "psn_get_leaderboard_score_range", "psn_show_error_dialog", "matchmaking_reset_create_params",
    "matchmaking_join_invite", "video_open", "video_set_volume", "switch_get_operation_mode",
    "switch_controller_get_default joycon_assignment", "switch_mask_profanity",
    "push_get_first_local_notification", "push_get_next_local_notification",
    "push_cancel_local_notification", "push_get_application_badge_number",
    "push_set_application_badge_number"};

TEST_F(OtherPlatformsTest, EveryStubNameAnswersWithItsLine) {
  std::vector<std::string> stubs;
  // A row counts as a stub if it has one of the console prefixes, or is a uwp_ row that is not a
  // tile, appbar or touchscreen row, since those print a line instead.
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    const std::string name = g_BuiltinFunctions[i].name;
    bool stub = false;
    for (const char* prefix : {"ps4_", "xboxone_", "xboxlive_", "psn_", "matchmaking_", "video_",
                               "switch_"}) {
      stub = stub || name.rfind(prefix, 0) == 0;
    }
    stub = stub || (name.rfind("uwp_", 0) == 0 && name.find("tile") == std::string::npos &&
                    name.find("appbar") == std::string::npos &&
                    name != "uwp_device_touchscreen_available");
    if (stub) stubs.push_back(name);
  }
  EXPECT_EQ(stubs.size(), 342u);
  for (const char* name : kStubNames) {
    const bool push = std::string(name).rfind("push_", 0) == 0;
    EXPECT_TRUE(push || std::find(stubs.begin(), stubs.end(), name) != stubs.end()) << name;
    if (push) stubs.push_back(name);
  }
  for (const std::string& name : stubs) {
    // Every stub gets a real and a string, which shows that none of them checks its argument
    // kinds. Each must return -1, print nothing and raise nothing.
    const Outcome out = Call(name.c_str(), {Real(1), String("any")});
    EXPECT_EQ(out.result, -1) << name;
    EXPECT_EQ(out.line, "") << name;
    EXPECT_EQ(out.error, "") << name;
  }
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double result;
    const char* line;
    const char* error;
  };
  // This line is shared by the winphone rows that accept their arguments.
  const std::string phone = "Windows Phone functionality not supported on this platform\n";
  // Wrong argument kinds print an "incorrect arguments" line. Ten arguments to
  // winphone_tile_cycle_images also raise "Illegal argument count". An expected result of -99
  // means the row leaves no number.
  Case cases[] = {
      {"win8_share_text", {String("a"), String("b"), String("c")}, 0,
       "Windows8 functionality not supported\n", ""},
      {"win8_livetile_notification_end", {}, 0, "Windows8 functionality not supported\n", ""},
      {"uwp_appbar_enable", {Real(1)}, 0, "Windows UWP functionality not supported\n", ""},
      {"uwp_device_touchscreen_available", {}, 0, "Windows UWP functionality not supported\n", ""},
      {"push_local_notification", {Real(0), Real(0), String("t"), String("m")}, 0,
       "Push notification functionality not supported on this platform\n", ""},
      {"winphone_tile_title", {String("t")}, 0, phone.c_str(), ""},
      {"winphone_tile_title", {Real(1)}, 0, "incorrect arguments to winphone_tile_title( title )\n",
       ""},
      {"winphone_tile_back_content_wide", {Real(1)}, 0,
       "incorrect arguments to winphone_tile_back_content_wide( content )\n", ""},
      {"winphone_tile_small_background_image", {Real(1)}, 0,
       "incorrect arguments to winphone_tile_small_background_image( filename )\n", ""},
      {"winphone_tile_cycle_images", {String("a"), String("b")}, 0, phone.c_str(), ""},
      {"winphone_tile_cycle_images", std::vector<RValue>(10, Real(0)), 0,
       "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
       "filename9 )\n",
       "Illegal argument count"},
      {"winphone_tile_wide_content", {String("a"), String("b")}, 0, phone.c_str(), ""},
      {"winphone_tile_count", {Real(1)}, -99, phone.c_str(), ""},
      {"winphone_tile_background_color", {Real(1)}, -99, phone.c_str(), ""},
  };
  // The case's values are copied because Call frees what it receives. The originals are freed at
  // the end of each pass.
  for (Case& c : cases) {
    std::vector<RValue> args;
    for (RValue& v : c.args) {
      RValue copy{};
      RValue_Copy(&copy, &v);
      args.push_back(copy);
    }
    const Outcome out = Call(c.name, std::move(args));
    EXPECT_EQ(out.line, c.line) << c.name;
    EXPECT_EQ(out.error, c.error) << c.name;
    // The result is only compared when nothing was raised.
    if (c.error[0] == '\0') {
      EXPECT_EQ(out.result, c.result) << c.name;
    }
    for (RValue& v : c.args) RValue_Free(&v);
  }
}

}  // namespace
