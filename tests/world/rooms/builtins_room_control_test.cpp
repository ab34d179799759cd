// The room and game control builtins, called by name after loading: the
// pending room change each asks for, the ends of the room order, the exit
// code of game_end and the game-end scripts run once.
#include <gtest/gtest.h>

#include "room_game_fixture.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_exception.h"
#include "runner/data/data_file.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace room_game;
using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;

class RoomControlTest : public RoomGameTest {
 protected:
  // game_end tests leave an exit code in g_GameReturnCode, so it is put back to 0 before the base
  // fixture tears down.
  void TearDown() override {
    g_GameReturnCode = 0;
    Code_Function_Free();
    RoomGameTest::TearDown();
  }
  // Loads the room order kFirst, kSecond with optional extra chunks, then registers the
  // room-control rows so CallRow can find them by name. Nothing is registered if the load fails.
  bool LoadWithRows(ExtraChunks extra = nullptr) {
    if (!Load(Rooms(), {kFirst, kSecond}, extra)) return false;
    Function_RoomControl_Register();
    return true;
  }
};

TEST_F(RoomControlTest, RoomRowsAskForTheChangeAfterTheFrame) {
  ASSERT_TRUE(LoadWithRows()) << output.text;
  StartGame();
  // Each row only sets PendingRoom. The room stays kFirst, so room_restart asks for kFirst even
  // after a pending goto to kSecond.
  CallRow("room_goto", {Real(kSecond)});
  EXPECT_EQ(PendingRoom, kSecond);
  CallRow("room_restart");
  EXPECT_EQ(PendingRoom, kFirst);
  CallRow("room_goto_next");
  EXPECT_EQ(PendingRoom, kSecond);
  CallRow("game_restart");
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_RESTART);
  // Room 5 is not in the order, and kFirst has no room before it, so each raises the message
  // shown.
  EXPECT_EQ(RaisedMessage([] { CallRow("room_goto", {Real(5)}); }), "Unexisting room number: 5");
  EXPECT_EQ(RaisedMessage([] { CallRow("room_goto_previous"); }),
            "Moving to previous room before the first room.");

  struct Case {
    const char* row;
    int32_t room;
    double result;
  } cases[] = {{"room_next", kFirst, kSecond},     {"room_next", kSecond, -1},
               {"room_next", 9, -1},               {"room_previous", kSecond, kFirst},
               {"room_previous", kFirst, -1},      {"room_previous", -1, -1}};
  // From the last room, from the first room, and for a room that is not in the order (9 or -1),
  // room_next and room_previous give -1.
  for (const Case& c : cases) {
    EXPECT_EQ(CallReal(c.row, {Real(c.room)}), c.result) << c.row << " " << c.room;
  }
  EXPECT_EQ(CallReal("transition_exists", {Real(0)}), -1.0);
}

void GameEndList(datafile::DataFileWriter& w) {
  // BLEN holds a count of 1 followed by kRoomCode: the single game-end script that the hook below
  // stands for.
  datafile::Body& b = w.Chunk("BLEN");
  b.U32(1);
  b.U32(kRoomCode);
}

TEST_F(RoomControlTest, GameEndSetsTheExitCodeAndRunsTheScriptsOnce) {
  ASSERT_TRUE(LoadWithRows(GameEndList)) << output.text;
  struct Lent {
    // Lent points g_LoadedGameData at the test image for the rest of the test and clears it when
    // the scope ends, even when an assertion returns early.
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
  // Discards the calls made while the game started, so the counts below cover only game_end.
  Take();
  // The game-end script itself ends the game again.
  g_hooks[kRoomCode] = [](CInstance*) { CallRow("game_end", {Real(7)}); };
  CallRow("game_end", {Real(3)});
  // The outer game_end(3) runs the script once; the script's own game_end(7) runs nothing more but
  // overwrites the code.
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(g_GameReturnCode, 7) << "the inner call set the code but ran nothing";
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_END_GAME);
  RValue code;
  RValue_SetReal(&code, 3);
  // A later game_end through the VSL entry point still sets the code to 3 but runs no script: the
  // end scripts run once per game.
  VSL_game_end(1, &code);
  EXPECT_EQ(g_GameReturnCode, 3);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
