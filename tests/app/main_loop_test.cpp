// The main-loop tick on a fake clock: how long it sleeps and how many
// vertical blanks it leaves to presentation, the steps of a minute, the
// frames counted a second, and what it does with a pending room change.
#include "runner/app/main_loop.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runner/app/game_change.h"
#include "runner/base/frame_timer.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/profiler_dump.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/support/collected_test.h"
#include "tests/support/fake_debug_server.h"
#include "tests/support/save_area_fixture.h"

namespace {

int64_t g_now = 0;
std::vector<int64_t> g_sleeps;
// A sleep wakes up this much later than asked.
int64_t g_oversleep = 0;

int64_t FakeNow() { return g_now; }
void FakeSleep(int64_t micros) {
  g_sleeps.push_back(micros);
  if (micros > 0) g_now += micros + g_oversleep;
}

class MainLoopTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_now = 7000000;
    g_sleeps.clear();
    g_oversleep = 0;
    MainLoop_SetClock(FakeNow, FakeSleep);
    g_GameHeaderFlags.newer_runtime = true;
    FrameTimer_SetFPS(&g_FrameTimer, 60.0);
    // The back end gave up pacing on the vertical blank: the tick chooses
    // the swap interval.
    g_DisplayTiming.sleep_fallback = true;
    g_DisplayTiming.refresh_rate = 0.0f;
    g_D3DDisplay.window.kind = GPU_BACKEND_GL_WINDOW;
    g_RunState = RUN_STATE_RUNNING;
    Run_MainLoopEntry();
  }
  void TearDown() override {
    MainLoop_SetClock(nullptr, nullptr);
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
    DisplayTiming_Reset();
    g_D3DDisplay.window.kind = GPU_BACKEND_NULL;
    g_GameHeaderFlags.newer_runtime = false;
    g_RunState = RUN_STATE_STOPPED;
    FrameState_Reset();
    GameChange_Reset();
    CollectedTest::TearDown();
  }
};

}  // namespace

TEST(MainLoopPace, VerticalBlanksAFrame) {
  struct Case {
    const char* name;
    int32_t speed;
    bool pace_by_speed;
    float refresh;
    bool vsync;
    int32_t swap_interval;
  } cases[] = {
      {"60 on a 60 Hz display: one blank a frame", 60, true, 60.0f, true, 1},
      {"30 on a 60 Hz display: two blanks a frame", 30, true, 60.0f, true, 2},
      {"60 on 144 Hz is no whole multiple: vertical sync's one", 60, true, 144.0f, true, 1},
      {"10 on 60 Hz is six blanks, too many", 10, true, 60.0f, true, 1},
      {"a display that cannot wait", 60, true, 0.0f, true, 1},
      {"blanks even with vertical sync off", 60, true, 59.95f, false, 1},
      {"vertical sync off and no rate to match", 60, true, 0.0f, false, 0},
      {"no rate: vertical sync's", 60, false, 60.0f, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MainLoop_ChooseSwapInterval(c.speed, c.pace_by_speed, c.refresh, c.vsync),
              c.swap_interval);
  }
}

// Each tick waits for its frame's deadline: what is left of the frame's
// time after the last frame's work; a second's frames are counted when the
// second is over.
TEST_F(MainLoopTest, TicksWaitForTheirDeadlineAndCountFrames) {
  EXPECT_EQ(MainLoop_Tick(), 60);
  g_now += 4000;  // the frame's own work
  MainLoop_Tick();
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{16666, 12667}));
  // Frame n is due n / 60 s after the loop began: frames 3 to 120 take the
  // clock to 9 s, and the second from 8 s held 60 of them.
  const int64_t ticks = MainLoop_TickCount();
  while (g_now < 9000000) {
    MainLoop_Tick();
  }
  EXPECT_EQ(g_now, 9000000);
  EXPECT_EQ(g_FramesPerSecond, 60);
  EXPECT_EQ(MainLoop_TickCount() - ticks, 118);
  EXPECT_EQ(MainLoop_SwapInterval(), 1);
}

// A simulated minute of steps with uneven work and wake-ups that come late
// is 3600 steps: late wake-ups are made up, not added to the frame time.
TEST_F(MainLoopTest, AMinuteIs3600StepsWhateverTheFramesAndWakeUpsTook) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int64_t> work(500, 11000);
  g_oversleep = 1500;
  const int64_t start = g_now;
  const int64_t ticks = MainLoop_TickCount();
  while (g_now < start + 60000000) {
    MainLoop_Tick();
    g_now += work(random);
  }
  EXPECT_NEAR(double(MainLoop_TickCount() - ticks), 3600.0, 1.0);
  EXPECT_EQ(g_FramesPerSecond, 60);
}

// A refresh rate a whole multiple of the speed has presentation wait for
// that many blanks; where they did take the frame's time, the tick has
// nothing left to wait.
TEST_F(MainLoopTest, ADisplayOfTwiceTheSpeedPacesTheLoop) {
  FrameTimer_SetFPS(&g_FrameTimer, 30.0);
  g_DisplayTiming.refresh_rate = 60.0f;
  EXPECT_EQ(MainLoop_Tick(), 30);
  EXPECT_EQ(MainLoop_SwapInterval(), 2);
  g_now += 33334;  // two blanks
  MainLoop_Tick();
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{33333, 0}));
}

