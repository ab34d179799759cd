// The start of the run over the two-room game of the rooms' tests: the game
// starts once, and the debugger's hold is released.
#include <gtest/gtest.h>

#include "runner/app/startup.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;

class RunStartTest : public RoomGameTest {};

TEST_F(RunStartTest, RunStartStartsTheGameOnce) {
  ASSERT_TRUE(Load()) << output.text;
  g_DebuggerHold = true;
  Run_Start();
  EXPECT_EQ(g_RunState, RUN_STATE_RUNNING);
  EXPECT_FALSE(g_DebuggerHold);
  EXPECT_EQ(g_CurrentRoomIndex, kFirst);
  Take();
  Run_Start();
  EXPECT_TRUE(Take().empty()) << "a running game is not started again";
}

}  // namespace
