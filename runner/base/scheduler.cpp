/*
 * Keeps the timer period the game asked for and, while one is set, lowers the precise sleep's
 * margin to at most that period. The margin it replaced is saved and put back when the period is
 * removed or replaced.
 */
#include "runner/base/scheduler.h"

#include <algorithm>

#include "runner/base/console.h"
#include "runner/base/timing.h"

namespace {

// What the scheduler's timer offers on this platform, in milliseconds.
constexpr int32_t kTimerMinimumPeriod = 1;
constexpr int32_t kTimerMaximumPeriod = 1000000;

int32_t g_scheduler_period = -1;
int32_t g_saved_sleep_margin = 0;

}  // namespace

void SetSchedulerResolution(int32_t period) {
  // Any earlier period is undone first, so the saved margin stays the one from before any period.
  // Setting 1 twice therefore still restores the original margin.
  if (g_scheduler_period >= 1) {
    DebugOutputConsole->Output("Unsetting previous scheduler resolution of %d\n",
                               g_scheduler_period);
    g_scheduler_period = -1;
    Timing_SetSleepMargin(g_saved_sleep_margin);
  }
  if (period < 1) return;
  // A request of 5000000 is kept as 1000000.
  g_scheduler_period = std::clamp(period, kTimerMinimumPeriod, kTimerMaximumPeriod);
  DebugOutputConsole->Output("Setting scheduler resolution to %d\n", g_scheduler_period);
  g_saved_sleep_margin = Timing_GetSleepMargin();
  // A margin of 2 with a period of 1 becomes 1; a margin below the period is kept.
  Timing_SetSleepMargin(std::min(g_saved_sleep_margin, g_scheduler_period));
}

int32_t GetSchedulerResolution() { return g_scheduler_period; }
