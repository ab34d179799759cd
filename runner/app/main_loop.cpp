// The main-loop tick.
#include "runner/app/main_loop.h"

#include <algorithm>
#include <cmath>

#include "platform/window/window.h"
#include "runner/app/game_change.h"
#include "runner/audio/audio_main.h"
#include "runner/base/console.h"
#include "runner/base/frame_schedule.h"
#include "runner/base/frame_timer.h"
#include "runner/base/message_pump.h"
#include "runner/base/profiler.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/structs/js_exception.h"
#include "runner/debugger/debug_link.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/views/screen/virtual_buttons_draw.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/run_state.h"

namespace {

constexpr int32_t kDefaultSpeed = 60;
constexpr int64_t kMaxSpeed = 1000000;
constexpr int32_t kResizeApplied = 1;

void SleepPrecise(int64_t micros) { Timing_Sleep(micros); }

int64_t (*g_now)() = Timing_Time;
void (*g_sleep)(int64_t) = SleepPrecise;

struct TickValues {
  FrameSchedule schedule;
  int32_t frames_this_second = 0;
  int64_t second_stamp = 0;
  int32_t swap_interval = 1;
  int64_t tick_count = 0;
};
TickValues g_tick;

// A speed from a rate the data file or a script set: whole frames, and no
// more than a frame a microsecond.
int32_t SpeedOf(double rate) { return int32_t(std::min(rate, double(kMaxSpeed))); }

// The frame timer's rate in the newer-runtime mode; else the current
// room's speed (a speed below 1 is stored back as 1), or the default
// without a room.
int32_t CurrentSpeed() {
  if (g_GameHeaderFlags.newer_runtime) {
    const double rate = g_FrameTimer.rate.load(std::memory_order_relaxed);
    return rate > 0.0 ? SpeedOf(rate) : kDefaultSpeed;
  }
  if (g_CurrentRoom == nullptr) return kDefaultSpeed;
  if (g_CurrentRoom->speed < 1) g_CurrentRoom->speed = 1;
  return g_CurrentRoom->speed;
}

// The room change the frame asked for: another room, or the game again
// from its first room.
void ChangeRoom(int32_t pending) {
  if (pending == ROOM_CHANGE_RESTART) {
    EndGame();
    Gamepad_PostConnectionEvents();
    // A debugger's restart left its breakpoints out of the code until now.
    Debug_RearmAfterRestart();
    StartGame();
  } else {
    SwitchRoom(pending);
  }
}

// The window's pending size is the display's requested size: the reset
// that applies it leaves neither set, so a later countdown (a switch to or
// from full screen) does not ask for it again.
void ApplyResize() {
  MainWindowState& window = g_MainWindow;
  // What the back end reads of the window: the focus. Byte 1, full screen,
  // is the back end's own.
  SharedDisplayBlock[0] = window.has_focus ? 1 : 0;
  if (window.resize_countdown > kResizeApplied) {
    g_D3DDisplay.requested_width = window.pending_width;
    g_D3DDisplay.requested_height = window.pending_height;
    GR_D3D_UpdateWindowSize();
    --window.resize_countdown;
  } else if (window.resize_countdown == kResizeApplied) {
    GR_D3D_ClearAndResetStates();
    window.resize_countdown = 0;
    window.pending_width = window.pending_height = -1;
  }
}

// Steps 8 to 13 of the tick; false when the loop ends.
bool RunFrame(int32_t swap_interval) {
  const int64_t now = g_now();
  g_tick.second_stamp = std::min(g_tick.second_stamp, now);
  if (now / 1000000 > g_tick.second_stamp / 1000000) {
    g_FramesPerSecond = g_tick.frames_this_second;
    g_tick.second_stamp = now;
    g_tick.frames_this_second = 0;
  }
  ++g_tick.frames_this_second;
  // The debugger link holds the game: no frame steps meanwhile.
  if (g_DebuggerHold) {
    Profiler_FrameEnd();
    Debug_Update();
    return true;
  }

  ApplyResize();
  GR_D3D_BeginFrame();
  Audio_Tick();
  const bool profiled = profilingActive;
  if (profiled) Profiler_StepStart();
  Run_Frame();
  if (profiled && profilingActive) Profiler_StepEnd();
  IO_DrawVirtualButtons();
  g_DisplayTiming.vsync_interval = swap_interval;
  GR_D3D_PresentFrame(PendingRoom == ROOM_CHANGE_NONE && g_RunGlobals.draw_events_enabled);

  if (StartUp_GameChangeRequested()) PendingRoom = ROOM_CHANGE_QUIT;
  switch (PendingRoom) {
    case ROOM_CHANGE_QUIT:
    case ROOM_CHANGE_END_GAME: g_RunState = RUN_STATE_STOPPED; return false;
    case ROOM_CHANGE_NONE: break;
    default: ChangeRoom(PendingRoom); break;
  }
  Profiler_FrameEnd();
  Debug_Update();
  return true;
}

}  // namespace

