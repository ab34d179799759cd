// The device-mouse rows: both names of each, their counts, and their
// answers for a device with no button down.
#include "runner/services/builtins_device_mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Registers only the device-mouse rows. TearDown frees the builtin table so the next test
// registers afresh.
class DeviceMouseTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform_RegisterDeviceMouseFunctions(); }
  void TearDown() override {
    Code_Function_Free();
    Runtime_ResetForTests();
  }
};

// Calls a row by name, reads its result as a real and frees the result.
double Answer(const char* name, std::initializer_list<RValue> values) {
  RValue r = CallRow(name, values);
  const double v = RValue_ToReal(&r);
  RValue_Free(&r);
  return v;
}

TEST_F(DeviceMouseTest, BothNamesAnswerAlike) {
  struct Case {
    const char* name;
    const char* older;
    int32_t count;
  };
  // count is the registered argument count: the button rows take a device and a button, and the
  // position rows take a device.
  const Case cases[] = {
      {"device_mouse_check_button", "Vael_MouseCheckButton", 2},
      {"device_mouse_check_button_pressed", "Vael_MouseCheckButtonPressed", 2},
      {"device_mouse_check_button_released", "Vael_MouseCheckButtonReleased", 2},
      {"device_mouse_x", "Vael_MouseX", 1},
      {"device_mouse_y", "Vael_MouseY", 1},
  };
  for (const Case& c : cases) {
    const int32_t row = RowOf(c.name);
    const int32_t older = RowOf(c.older);
    ASSERT_GE(row, 0);
    ASSERT_GE(older, 0);
    EXPECT_EQ(g_BuiltinFunctions[row].argument_count, c.count) << c.name;
    // The older name maps to the very same function, so the two names cannot answer differently.
    EXPECT_EQ(g_BuiltinFunctions[row].function, g_BuiltinFunctions[older].function) << c.name;
    if (c.count == 2) {
      // Device 0, button 1 (left): nothing is down.
      EXPECT_EQ(Answer(c.name, {Real(0), Real(1)}), 0) << c.name;
      // Device 12 gets 0 too, rather than an error.
      EXPECT_EQ(Answer(c.name, {Real(12), Real(1)}), 0) << c.name;
    } else {
      EXPECT_EQ(Answer(c.name, {Real(12)}), 0) << c.name;
    }
  }
}

}  // namespace
