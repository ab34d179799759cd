#include "runner/core/script/builtins_misc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "runner/base/frame_timer.h"
#include "runner/core/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;

class MiscBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    GameSpeed_RegisterFunctions();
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

TEST_F(MiscBuiltinsTest, GameSpeedTable) {
  struct Case {
    double value, type;
    double fps, us;  // game_get_speed(0) and (1) afterwards
  };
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
  EXPECT_NEAR(1000000.0 / 16666, 60.0024, 1e-4);
}

TEST_F(MiscBuiltinsTest, GameTimeCannotRunBackwards) {
  SetSpeed(60, 0);
  EXPECT_EQ(test_support::RaisedMessage([&] { SetSpeed(-1, 0); }),
            "game_set_speed() - game time can't run backwards");
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 60);
}

// Rates so low that a frame, or a few, pass the end of the timer's clock:
// the clock stops at its end, the time never wraps back, and the rate set
// is the rate read.
TEST_F(MiscBuiltinsTest, TinyRatesStopTheClockAtItsEnd) {
  const struct {
    double value, type, fps;
  } cases[] = {
      {1e-300, 0, 1e-300},
      {1e300, 1, 1e-294},                // a frame of 1e300 µs
      {1e-15, 0, 1e-15},                 // 1e21 µs: beyond a 64-bit count
      {1e6 / 4.0e18, 0, 1e6 / 4.0e18},   // 4e18 µs: fits twice, not three times
  };
  for (const auto& c : cases) {
    SetSpeed(c.value, c.type);
    EXPECT_DOUBLE_EQ(CallReal("game_get_speed", {Real(0)}), c.fps) << c.value;
    const int64_t start = g_FrameTimer.stamp;
    int64_t total = 0;
    for (int32_t tick = 0; tick < 3; ++tick) {
      const int64_t delta = FrameTimer_Tick(&g_FrameTimer);
      EXPECT_GE(delta, 0) << c.value;
      total += delta;
    }
    EXPECT_EQ(g_FrameTimer.stamp, INT64_MAX) << c.value;
    EXPECT_EQ(total, INT64_MAX - start) << c.value;
    EXPECT_EQ(g_FrameTimer.accumulated, INT64_MAX - start) << c.value;
  }
}

}  // namespace
