// The frame schedule on a simulated clock: frames counted over a minute
// with uneven work, late wake-ups and presentation that waits for vertical
// blanks, and what becomes of frames too late to catch up.
#include "runner/base/frame_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

constexpr int64_t kMinute = 60000000;

// A loop on a fake clock: each pass waits what the schedule says (and wakes
// late by up to `oversleep`), then works, then presents; presentation
// returns at the next vertical blank when blanks are given.
struct Loop {
  int32_t speed = 60;
  int64_t min_work = 1000, max_work = 12000;
  int64_t oversleep = 2000;
  int64_t blank = 0;  // µs between vertical blanks; 0: presentation does not wait
  int64_t stall = 0, stall_every = 0;  // a frame this much longer every so many frames
  std::mt19937 random{7};

  int64_t now = 5000000;
  int64_t frames = 0;
  int64_t quick_frames = 0;  // begun less than half a period after the one before

  int64_t Draw(int64_t from, int64_t to) {
    return std::uniform_int_distribution<int64_t>(from, to)(random);
  }

  void Run(FrameSchedule* schedule, int64_t until) {
    int64_t previous_start = -1;
    while (now < until) {
      const int64_t wait = FrameSchedule_Next(schedule, speed, now);
      if (wait > 0) now += wait + Draw(0, oversleep);
      if (previous_start >= 0 && now - previous_start < 1000000 / speed / 2) ++quick_frames;
      previous_start = now;
      ++frames;
      now += Draw(min_work, max_work);
      if (stall_every > 0 && frames % stall_every == 0) now += stall;
      if (blank > 0) now = (now / blank + 1) * blank;
    }
  }
};

}  // namespace

// The speed holds whatever each frame took within its budget and however
// late the wake-ups came: a minute is 3600 frames, as at any other speed.
TEST(FrameSchedule, AMinuteHoldsEveryFrameWithUnevenWorkAndLateWakeUps) {
  struct Case {
    const char* name;
    int32_t speed;
    int64_t max_work, oversleep;
  } cases[] = {
      {"60 with light work", 60, 3000, 200},
      {"60 with heavy work and late wake-ups", 60, 14000, 2500},
      {"30, late by up to a third of a frame", 30, 20000, 10000},
      {"144, whose frames are no whole microseconds", 144, 4000, 500},
      {"1 frame a second", 1, 900000, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSchedule schedule;
    Loop loop;
    loop.speed = c.speed;
    loop.min_work = 0;
    loop.max_work = c.max_work;
    loop.oversleep = c.oversleep;
    FrameSchedule_Restart(&schedule, loop.now);
    loop.Run(&schedule, loop.now + kMinute);
    EXPECT_NEAR(double(loop.frames), 60.0 * c.speed, 1.0);
  }
}

// Presentation that waits for the display's blanks: frames follow the
// display where it is slower and never outrun the speed where it is faster.
TEST(FrameSchedule, VerticalBlanksNeitherOutrunNorHalveTheSpeed) {
  struct Case {
    const char* name;
    int64_t blank;
    double low, high;
  } cases[] = {
      {"a 60 Hz display", 16667, 3599, 3601},
      {"a 59.94 Hz display: the display's rate", 16683, 3596, 3597},
      {"a 60.05 Hz display: a frame left out now and then", 16653, 3599, 3601},
      {"a 120 Hz display", 8333, 3599, 3601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSchedule schedule;
    Loop loop;
    loop.blank = c.blank;
    loop.oversleep = 300;
    FrameSchedule_Restart(&schedule, loop.now);
    loop.Run(&schedule, loop.now + kMinute);
    EXPECT_GE(double(loop.frames), c.low);
    EXPECT_LE(double(loop.frames), c.high);
  }
}

// A machine that delays a frame now and then by up to a quarter of a
// second costs the game no step: the frames after it begin at once until
// the schedule is met again.
TEST(FrameSchedule, HiccupsWithinAQuarterOfASecondAreCaughtUp) {
  for (int64_t stall : {70000, 200000}) {
    SCOPED_TRACE(stall);
    FrameSchedule schedule;
    Loop loop;
    loop.max_work = 6000;
    loop.stall = stall;
    loop.stall_every = 120;
    FrameSchedule_Restart(&schedule, loop.now);
    loop.Run(&schedule, loop.now + kMinute);
    EXPECT_NEAR(double(loop.frames), 3600.0, 1.0);
    // After each of the 29 or 30 stalls, frames at once until caught up.
    EXPECT_GE(loop.quick_frames, 29 * (stall / 20000));
  }
}

// A frame that takes longer than the slack allows is not made up by a burst
// of frames after it: the run begins again with it.
TEST(FrameSchedule, AStallIsLostNotCaughtUp) {
  FrameSchedule schedule;
  FrameSchedule_Restart(&schedule, 0);
  int64_t now = 0;
  for (int32_t i = 0; i < 10; ++i) now += FrameSchedule_Next(&schedule, 60, now) + 1000;
  now += 400000;  // a frame of 0.4 s
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, now), 0);
  now += 1000;
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, now), 15666);
}

// Lateness within the slack is made up on the next frame's wait.
TEST(FrameSchedule, ALateWakeUpShortensTheNextWait) {
  FrameSchedule schedule;
  FrameSchedule_Restart(&schedule, 0);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, 0), 16666);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, 16666 + 4000 + 2000), 33333 - 22666);
  // Late, within the slack: the frame begins at once, and the next is due
  // on the same schedule.
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, 50000 + 3000), 0);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, 60000), 6666);
}

// A new speed runs from the last frame's deadline; a schedule far ahead of
// the clock begins again; delays move every deadline.
TEST(FrameSchedule, SpeedChangesDelaysAndAScheduleAheadOfTheClock) {
  FrameSchedule schedule;
  FrameSchedule_Restart(&schedule, 1000);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 60, 1000), 16666);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 30, 17666 + 5000), 33333 - 5000);
  FrameSchedule_Delay(&schedule, 700);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 30, 17666 + 33333), 33333 + 700);
  FrameSchedule_Delay(&schedule, 500000);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 30, 100000), 0);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 30, 100000), 33333);
  EXPECT_EQ(FrameSchedule_Next(&schedule, 0, 133333), 1000000);  // below 1: 1
}
