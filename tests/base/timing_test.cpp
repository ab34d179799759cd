#include "runner/base/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "runner/base/message_pump.h"
#include "runner/base/thread.h"

namespace {

int g_pump_calls = 0;
void CountPump() { ++g_pump_calls; }

// Runs one precise sleep on a fresh thread, marked as the main thread or
// not, and returns how many times the pump ran.
int PumpCallsDuringSleep(bool as_main_thread, int64_t micros) {
  g_pump_calls = 0;
  g_MessagePump = CountPump;
  std::thread sleeper([&] {
    if (as_main_thread) Thread_SetMainThread();
    int64_t start = Timing_Time();
    Timing_SleepPrecise(micros);
    EXPECT_GE(Timing_Time() - start, micros);
  });
  sleeper.join();
  g_MessagePump = nullptr;
  return g_pump_calls;
}

}  // namespace

TEST(Timing, TimeRunsFromStartReference) {
  int64_t reference = Timing_Init();
  EXPECT_EQ(Timing_StartReference(), reference);
  int64_t a = Timing_Time();
  int64_t b = Timing_Time();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
}

TEST(Timing, PlanPutsThePumpTheMarginBeforeTheEndAndCapsAtThreeSeconds) {
  struct Case {
    int64_t micros;
    int32_t margin;
    int64_t total;
    int64_t timer_millis;
  };
  const Case cases[] = {
      {15000, 10, 15000, 5},
      {9999, 10, 9999, 0},
      {15999, 10, 15999, 5},
      {4000000, 10, 3000000, 2990},
      {3000001, 0, 3000000, 3000},
      {15000, -5, 15000, 15},  // a negative margin never oversleeps the timer
  };
  for (const Case& k : cases) {
    TimingSleepPlan plan = Timing_PlanSleep(k.micros, k.margin);
    EXPECT_EQ(plan.total_micros, k.total) << k.micros << " / " << k.margin;
    EXPECT_EQ(plan.timer_millis, k.timer_millis) << k.micros << " / " << k.margin;
  }
}

TEST(Timing, SleepMarginDefaultsToTen) {
  EXPECT_EQ(Timing_GetSleepMargin(), 10);
  Timing_SetSleepMargin(3);
  EXPECT_EQ(Timing_GetSleepMargin(), 3);
  Timing_SetSleepMargin(10);
}

TEST(Timing, SleepPreciseWaitsAndPumpsOnceOnlyOnMainThread) {
  EXPECT_EQ(PumpCallsDuringSleep(true, 15000), 1);
  EXPECT_EQ(PumpCallsDuringSleep(true, 4000), 1);  // all of it within the margin
  EXPECT_EQ(PumpCallsDuringSleep(false, 15000), 0);
}

// The wait is slept, not spun: the sleeping thread uses next to none of
// its processor, on the main thread (margin and pump) as elsewhere.
// A spin over the sleep's last margin would cost about 10 ms of processor
// time every time; a busy machine can add a stray millisecond or page fault
// to one sleep, so the least of three sleeps is what is judged.
TEST(Timing, SleepPreciseLeavesTheProcessorFree) {
  for (bool as_main_thread : {true, false}) {
    double least = 1.0;
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
      double cpu = 0;
      std::thread sleeper([&] {
        if (as_main_thread) Thread_SetMainThread();
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        Timing_SleepPrecise(60000);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        cpu = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
      });
      sleeper.join();
      least = std::min(least, cpu);
    }
    EXPECT_LT(least, 0.006) << (as_main_thread ? "main thread" : "other thread");
  }
}

TEST(Timing, SleepBelowOneMicrosecondReturnsAtOnce) {
  EXPECT_EQ(PumpCallsDuringSleep(true, 0), 0);
  EXPECT_EQ(PumpCallsDuringSleep(true, -5), 0);
}
