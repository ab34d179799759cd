/*
 * Reads the monotonic clock in microseconds and sleeps toward absolute deadlines on it, so
 * interrupts never lengthen a sleep.
 */
#include "platform/os/clock.h"

#include <cerrno>
#include <ctime>

int64_t PlatClock_Micros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void PlatClock_SleepMillis(int64_t millis) {
  if (millis <= 0) return;
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += millis / 1000;
  deadline.tv_nsec += (millis % 1000) * 1000000;
  // Carries whole seconds out of the nanoseconds, e.g. 0.9 s plus 250 ms gives one more second and
  // 150000000 ns.
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  // clock_nanosleep returns the error itself, and the same deadline is reused after each
  // interrupt.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void PlatClock_SleepUntilMicros(int64_t micros) {
  if (micros <= PlatClock_Micros()) return;
  timespec deadline;
  deadline.tv_sec = micros / 1000000;
  deadline.tv_nsec = (micros % 1000000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
