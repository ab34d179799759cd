// The frame timer.
#include "runner/base/frame_timer.h"

#include <algorithm>
#include <cstdint>

#include "runner/base/timing.h"

FrameTimer g_FrameTimer;

namespace {

int64_t (*g_clock)() = Timing_Time;

void Restart(FrameTimer* timer) {
  timer->accumulated = 0;
  timer->stamp = timer->rate.load(std::memory_order_relaxed) > 0.0 ? g_clock() : 0;
  timer->last_delta.store(0, std::memory_order_relaxed);
  timer->paused = false;
}

// A rate so low that its frame passes the end of the clock (or its
// conversion to whole microseconds has no result) stops the clock at its
// end instead of wrapping it.
int64_t AddSaturated(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

int64_t FrameLength(double rate) {
  const double frame = 1000000.0 / rate;
  return frame < 9223372036854775808.0 ? int64_t(frame) : INT64_MAX;
}

}  // namespace

void FrameTimer_SetFPS(FrameTimer* timer, double rate) {
  timer->rate.store(rate, std::memory_order_relaxed);
  Restart(timer);
}

void FrameTimer_Reset(FrameTimer* timer) { Restart(timer); }

int64_t FrameTimer_Tick(FrameTimer* timer) {
  const double rate = timer->rate.load(std::memory_order_relaxed);
  const int64_t next = rate > 0.0 ? AddSaturated(timer->stamp, FrameLength(rate)) : g_clock();
  const int64_t delta = next - timer->stamp;
  timer->last_delta.store(delta, std::memory_order_relaxed);
  timer->stamp = next;
  if (!timer->paused) timer->accumulated = AddSaturated(timer->accumulated, delta);
  return delta;
}

double FrameTimer_GetFPS(const FrameTimer* timer) {
  const double rate = timer->rate.load(std::memory_order_relaxed);
  if (rate > 0.0) return rate;
  const int64_t delta = timer->last_delta.load(std::memory_order_relaxed);
  return delta >= 1 ? 1000000.0 / double(delta) : 30.0;
}

int32_t FrameTimer_GetWholeFPS(const FrameTimer* timer) {
  return int32_t(std::min(FrameTimer_GetFPS(timer), 1000000.0));
}

void FrameTimer_SetClock(int64_t (*clock)()) { g_clock = clock != nullptr ? clock : Timing_Time; }
