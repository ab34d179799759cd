// The room and game commands: the pending room change each asks for, the
// errors of rooms that do not exist or lie past the order's ends, and the
// game-end scripts that run once.
#include "runner/world/rooms/room_commands.h"

#include <gtest/gtest.h>

#include "room_game_fixture.h"
#include "runner/data/data_file.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/run_globals.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace room_game;
using test_support::RaisedMessage;
using test_support::ReportsError;

class CommandTest : public RoomGameTest {};

TEST_F(CommandTest, GoingToARoomAsksForItAfterTheFrame) {
  ASSERT_TRUE(Load()) << output.text;
  StartGame();
  // A nonzero transition kind, to show that the goto resets it to 0.
  g_RunGlobals.transition_kind = 5;
  Command_RoomGoto(kSecond, 3);
  EXPECT_EQ(PendingRoom, kSecond);
  EXPECT_EQ(g_RunGlobals.transition_kind, 0);
  EXPECT_EQ(g_CurrentRoomIndex, kFirst) << "nothing switches at once";
  // From the first room the next one is the second, already pending, so nothing changes.
  Command_RoomGotoNext(0);
  EXPECT_EQ(PendingRoom, kSecond);
  // A restart replaces the pending room with the restart marker.
  Command_GameRestart();
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_RESTART);
}

TEST_F(CommandTest, RoomsThatDoNotExistRaiseAndQuitWhenErrorsAreSuppressed) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  // An absent third record, so index 2 names a room that does not exist, while 7 and -1 lie
  // outside the table.
  rooms.push_back(std::nullopt);
  ASSERT_TRUE(Load(rooms)) << output.text;
  StartGame();
  struct Case {
    void (*command)();
    const char* message;
  };
  const Case cases[] = {
      {[] { Command_RoomGoto(7, 0); }, "Unexisting room number: 7"},
      {[] { Command_RoomGoto(2, 0); }, "Unexisting room number: 2"},
      {[] { Command_RoomGoto(-1, 0); }, "Unexisting room number: -1"},
      {[] { Command_RoomGotoPrevious(0); }, "Moving to previous room before the first room."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(RaisedMessage(c.command), c.message);
    PendingRoom = ROOM_CHANGE_NONE;
    // With errors suppressed the same command reports the error and asks to quit instead.
    EXPECT_TRUE(ReportsError(c.command));
    EXPECT_EQ(PendingRoom, ROOM_CHANGE_QUIT);
  }

  // From the second, last room there is no next room, while the previous one is the first.
  SwitchRoom(kSecond);
  EXPECT_EQ(RaisedMessage([] { Command_RoomGotoNext(0); }),
            "Moving to next room after the last room.");
  Command_RoomGotoPrevious(0);
  EXPECT_EQ(PendingRoom, kFirst);
}

// Writes a BLEN chunk: a count of 2, then the rows to run, kRoomCode and kCreationCode.
void GameEndList(datafile::DataFileWriter& w) {
  datafile::Body& b = w.Chunk("BLEN");
  b.U32(2);
  b.U32(kRoomCode);
  b.U32(kCreationCode);
}

TEST_F(CommandTest, TheGameEndScriptsRunOnceOnTheGlobalObject) {
  ASSERT_TRUE(Load(Rooms(), {kFirst, kSecond}, GameEndList)) << output.text;
  // The list is read from the loaded image, which the passes here do not
  // own.
  struct Lent {
    // Points the loaded image at the test's image while lent is in scope and clears it on leaving.
    explicit Lent(std::vector<uint8_t>& image) {
      g_LoadedGameData.image = image.data();
      g_LoadedGameData.size = int32_t(image.size());
    }
    ~Lent() {
      g_LoadedGameData.image = nullptr;
      g_LoadedGameData.size = 0;
    }
  } lent(image);
  StartGame();
  Take();
  // Static, because the hook is a captureless lambda turned into a function pointer.
  static bool running = false;
  g_hooks[kRoomCode] = [](CInstance*) { running = Command_GameEndRunning(); };
  Command_GameEnd();
  // Both run in list order on the global object (self -1), with no event context, in the first
  // room.
  EXPECT_EQ(Take(), (std::vector<Call>{{kRoomCode, -1, EVENT_CONTEXT_NONE, kFirst},
                                       {kCreationCode, -1, EVENT_CONTEXT_NONE, kFirst}}));
  EXPECT_TRUE(running);
  EXPECT_FALSE(Command_GameEndRunning());
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_END_GAME);

  PendingRoom = ROOM_CHANGE_NONE;
  // A second call runs nothing, yet still asks to end the game.
  Command_GameEnd();
  EXPECT_TRUE(Take().empty()) << "the list is spent";
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_END_GAME);
}

}  // namespace
