// Absolute frame deadlines.
#include "runner/base/frame_schedule.h"

namespace {

constexpr int64_t kSecond = 1000000;

// Whole microseconds from the run's start to frame n: the fraction of a
// microsecond a frame lasts beyond its whole ones is not dropped each frame.
int64_t DueAt(const FrameSchedule& s, int64_t n) { return s.origin + n * kSecond / s.speed; }

}  // namespace

void FrameSchedule_Restart(FrameSchedule* schedule, int64_t now) {
  schedule->origin = now;
  schedule->frames = 0;
  schedule->begun = now;
}

int64_t FrameSchedule_Next(FrameSchedule* schedule, int32_t speed, int64_t now) {
  FrameSchedule& s = *schedule;
  if (speed < 1) speed = 1;
  if (speed != s.speed) {
    s.speed = speed;
    s.origin = s.begun;
    s.frames = 0;
  }
  const int64_t period = kSecond / speed;
  const int64_t slack = period > FRAME_SCHEDULE_SLACK ? period : FRAME_SCHEDULE_SLACK;
  const int64_t due = DueAt(s, s.frames + 1);
  if (due - now > 2 * period || now - due > slack) {
    // The frame begins now and its run with it.
    FrameSchedule_Restart(schedule, now);
    return 0;
  }
  ++s.frames;
  s.begun = due;
  return due > now ? due - now : 0;
}

void FrameSchedule_Delay(FrameSchedule* schedule, int64_t micros) {
  schedule->origin += micros;
  schedule->begun += micros;
}