// Without a rate the frame timer measures real time and nothing sleeps.
TEST_F(MainLoopTest, SpeedZeroRunsWithoutWaiting) {
  FrameTimer_SetFPS(&g_FrameTimer, 0.0);
  EXPECT_EQ(FrameTimer_GetFPS(&g_FrameTimer), 30.0);
  MainLoop_Tick();
  g_now += 25000;
  MainLoop_Tick();
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(FrameTimer_GetFPS(&g_FrameTimer), 40.0);
}

// Ending the game or quitting stops the loop after the frame; a restart
// or another room is performed (this game has no room to enter).
TEST_F(MainLoopTest, PendingRoomChanges) {
  const struct {
    int32_t pending;
    uint8_t run_state;
    int64_t ticks_counted;
  } cases[] = {
      {ROOM_CHANGE_QUIT, RUN_STATE_STOPPED, 0},
      {ROOM_CHANGE_END_GAME, RUN_STATE_STOPPED, 0},
      {ROOM_CHANGE_RESTART, RUN_STATE_RUNNING, 1},
      {3, RUN_STATE_RUNNING, 1},
      {ROOM_CHANGE_NONE, RUN_STATE_RUNNING, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pending);
    g_RunState = RUN_STATE_RUNNING;
    PendingRoom = c.pending;
    const int64_t ticks = MainLoop_TickCount();
    MainLoop_Tick();
    EXPECT_EQ(g_RunState, c.run_state);
    EXPECT_EQ(PendingRoom, c.run_state == RUN_STATE_STOPPED ? c.pending : ROOM_CHANGE_NONE);
    EXPECT_EQ(MainLoop_TickCount() - ticks, c.ticks_counted);
  }
}

// The older mode paces by the current room's speed; a speed below 1 set
// by a script is stored back as 1.
TEST_F(MainLoopTest, TheOlderModePacesByTheRoomSpeed) {
  g_GameHeaderFlags.newer_runtime = false;
  CRoom room;
  room.speed = 0;
  g_CurrentRoom = &room;
  EXPECT_EQ(MainLoop_Tick(), 1);
  g_CurrentRoom = nullptr;
  EXPECT_EQ(room.speed, 1);
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{1000000}));
}

// Unless the back end gave up its own pacing, the tick sleeps the plain
// budget and leaves the swap interval alone.
TEST_F(MainLoopTest, TheBackEndsOwnPacingKeepsTheSwapInterval) {
  g_DisplayTiming.sleep_fallback = false;
  FrameTimer_SetFPS(&g_FrameTimer, 30.0);
  g_DisplayTiming.refresh_rate = 60.0f;
  MainLoop_Tick();
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{33333}));
  EXPECT_EQ(MainLoop_SwapInterval(), 1);
}

// An off-screen device has no vertical blank: the tick sleeps the budget.
TEST_F(MainLoopTest, AnOffScreenDeviceAlwaysSleeps) {
  g_D3DDisplay.window.kind = GPU_BACKEND_GL_HEADLESS;
  FrameTimer_SetFPS(&g_FrameTimer, 60.0);
  g_DisplayTiming.refresh_rate = 60.0f;
  MainLoop_Tick();
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{16666}));
}

// A request to run another game file ends this one after the frame.
TEST_F(MainLoopTest, AnotherGameFileEndsTheLoop) {
  StartUp_RequestGameChange("other/data.win", nullptr);
  MainLoop_Tick();
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_QUIT);
  EXPECT_EQ(g_RunState, RUN_STATE_STOPPED);
}

// A stopped loop waits but steps no frame.
TEST_F(MainLoopTest, NoFrameOnceTheRunStateStopped) {
  g_RunState = RUN_STATE_STOPPED;
  const int64_t ticks = MainLoop_TickCount();
  EXPECT_EQ(MainLoop_Tick(), 60);
  EXPECT_EQ(MainLoop_TickCount(), ticks);
  EXPECT_EQ(g_sleeps.size(), 1u);
}

// Every tick ends by servicing the debugger link: running, held by the
// debugger, and with the run state stopped.
TEST_F(MainLoopTest, EveryTickServicesTheDebuggerLink) {
  test_support::FakeServerLog log;
  ASSERT_TRUE(Debug_AttachServer(new test_support::FakeDebugServer(&log)));
  const int64_t ticks = MainLoop_TickCount();
  MainLoop_Tick();
  EXPECT_EQ(log.passes, 1);
  g_DebuggerHold = true;
  MainLoop_Tick();
  EXPECT_EQ(log.passes, 2);
  g_RunState = RUN_STATE_STOPPED;
  MainLoop_Tick();
  EXPECT_EQ(log.passes, 3);
  EXPECT_EQ(MainLoop_TickCount() - ticks, 2);
}

// Under "-profiledump" every tick is a profiled frame with the step and the
// wait in it, and the dump is rewritten once more than its interval passed.
TEST_F(MainLoopTest, ProfiledTicksDumpTheStepAndTheWait) {
  test_support::SaveAreaFixture files;
  Profiler_SetClock(FakeNow);
  Profiler_Init("prof.txt", 5);
  const int64_t start = g_now;
  int32_t ticks = 0;
  for (; g_now < start + 4000000; ++ticks) MainLoop_Tick();
  EXPECT_EQ(g_Profiler.frameCount, ticks);
  EXPECT_FALSE(files.ReadSave("prof.txt").has_value());
  while (g_now < start + 6000000) MainLoop_Tick();
  const std::string dump = files.ReadSave("prof.txt").value_or("");
  EXPECT_NE(dump.find("[DoAStep]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[RoomSpeedSync]"), std::string::npos) << dump;
  Profiler_Free();
  Profiler_SetClock(nullptr);
}
