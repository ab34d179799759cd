// The main-loop tick.
#include "runner/rooms/main_loop.h"

#include <algorithm>
#include <cmath>

#include "platform/window/window.h"
#include "runner/base/console.h"
#include "runner/base/frame_timer.h"
#include "runner/base/timing.h"
#include "runner/foundation/builtin_args.h"
#include "runner/foundation/game_header_flags.h"
#include "runner/foundation/script_exception.h"
#include "runner/rooms/frame_state.h"
#include "runner/rooms/frame_step.h"
#include "runner/rooms/game_change.h"
#include "runner/rooms/graphics_device.h"
#include "runner/rooms/run_globals.h"
#include "runner/rooms/run_state.h"
#include "runner/script/message_pump.h"
#include "runner/structs/js_exception.h"

// This holds the frames counted in the last whole second of the clock. RunFrame publishes it when
// the second changes.
int32_t g_FramesPerSecond = 0;
// When this is false, the tick neither sleeps nor recomputes the swap interval.
bool g_MainLoopWaitEnabled = true;

namespace {

constexpr int32_t kDefaultSpeed = 60;
// This is the upper bound, in microseconds, of one sleep. SpeedOf also uses it as the highest
// speed.
constexpr int64_t kMaxBudget = 1000000;
// This is the resize_countdown value at which resizing stops and the states are reset.
constexpr int32_t kResizeApplied = 1;

void SleepPrecise(int64_t micros) { Timing_Sleep(micros); }

// The clock and sleep work in microseconds, and MainLoop_SetClock can replace them.
int64_t (*g_now)() = Timing_Time;
void (*g_sleep)(int64_t) = SleepPrecise;

struct TickValues {
  int64_t last_frame_end = 0;
  int32_t frames_this_second = 0;
  int64_t second_stamp = 0;
  int32_t swap_interval = 1;
  int64_t tick_count = 0;
};
TickValues g_tick;

// A speed from a rate the data file or a script set: whole frames, and no
// more than a frame a microsecond.
int32_t SpeedOf(double rate) { return int32_t(std::min(rate, double(kMaxBudget))); }

// The frame timer's rate in the newer-runtime mode, else the default.
int32_t CurrentSpeed() {
  // The frame timer's rate counts only in the newer-runtime mode. A rate of 0 or less falls back
  // to 60, and SpeedOf truncates, so 30.7 gives 30.
  if (g_GameHeaderFlags.newer_runtime) {
    const double rate = g_FrameTimer.rate.load(std::memory_order_relaxed);
    if (rate > 0.0) return SpeedOf(rate);
  }
  return kDefaultSpeed;
}

// Every change but ending the loop needs the room table, which this game
// does not have: the change is dropped.
void ChangeRoom(int32_t pending) {
  DebugOutputConsole->Output("Room change %d: the game has no rooms\n", pending);
  // Clearing PendingRoom lets the next frame present again.
  PendingRoom = ROOM_CHANGE_NONE;
}

void ApplyResize() {
  MainWindowState& window = g_MainWindow;
  // Above 1, the countdown resizes and counts down on each tick; at 1, it resets the states and
  // ends. For example, a countdown of 3 gives resize, resize, then reset.
  if (window.resize_countdown > kResizeApplied) {
    GR_D3D_SetBackBufferSize(window.pending_width, window.pending_height);
    --window.resize_countdown;
  } else if (window.resize_countdown == kResizeApplied) {
    GR_D3D_ClearAndResetStates();
    window.resize_countdown = 0;
  }
}

// Steps 8 to 13 of the tick; false when the loop ends.
bool RunFrame(int32_t swap_interval) {
  const int64_t now = g_now();
  g_tick.last_frame_end = now;
  // A clock that moved backwards pulls the stamp back, so the whole-second test below still works.
  g_tick.second_stamp = std::min(g_tick.second_stamp, now);
  // This compares whole seconds. For example, stamps of 1,900,000 and 2,100,000 lie in different
  // seconds, so the past second's count is published.
  if (now / 1000000 > g_tick.second_stamp / 1000000) {
    g_FramesPerSecond = g_tick.frames_this_second;
    g_tick.second_stamp = now;
    g_tick.frames_this_second = 0;
  }
  ++g_tick.frames_this_second;

  ApplyResize();
  GR_D3D_BeginFrame();
  Run_Frame();
  // A frame that asked for a room change, or a frame with draw events off, is not presented.
  GR_D3D_PresentFrame(PendingRoom == ROOM_CHANGE_NONE && g_RunGlobals.draw_events_enabled,
                      swap_interval);

  // A requested game change ends the loop in the same way as quit.
  if (StartUp_GameChangeRequested()) PendingRoom = ROOM_CHANGE_QUIT;
  switch (PendingRoom) {
    case ROOM_CHANGE_QUIT:
    // The stopped state also makes every later tick return before it runs a frame.
    case ROOM_CHANGE_END_GAME: g_RunState = RUN_STATE_STOPPED; return false;
    case ROOM_CHANGE_NONE: break;
    default: ChangeRoom(PendingRoom); break;
  }
  return true;
}

}  // namespace

