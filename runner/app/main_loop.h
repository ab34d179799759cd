// The main-loop tick: waits for the frame's deadline on an absolute
// schedule at the game speed (presentation may also wait for the display's
// vertical blank when its rate is a small whole multiple of the speed),
// counts frames per second, runs one frame step and presents, then acts on
// a pending room change.
#pragma once

#include <cstdint>

// The clock the tick reads and the sleep it waits with (null: the
// runtime's microsecond clock and precise sleep). The frame timer reads the
// same clock.
void MainLoop_SetClock(int64_t (*now)(), void (*sleep)(int64_t micros));
// Waits through the loop's clock (the start-up image's pauses).
void MainLoop_Sleep(int64_t micros);

// The vertical blanks presentation waits for a frame: 1 with vertical sync
// (0 without), or the whole multiple of the speed the refresh rate is
// close to, below 5. refresh_rate 0: presentation cannot wait for the
// display; pace_by_speed off: no rate to match.
int32_t MainLoop_ChooseSwapInterval(int32_t speed, bool pace_by_speed, float refresh_rate,
                                    bool vsync);

// One pass; the speed in frames per second.
int32_t MainLoop_Tick();
// Resets the tick's values as the game enters the main loop.
void Run_MainLoopEntry();
int64_t MainLoop_TickCount();
int32_t MainLoop_SwapInterval();
