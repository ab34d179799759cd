// The runtime's microsecond clock and the precise sleep of frame pacing and
// the collector thread.
#pragma once

#include <cstdint>

// Takes the start reference (also kept for the time-based random seed) and
// returns it.
int64_t Timing_Init();
// Microseconds since the start reference; callable from any thread.
int64_t Timing_Time();
int64_t Timing_StartReference();

// How a precise sleep of the given microseconds is spent: at most 3 s in all;
// on the main thread the window messages are pumped once after the whole
// milliseconds short of the margin, and the rest is slept out.
struct TimingSleepPlan {
  int64_t total_micros;
  int64_t timer_millis;
};
TimingSleepPlan Timing_PlanSleep(int64_t micros, int32_t margin_millis);

// Returns at once below 1 µs. The wait is timed sleeps to absolute
// wake-ups, never a spin; the main thread also runs the message pump
// (g_MessagePump) once.
void Timing_SleepPrecise(int64_t micros);
void Timing_Sleep(int64_t micros);

// Milliseconds of a wait left after the main thread's message pump; 10 by
// default.
void Timing_SetSleepMargin(int32_t millis);
int32_t Timing_GetSleepMargin();
