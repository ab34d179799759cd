/*
 * Tests of the miscellaneous builtin functions: the order of their entries in the function table,
 * and the game speed pair. The fixture empties the table, registers the miscellaneous functions,
 * and afterwards frees them and resets the frame timer. SetSpeed calls game_set_speed through its
 * row and discards its result.
 */
#include "runner/script/builtins_misc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/misc_rows.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;

class MiscBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Function_Misc_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
    CollectedTest::TearDown();
  }
  static void SetSpeed(double value, double type) {
    RValue r = CallRow("game_set_speed", {Real(value), Real(type)});
    RValue_Free(&r);
  }
};

// Without the instance world installed, the core's rows keep the order of
// the whole list.
TEST_F(MiscBuiltinsTest, EntersTheCoreRowsInTheirOrder) {
  // Walks the expected list, skipping rows that live elsewhere, and requires the core rows to
  // match the table one to one from row 0 to its end.
  int32_t row = 0;
  for (const test_support::MiscRow& expected : test_support::kMiscRows) {
    if (expected.home != test_support::MiscRowHome::kCore) continue;
    ASSERT_LT(row, g_BuiltinFunctionCount);
    EXPECT_STREQ(g_BuiltinFunctions[row].name, expected.name) << row;
    EXPECT_EQ(g_BuiltinFunctions[row].argument_count, expected.argument_count) << expected.name;
    ++row;
  }
  EXPECT_EQ(row, g_BuiltinFunctionCount);
}

TEST_F(MiscBuiltinsTest, GameSpeedTable) {
  struct Case {
    double value, type;
    double fps, us;  // game_get_speed(0) and (1) afterwards
  };
  // Type 0 sets frames per second and type 1 microseconds per frame; either is read back both
  // ways. 25 fps gives 40000 µs.
  const Case cases[] = {
      {60, 0, 60, 1000000.0 / 60},
      {16666, 1, 1000000.0 / 16666, 16666},
      {30, 2, 1000000.0 / 16666, 16666},  // any other type changes nothing
      {0, 7, 0, 0},                       // 0 clears the rate whatever the type
      {25, 0, 25, 40000},
  };
  for (const Case& c : cases) {
    SetSpeed(c.value, c.type);
    EXPECT_DOUBLE_EQ(CallReal("game_get_speed", {Real(0)}), c.fps) << c.value << "," << c.type;
    EXPECT_DOUBLE_EQ(CallReal("game_get_speed", {Real(1)}), c.us) << c.value << "," << c.type;
  }
  // Checks that 16666 µs per frame comes to about 60.0024 fps.
  EXPECT_NEAR(1000000.0 / 16666, 60.0024, 1e-4);
}

TEST_F(MiscBuiltinsTest, GameTimeCannotRunBackwards) {
  SetSpeed(60, 0);
  // A negative speed is refused with this message and leaves 60 in place.
  EXPECT_EQ(test_support::RaisedMessage([&] { SetSpeed(-1, 0); }),
            "game_set_speed() - game time can't run backwards");
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 60);
}

}  // namespace
