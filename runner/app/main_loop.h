// The main-loop tick: waits out the rest of the frame's time (or leaves the
// wait to the display's vertical blank when its rate is a small whole
// multiple of the game speed), counts frames per second, runs one frame
// step and presents, then acts on a pending room change.
#pragma once

#include <cstdint>

// The clock the tick reads and the sleep it waits with (null: the
// runtime's microsecond clock and precise sleep). The frame timer reads the
// same clock.
void MainLoop_SetClock(int64_t (*now)(), void (*sleep)(int64_t micros));

// The wait of one tick.
struct FramePacing {
  int64_t sleep;          // µs
  int32_t swap_interval;  // vertical blanks presentation waits for
};
// speed: frames per second; pace_by_speed off means no wait at all.
// refresh_rate 0: presentation cannot wait for the display.
FramePacing MainLoop_Pace(int32_t speed, bool pace_by_speed, int64_t elapsed, float refresh_rate,
                          bool vsync);

// One pass; the speed in frames per second.
int32_t MainLoop_Tick();
// Resets the tick's values as the game enters the main loop.
void Run_MainLoopEntry();
int64_t MainLoop_TickCount();
int32_t MainLoop_SwapInterval();
