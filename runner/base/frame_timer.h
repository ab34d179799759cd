// The frame timer: the game clock of the newer-runtime mode. With a rate
// set it is a fixed-rate virtual clock advancing one frame's microseconds a
// tick whatever the real time; without one (rate 0 or less) it follows the
// real clock. The collector thread reads its rate from another thread.
#pragma once

#include <atomic>
#include <cstdint>

struct FrameTimer {
  int64_t accumulated = 0;  // µs ticked while not paused
  int64_t stamp = 0;        // the timer's current time, µs
  bool paused = false;
  std::atomic<double> rate{0.0};  // frames per second; 0 or less: real time
  std::atomic<int64_t> last_delta{0};
};

extern FrameTimer g_FrameTimer;

// Rate and a fresh start: nothing accumulated, the stamp now (0 without a
// rate), no last delta, not paused.
void FrameTimer_SetFPS(FrameTimer* timer, double rate);
// A fresh start keeping the rate.
void FrameTimer_Reset(FrameTimer* timer);
// Advances the stamp (by 1,000,000 / rate truncated, or to now) and gives
// the tick's delta in µs.
int64_t FrameTimer_Tick(FrameTimer* timer);
// The rate when above 0; else 1,000,000 / the last delta when that is at
// least 1; else 30.
double FrameTimer_GetFPS(const FrameTimer* timer);
// That speed in whole frames a second for the stages that count frames: no
// more than a frame a microsecond, as the main loop paces.
int32_t FrameTimer_GetWholeFPS(const FrameTimer* timer);
// The clock the timer reads (null: the runtime's microsecond clock).
void FrameTimer_SetClock(int64_t (*clock)());
