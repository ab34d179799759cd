// Microsecond clock and precise sleep over the platform's monotonic clock.
#include "runner/base/timing.h"

#include <algorithm>
#include <atomic>

#include "platform/os/clock.h"
#include "runner/base/message_pump.h"
#include "runner/base/thread.h"

static int64_t g_start_reference = 0;
// Changed by script builtins on the main thread while the collector thread
// may be sleeping.
static std::atomic<int32_t> g_sleep_margin{10};

static constexpr int64_t kMaxSleepMicros = 3000000;

int64_t Timing_Init() {
  g_start_reference = PlatClock_Micros();
  return g_start_reference;
}

int64_t Timing_Time() { return PlatClock_Micros() - g_start_reference; }

int64_t Timing_StartReference() { return g_start_reference; }

TimingSleepPlan Timing_PlanSleep(int64_t micros, int32_t margin_millis) {
  TimingSleepPlan plan;
  plan.total_micros = std::min(micros, kMaxSleepMicros);
  // A negative margin (scripts may store one) would put more than the whole
  // wait on the timer; it counts as no margin.
  int64_t margin_micros = std::max<int64_t>(margin_millis, 0) * 1000;
  plan.timer_millis = std::max<int64_t>((plan.total_micros - margin_micros) / 1000, 0);
  return plan;
}

static void SleepUntil(int64_t time) { PlatClock_SleepUntilMicros(g_start_reference + time); }

void Timing_SleepPrecise(int64_t micros) {
  if (micros < 1) return;
  const int64_t start = Timing_Time();
  const TimingSleepPlan plan =
      Timing_PlanSleep(micros, g_sleep_margin.load(std::memory_order_relaxed));
  // Input that arrived during most of the wait is taken in before its end.
  const MessagePumpHook pump = Thread_IsMainThread() ? g_MessagePump : nullptr;
  if (pump != nullptr) {
    SleepUntil(start + plan.timer_millis * 1000);
    pump();
  }
  SleepUntil(start + plan.total_micros);
}

void Timing_Sleep(int64_t micros) { Timing_SleepPrecise(micros); }

void Timing_SetSleepMargin(int32_t millis) {
  g_sleep_margin.store(millis, std::memory_order_relaxed);
}

int32_t Timing_GetSleepMargin() { return g_sleep_margin.load(std::memory_order_relaxed); }
