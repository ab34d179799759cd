#include "runner/base/frame_timer.h"

#include <gtest/gtest.h>

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }

class FrameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 5000000;
    FrameTimer_SetClock(FakeNow);
  }
  void TearDown() override {
    FrameTimer_SetClock(nullptr);
    FrameTimer_SetFPS(&timer, 0.0);
  }
  FrameTimer timer;
};

}  // namespace

// With a rate the timer advances one frame's whole microseconds a tick,
// whatever the real clock did.
TEST_F(FrameTimerTest, ARateAdvancesFixedFrames) {
  const struct {
    double rate;
    int64_t delta;
  } cases[] = {{60.0, 16666}, {30.0, 33333}, {144.0, 6944}, {0.5, 2000000}};
  for (const auto& c : cases) {
    FrameTimer_SetFPS(&timer, c.rate);
    EXPECT_EQ(timer.stamp, g_now);
    g_now += 123456789;
    EXPECT_EQ(FrameTimer_Tick(&timer), c.delta) << c.rate;
    EXPECT_EQ(FrameTimer_Tick(&timer), c.delta) << c.rate;
    EXPECT_EQ(timer.accumulated, 2 * c.delta);
    EXPECT_EQ(FrameTimer_GetFPS(&timer), c.rate);
  }
}

// Without a rate it follows the clock; its speed is what the last tick
// measured, 30 before any tick.
TEST_F(FrameTimerTest, WithoutARateItMeasuresRealTime) {
  FrameTimer_SetFPS(&timer, 0.0);
  EXPECT_EQ(timer.stamp, 0);
  EXPECT_EQ(FrameTimer_GetFPS(&timer), 30.0);
  FrameTimer_Tick(&timer);
  g_now += 40000;
  EXPECT_EQ(FrameTimer_Tick(&timer), 40000);
  EXPECT_EQ(FrameTimer_GetFPS(&timer), 25.0);
  // A tick that took no time measures no speed.
  FrameTimer_Tick(&timer);
  EXPECT_EQ(FrameTimer_GetFPS(&timer), 30.0);
}

TEST_F(FrameTimerTest, PausedTicksAccumulateNothing) {
  FrameTimer_SetFPS(&timer, 50.0);
  timer.paused = true;
  EXPECT_EQ(FrameTimer_Tick(&timer), 20000);
  EXPECT_EQ(timer.accumulated, 0);
  FrameTimer_Reset(&timer);
  EXPECT_FALSE(timer.paused);
  EXPECT_EQ(timer.rate.load(), 50.0);
  EXPECT_EQ(FrameTimer_Tick(&timer), 20000);
  EXPECT_EQ(timer.accumulated, 20000);
}

// Whole frames a second for the stages that count them: truncated, and no
// more than a frame a microsecond however high the rate.
TEST_F(FrameTimerTest, WholeSpeedsStopAtAFrameAMicrosecond) {
  const struct {
    double rate;
    int32_t whole;
  } cases[] = {{59.9, 59}, {1e6, 1000000}, {1e306, 1000000}, {0.5, 0}};
  for (const auto& c : cases) {
    FrameTimer_SetFPS(&timer, c.rate);
    EXPECT_EQ(FrameTimer_GetWholeFPS(&timer), c.whole) << c.rate;
  }
  FrameTimer_SetFPS(&timer, 0.0);
  EXPECT_EQ(FrameTimer_GetWholeFPS(&timer), 30);
}