void MainLoop_Sleep(int64_t micros) { g_sleep(micros); }

void MainLoop_SetClock(int64_t (*now)(), void (*sleep)(int64_t micros)) {
  g_now = now != nullptr ? now : Timing_Time;
  g_sleep = sleep != nullptr ? sleep : SleepPrecise;
  FrameTimer_SetClock(now);
}

int32_t MainLoop_ChooseSwapInterval(int32_t speed, bool pace_by_speed, float refresh_rate,
                                    bool vsync) {
  int32_t interval = vsync ? 1 : 0;
  if (!pace_by_speed || !(refresh_rate > 0.0f) || speed < 1) return interval;
  // A refresh rate close to a small whole multiple of the speed lets
  // presentation wait for that many vertical blanks a frame.
  const float ratio = refresh_rate / float(speed);
  const float multiple = std::floor(ratio + 0.5f);
  if (std::fabs(ratio - multiple) < 0.1f && multiple < 5.0f) {
    interval = std::max(interval, int32_t(multiple));
  }
  return interval;
}

int32_t MainLoop_Tick() {
  try {
    ArgTextArena_Reset();
    Profiler_FrameStart();
    const int64_t tick_start = g_now();
    bool pace_by_speed = true;
    if (g_GameHeaderFlags.newer_runtime) {
      FrameTimer_Tick(&g_FrameTimer);
      pace_by_speed = g_FrameTimer.rate.load(std::memory_order_relaxed) > 0.0;
    }
    const int32_t speed = CurrentSpeed();
    // The profiler's own time is not the game's.
    if (profilingActive) FrameSchedule_Delay(&g_tick.schedule, g_Profiler.lastOverhead);
    g_DisplayTiming.game_speed = speed;
    if (g_MainLoopWaitEnabled) {
      const DisplayTiming& timing = g_DisplayTiming;
      // The swap interval is the tick's to choose only when the back end
      // does not pace on the vertical blank itself and sleep timing was
      // not chosen by the game; an off-screen device has no vertical blank.
      const bool on_screen = g_D3DDisplay.window.kind == GPU_BACKEND_GL_WINDOW;
      if (on_screen && !timing.sleep_timing_chosen && timing.sleep_fallback) {
        g_tick.swap_interval = MainLoop_ChooseSwapInterval(speed, pace_by_speed,
                                                           timing.refresh_rate, g_D3DDisplay.vsync);
      }
      // The frame waits for its deadline whether or not presentation waits
      // for vertical blanks too: where those are not real (no display, a
      // virtual one, a driver that ignores the interval) the schedule alone
      // keeps the speed, and where they are, it has next to nothing left.
      int64_t wait = 0;
      if (pace_by_speed) {
        wait = FrameSchedule_Next(&g_tick.schedule, speed, tick_start);
      } else {
        FrameSchedule_Restart(&g_tick.schedule, tick_start);
      }
      DebugTimingScope bar(DEBUG_BAR_TIMING_WAIT, "TimingWait");
      ProfilerScope waited(PROFILER_KIND_STAGE, PROFILER_ROOM_SPEED_SYNC);
      g_sleep(wait);
    } else {
      // Frames run as they come; pacing starts afresh when waits resume.
      FrameSchedule_Restart(&g_tick.schedule, tick_start);
    }
    if (g_RunState != RUN_STATE_RUNNING) {
      Profiler_FrameEnd();
      Debug_Update();
      return kDefaultSpeed;
    }
    if (!RunFrame(g_tick.swap_interval)) return kDefaultSpeed;
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
  ++g_tick.tick_count;
  return CurrentSpeed();
}

void Run_MainLoopEntry() {
  const int64_t now = g_now();
  FrameSchedule_Restart(&g_tick.schedule, now);
  g_FramesPerSecond = 0;
  g_tick.frames_this_second = 0;
  g_tick.second_stamp = now;
  // A loop (a new game file's too) starts pacing from the back end's own.
  g_tick.swap_interval = 1;
  ProcessMessages();
  OutputConsole->Output("**********************************.\n");
  OutputConsole->Output("Entering main loop.\n");
  OutputConsole->Output("**********************************.\n");
  g_FrameStartTime = now;
}

int64_t MainLoop_TickCount() { return g_tick.tick_count; }

int32_t MainLoop_SwapInterval() { return g_tick.swap_interval; }
