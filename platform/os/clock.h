// Monotonic clock and timed sleep of the operating system.
#pragma once

#include <cstdint>

// Microseconds on a clock that never runs backwards.
int64_t PlatClock_Micros();
// Sleeps at least the given milliseconds, resuming after signals.
void PlatClock_SleepMillis(int64_t millis);
// Sleeps until PlatClock_Micros reaches the given time (at once when it has),
// resuming after signals. An absolute wake-up: time spent before the call
// does not lengthen it.
void PlatClock_SleepUntilMicros(int64_t micros);
