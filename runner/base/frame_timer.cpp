// The frame timer.
#include "runner/base/frame_timer.h"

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

}  // namespace

void FrameTimer_SetFPS(FrameTimer* timer, double rate) {
  timer->rate.store(rate, std::memory_order_relaxed);
  Restart(timer);
}

void FrameTimer_Reset(FrameTimer* timer) { Restart(timer); }

int64_t FrameTimer_Tick(FrameTimer* timer) {
  const double rate = timer->rate.load(std::memory_order_relaxed);
  const int64_t next = rate > 0.0 ? timer->stamp + int64_t(1000000.0 / rate) : g_clock();
  const int64_t delta = next - timer->stamp;
  timer->last_delta.store(delta, std::memory_order_relaxed);
  timer->stamp = next;
  if (!timer->paused) timer->accumulated += delta;
  return delta;
}

double FrameTimer_GetFPS(const FrameTimer* timer) {
  const double rate = timer->rate.load(std::memory_order_relaxed);
  if (rate > 0.0) return rate;
  const int64_t delta = timer->last_delta.load(std::memory_order_relaxed);
  return delta >= 1 ? 1000000.0 / double(delta) : 30.0;
}

void FrameTimer_SetClock(int64_t (*clock)()) { g_clock = clock != nullptr ? clock : Timing_Time; }
