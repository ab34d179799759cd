// Frame deadlines on an absolute schedule: frame n of a run at s frames a
// second is due n x 1,000,000 / s microseconds after the run began, so a
// wake-up that came late is made up by the next frame's shorter wait
// instead of adding up, and the speed holds on average however long each
// frame took within its budget.
#pragma once

#include <cstdint>

// How late a frame may start and still be caught up, µs (one frame's time
// when that is longer): a quarter of a second covers the wake-ups and
// frames a busy machine delays now and then. Later than that, the time the
// frame did not fit in is lost rather than made up by a burst of frames: a
// new run begins with it.
constexpr int64_t FRAME_SCHEDULE_SLACK = 250000;

struct FrameSchedule {
  int64_t origin = 0;  // µs: when the run began
  int64_t frames = 0;  // frames of the run begun so far
  int64_t begun = 0;   // µs: when the last frame was due
  int32_t speed = 0;   // frames per second of the run; 0 before the first
};

// Begins a new run at now: the next frame is due one frame's time later.
void FrameSchedule_Restart(FrameSchedule* schedule, int64_t now);
// Counts the next frame at `speed` frames per second (below 1 counts as 1)
// and gives the microseconds to wait before it begins, 0 when it is due. A
// new speed starts a new run from the last frame's deadline. A frame due
// more than two frames' time ahead (the schedule lost touch with the clock)
// or later than the slack begins a new run.
int64_t FrameSchedule_Next(FrameSchedule* schedule, int32_t speed, int64_t now);
// Moves the schedule later: time spent that is not the game's.
void FrameSchedule_Delay(FrameSchedule* schedule, int64_t micros);
