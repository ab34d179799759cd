// Monotonic clock and timed sleep of the operating system.
#pragma once

#include <cstdint>

// Microseconds on a clock that never runs backwards.
int64_t PlatClock_Micros();
// Sleeps at least the given milliseconds, resuming after signals.
void PlatClock_SleepMillis(int64_t millis);