void MainLoop_SetClock(int64_t (*now)(), void (*sleep)(int64_t micros)) {
  g_now = now != nullptr ? now : Timing_Time;
  g_sleep = sleep != nullptr ? sleep : SleepPrecise;
  // The frame timer is given now exactly as passed, not the substituted default.
  FrameTimer_SetClock(now);
}

FramePacing MainLoop_Pace(int32_t speed, bool pace_by_speed, int64_t elapsed, float refresh_rate,
                          bool vsync) {
  // With speed pacing off, the result is no sleep and a swap interval of 1 with vsync or 0
  // without.
  FramePacing pacing = {0, vsync ? 1 : 0};
  if (!pace_by_speed) return pacing;
  // The budget is one frame's time minus the elapsed time. For example, speed 60 with 10000 µs
  // elapsed gives a sleep of 6666.
  float budget = 1000000.0f / float(speed) - float(elapsed);
  // The negated tests also send NaN to 0. A speed of 0 gives infinity, which is clamped to
  // 1000000.
  if (!(budget > 0.0f)) budget = 0.0f;
  if (!(budget < float(kMaxBudget))) budget = float(kMaxBudget);
  pacing.sleep = int64_t(budget);
  if (refresh_rate > 0.0f && speed >= 1) {
    // A refresh rate close to a small whole multiple of the speed paces the
    // loop by vertical blanks instead of sleeping.
    const float ratio = refresh_rate / float(speed);
    const float multiple = std::floor(ratio + 0.5f);
    // For example, 120 Hz at speed 60 gives a ratio of 2, a swap interval of 2 and no sleep. 144
    // Hz gives 2.4, which is 0.4 off, so it keeps the sleep. 300 Hz gives a multiple of 5, which
    // also keeps the sleep.
    if (std::fabs(ratio - multiple) < 0.1f && multiple < 5.0f) {
      // The max keeps at least the interval that vsync already asked for.
      pacing.swap_interval = std::max(pacing.swap_interval, int32_t(multiple));
      pacing.sleep = 0;
    }
  }
  return pacing;
}

int32_t MainLoop_Tick() {
  int32_t speed = kDefaultSpeed;
  try {
    ArgTextArena_Reset();
    const int64_t tick_start = g_now();
    // A clock that moved backwards would make elapsed negative, and this keeps elapsed at 0 or
    // more.
    g_tick.last_frame_end = std::min(g_tick.last_frame_end, tick_start);
    bool pace_by_speed = true;
    if (g_GameHeaderFlags.newer_runtime) {
      FrameTimer_Tick(&g_FrameTimer);
      // A frame-timer rate of 0 or less turns off speed pacing, while CurrentSpeed still reports
      // 60.
      pace_by_speed = g_FrameTimer.rate.load(std::memory_order_relaxed) > 0.0;
    }
    speed = CurrentSpeed();
    const int64_t elapsed = tick_start - g_tick.last_frame_end;
    if (g_MainLoopWaitEnabled) {
      const FramePacing pacing =
          MainLoop_Pace(speed, pace_by_speed, elapsed, g_DisplayRefreshRate, g_VSync);
      g_tick.swap_interval = pacing.swap_interval;
      g_sleep(pacing.sleep);
    }
    // Stopped runs, and the tick on which the loop ends, return 60 and leave the tick count
    // unchanged.
    if (g_RunState != RUN_STATE_RUNNING) return kDefaultSpeed;
    if (!RunFrame(g_tick.swap_interval)) return kDefaultSpeed;
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
  ++g_tick.tick_count;
  return speed;
}

void Run_MainLoopEntry() {
  // Counting restarts from now, so the first tick's elapsed time leaves out the time spent in
  // start-up.
  const int64_t now = g_now();
  g_tick.last_frame_end = now;
  g_FramesPerSecond = 0;
  g_tick.frames_this_second = 0;
  g_tick.second_stamp = now;
  ProcessMessages();
  OutputConsole->Output("**********************************.\n");
  OutputConsole->Output("Entering main loop.\n");
  OutputConsole->Output("**********************************.\n");
}

int64_t MainLoop_TickCount() { return g_tick.tick_count; }

int32_t MainLoop_SwapInterval() { return g_tick.swap_interval; }
