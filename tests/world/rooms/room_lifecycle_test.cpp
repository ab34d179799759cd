// The game and room lifecycle over the two-room game: the start order of
// the first room, persistent instances carried from room to room and back,
// a persistent room kept for the next visit, a room change asked for while
// the first room starts, and ending and restarting the game.
#include "runner/world/rooms/room_lifecycle.h"

#include <gtest/gtest.h>

#include "room_game_fixture.h"
#include "runner/data/options.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room_commands.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/run_state.h"

namespace {

using namespace room_game;

using Calls = std::vector<Call>;

constexpr int32_t kNoEvent = EVENT_CONTEXT_NONE;
constexpr int32_t kRoomCreation = EVENT_CONTEXT_ROOM_CREATION;
constexpr int32_t kInternal = 0;  // the id of the internal object's instance

// Walks the room's instance list from head through room_next, so the ids come out in list order,
// which the tests compare exactly; an empty list gives an empty vector.
std::vector<int32_t> Ids(const RoomInstanceList& list) {
  std::vector<int32_t> ids;
  for (const CInstance* i = list.head; i != nullptr; i = i->room_next) ids.push_back(i->id);
  return ids;
}

// The calls of the first room's start, in the room of that index.
Calls FirstRoomStart(int32_t room) {
  // Each instance runs its whole creation before the next one starts: pre-create event, pre-create
  // code, create event, then creation code. The keeper's record has no codes, so only its two
  // events appear.
  return {{kPreCreate, kFirstLogger, EVENT_PRE_CREATE, room},
          {kPreCreateCode, kFirstLogger, kNoEvent, room},
          {kCreate, kFirstLogger, EVENT_CREATE, room},
          {kCreationCode, kFirstLogger, kNoEvent, room},
          {kPreCreate, kKeeperId, EVENT_PRE_CREATE, room},
          {kCreate, kKeeperId, EVENT_CREATE, room}};
}

class LifecycleTest : public RoomGameTest {};

// After every instance is created, Game Start runs for all of them. Then the room's creation code
// runs on the internal instance, and Room Start comes last.
TEST_F(LifecycleTest, TheFirstRoomStartsInItsOrder) {
  ASSERT_TRUE(Load()) << output.text;
  StartGame();
  Calls expected = FirstRoomStart(kFirst);
  expected.insert(expected.end(), {{kGameStart, kFirstLogger, EVENT_OTHER, kFirst},
                                   {kGameStart, kKeeperId, EVENT_OTHER, kFirst},
                                   {kRoomCode, kInternal, kRoomCreation, kFirst},
                                   {kRoomStart, kFirstLogger, EVENT_OTHER, kFirst},
                                   {kRoomStart, kKeeperId, EVENT_OTHER, kFirst}});
  EXPECT_EQ(Take(), expected);
  ASSERT_NE(Current(), nullptr);
  // LiveRooms holds the running room at the room's index, and it is a different object from the
  // template that Room_Get returns.
  EXPECT_EQ(Current(), LiveRooms.items[kFirst]);
  EXPECT_NE(Current(), Room_Get(kFirst)) << "a copy of the template runs";
  EXPECT_EQ(Current()->background_colour, kFirstColour);
  EXPECT_EQ(Ids(Current()->active), (std::vector<int32_t>{kFirstLogger, kKeeperId}));
  EXPECT_EQ(Ids(Room_Get(kFirst)->active), std::vector<int32_t>{}) << "the template holds none";
  EXPECT_NE(Instance_FindByID(kFirstLogger)->instance_flags & INSTANCE_FLAG_CREATE_DONE, 0u);
  // After the first start, the running room's created-id count is still 0.
  EXPECT_EQ(Current()->created_id_count, 0);
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_NONE);
  EXPECT_EQ(g_CurrentEventContext.event_type, kNoEvent) << "put back after the room's code";
}

TEST_F(LifecycleTest, RoomCreationCodeRunsOnTheGlobalObjectInTheObjectRuntime) {
  ASSERT_TRUE(Load()) << output.text;
  // With object_runtime set, the room code's call records -1 as its instance instead of kInternal.
  // std::find checks only that the call is there, not where it falls.
  g_GameHeaderFlags.object_runtime = true;
  StartGame();
  const Calls calls = Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), Call{kRoomCode, -1, kRoomCreation, kFirst}),
            calls.end());
}

TEST_F(LifecycleTest, APersistentInstanceIsCarriedAcrossRoomsAndBack) {
  ASSERT_TRUE(Load()) << output.text;
  StartGame();
  CInstance* keeper = Instance_FindByID(kKeeperId);
  // Throws away the start's calls, so the next Take holds only the calls of the switch.
  Take();

  SwitchRoom(kSecond);
  // The keeper gets Room End but no clean-up, because it is carried. Only the second room's logger
  // is created.
  EXPECT_EQ(Take(), (Calls{{kRoomEnd, kFirstLogger, EVENT_OTHER, kFirst},
                           {kRoomEnd, kKeeperId, EVENT_OTHER, kFirst},
                           {kCleanUp, kFirstLogger, EVENT_CLEANUP, kFirst},
                           {kPreCreate, kSecondLogger, EVENT_PRE_CREATE, kSecond},
                           {kCreate, kSecondLogger, EVENT_CREATE, kSecond},
                           {kRoomStart, kSecondLogger, EVENT_OTHER, kSecond},
                           {kRoomStart, kKeeperId, EVENT_OTHER, kSecond}}))
      << "the non-persistent room goes with the clean-up of its instances; the keeper's "
         "creation events do not run again";
  // The first room is not persistent, so its live slot is emptied when the game leaves it.
  EXPECT_EQ(LiveRooms.items[kFirst], nullptr);
  EXPECT_EQ(Ids(Current()->active), (std::vector<int32_t>{kSecondLogger, kKeeperId}));
  EXPECT_EQ(Instance_FindByID(kKeeperId), keeper) << "the same instance";
  EXPECT_EQ(Instance_FindByID(kFirstLogger), nullptr);
  EXPECT_NE(keeper->instance_flags & INSTANCE_FLAG_CARRIED, 0u);

  // Going back rebuilds the first room from its template. Its logger's creation and the room code
  // run again.
  SwitchRoom(kFirst);
  Calls expected = {{kRoomEnd, kSecondLogger, EVENT_OTHER, kSecond},
                    {kRoomEnd, kKeeperId, EVENT_OTHER, kSecond},
                    {kCleanUp, kSecondLogger, EVENT_CLEANUP, kSecond},
                    {kPreCreate, kFirstLogger, EVENT_PRE_CREATE, kFirst},
                    {kPreCreateCode, kFirstLogger, kNoEvent, kFirst},
                    {kCreate, kFirstLogger, EVENT_CREATE, kFirst},
                    {kCreationCode, kFirstLogger, kNoEvent, kFirst},
                    {kRoomCode, kInternal, kRoomCreation, kFirst},
                    {kRoomStart, kFirstLogger, EVENT_OTHER, kFirst},
                    {kRoomStart, kKeeperId, EVENT_OTHER, kFirst}};
  EXPECT_EQ(Take(), expected) << "no Game Start, and the keeper is not made again";
  EXPECT_EQ(Ids(Current()->active), (std::vector<int32_t>{kFirstLogger, kKeeperId}))
      << "the room's own record of the keeper's id is not made while the keeper comes in";
  EXPECT_EQ(Instance_FindByID(kKeeperId), keeper);
}

// The room's end looks for persistent instances only once one has been
// seen: the keeper, persistent through its object, is the first of the run.
TEST_F(LifecycleTest, TheFirstPersistentInstanceOfTheRunIsCarried) {
  // Clears the flags held for the run before loading, so the keeper's creation is the first
  // persistent instance seen.
  g_InstanceFlagsHeld = 0;
  ASSERT_TRUE(Load()) << output.text;
  StartGame();
  CInstance* keeper = Instance_FindByID(kKeeperId);
  ASSERT_NE(keeper, nullptr);
  SwitchRoom(kSecond);
  EXPECT_EQ(Ids(Current()->active), (std::vector<int32_t>{kSecondLogger, kKeeperId}));
  EXPECT_EQ(Instance_FindByID(kKeeperId), keeper);
}

TEST_F(LifecycleTest, APersistentRoomIsKeptForTheNextVisit) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  // Marks only the first room persistent, before Load reads the records.
  rooms[kFirst]->persistent = true;
  ASSERT_TRUE(Load(rooms)) << output.text;
  StartGame();
  CRoom* kept = Current();
  CInstance* logger = Instance_FindByID(kFirstLogger);
  Take();

  SwitchRoom(kSecond);
  EXPECT_EQ(LiveRooms.items[kFirst], kept);
  // The kept room still lists its logger, but the carried keeper is no longer in its list.
  EXPECT_EQ(Ids(kept->active), std::vector<int32_t>{kFirstLogger}) << "the keeper left";
  EXPECT_EQ(Instance_FindByID(kFirstLogger), nullptr) << "out of the id map while away";
  // The kept logger has left the object's instance list as well, so only one logger is counted.
  EXPECT_EQ(Object_FindByIndex(kLogger)->instances.count, 1) << "only the second room's logger";
  // Drops the switch's calls, since the earlier test already checks them.
  Take();

  SwitchRoom(kFirst);
  // A kept room is resumed, not rebuilt: coming back into it gives only Room End, clean-up and
  // Room Start.
  EXPECT_EQ(Take(), (Calls{{kRoomEnd, kSecondLogger, EVENT_OTHER, kSecond},
                           {kRoomEnd, kKeeperId, EVENT_OTHER, kSecond},
                           {kCleanUp, kSecondLogger, EVENT_CLEANUP, kSecond},
                           {kRoomStart, kFirstLogger, EVENT_OTHER, kFirst},
                           {kRoomStart, kKeeperId, EVENT_OTHER, kFirst}}))
      << "neither creation events nor the room's code run again";
  EXPECT_EQ(Current(), kept);
  EXPECT_EQ(Instance_FindByID(kFirstLogger), logger);
  EXPECT_EQ(Ids(kept->active), (std::vector<int32_t>{kFirstLogger, kKeeperId}));
}

TEST_F(LifecycleTest, ARoomChangeAskedForDuringTheFirstStartSkipsItsGameAndRoomStart) {
  ASSERT_TRUE(Load()) << output.text;
  // The logger's creation code asks for the second room. The keeper is still created, and the room
  // code still runs, before the change is taken. Game Start and the first room's Room Start are
  // skipped.
  g_hooks[kCreationCode] = [](CInstance*) { Command_RoomGoto(kSecond, 0); };
  StartGame();
  Calls expected = FirstRoomStart(kFirst);
  expected.insert(expected.end(), {{kRoomCode, kInternal, kRoomCreation, kFirst},
                                   {kRoomEnd, kFirstLogger, EVENT_OTHER, kFirst},
                                   {kRoomEnd, kKeeperId, EVENT_OTHER, kFirst},
                                   {kCleanUp, kFirstLogger, EVENT_CLEANUP, kFirst},
                                   {kPreCreate, kSecondLogger, EVENT_PRE_CREATE, kSecond},
                                   {kCreate, kSecondLogger, EVENT_CREATE, kSecond},
                                   {kRoomStart, kSecondLogger, EVENT_OTHER, kSecond},
                                   {kRoomStart, kKeeperId, EVENT_OTHER, kSecond}});
  EXPECT_EQ(Take(), expected)
      << "the keeper's creation events pass the gate as a persistent instance's; Game Start "
         "never runs";
  EXPECT_EQ(g_CurrentRoomIndex, kSecond);
  // Starting the second room consumes the pending change.
  EXPECT_EQ(PendingRoom, ROOM_CHANGE_NONE);
}

TEST_F(LifecycleTest, EndingTheGameRunsGameEndAndFreesEveryRoom) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  rooms[kFirst]->persistent = true;
  ASSERT_TRUE(Load(rooms)) << output.text;
  StartGame();
  SwitchRoom(kSecond);
  Take();

  // The calls are recorded against the current room, kSecond, even for the kept first room's
  // logger, which is cleaned up last.
  EndGame();
  EXPECT_EQ(Take(), (Calls{{kRoomEnd, kSecondLogger, EVENT_OTHER, kSecond},
                           {kRoomEnd, kKeeperId, EVENT_OTHER, kSecond},
                           {kCleanUp, kKeeperId, EVENT_CLEANUP, kSecond},
                           {kGameEnd, kSecondLogger, EVENT_OTHER, kSecond},
                           {kGameEnd, kKeeperId, EVENT_OTHER, kSecond},
                           {kCleanUp, kSecondLogger, EVENT_CLEANUP, kSecond},
                           {kCleanUp, kFirstLogger, EVENT_CLEANUP, kSecond}}))
      << "the persistent instance's clean-up comes before Game End; the kept room's "
         "instances get theirs as it goes";
  // Every live room is freed, including the kept first room.
  EXPECT_EQ(LiveRooms.count, 0);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(Instance_FindByID(kKeeperId), nullptr);
}

TEST_F(LifecycleTest, ARestartStartsAFreshGame) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  rooms[kFirst]->persistent = true;
  ASSERT_TRUE(Load(rooms)) << output.text;
  StartGame();
  SwitchRoom(kSecond);
  // Sets the score between start and end so the test can show that neither EndGame nor StartGame
  // resets it.
  g_RunGlobals.score = 7;
  EndGame();
  Take();

  StartGame();
  Calls expected = FirstRoomStart(kFirst);
  expected.insert(expected.end(), {{kGameStart, kFirstLogger, EVENT_OTHER, kFirst},
                                   {kGameStart, kKeeperId, EVENT_OTHER, kFirst},
                                   {kRoomCode, kInternal, kRoomCreation, kFirst},
                                   {kRoomStart, kFirstLogger, EVENT_OTHER, kFirst},
                                   {kRoomStart, kKeeperId, EVENT_OTHER, kFirst}});
  EXPECT_EQ(Take(), expected)
      << "the kept room and the persistent instance are gone: all is made anew";
  // The count is 2 here while the second room's slot is empty. The second room has not been
  // visited since the restart.
  EXPECT_EQ(LiveRooms.count, 2);
  EXPECT_EQ(LiveRooms.items[kSecond], nullptr);
  EXPECT_EQ(Ids(Current()->active), (std::vector<int32_t>{kFirstLogger, kKeeperId}));
  EXPECT_EQ(g_RunGlobals.score, 7) << "only the game's preparation resets the counters";
}

TEST_F(LifecycleTest, ThePreparationResetsTheGameCounters) {
  // Puts non-default values in before Load, so each expectation below shows the value that
  // loading's preparation wrote.
  g_RunGlobals.score = 5;
  g_RunGlobals.lives = 3;
  g_RunGlobals.cursor_sprite = 2;
  g_RunGlobals.transition_kind = 4;
  g_FrameCounter = 9;
  // Zeroes the draw colour so the test can see it copied back from draw_colour_start.
  g_GameOptions.draw_colour = 0;
  ASSERT_TRUE(Load()) << output.text;
  // The expected values below are checked only with the fixture's game set to newer_runtime.
  ASSERT_TRUE(g_GameHeaderFlags.newer_runtime);
  EXPECT_EQ(g_RunGlobals.score, 0);
  EXPECT_EQ(g_RunGlobals.lives, -1);
  EXPECT_EQ(g_RunGlobals.cursor_sprite, -1);
  EXPECT_EQ(g_RunGlobals.transition_kind, 0);
  EXPECT_EQ(g_FrameCounter, 0);
  EXPECT_EQ(g_GameOptions.draw_colour, g_GameOptions.draw_colour_start);
}

TEST_F(LifecycleTest, AGameWithoutARoomToStartRunsWithNoRoom) {
  // Starts at room 7, which names none of the two rooms. The game starts with no current room,
  // makes no calls and writes the message.
  ASSERT_TRUE(Load(Rooms(), {7})) << output.text;
  StartGame();
  EXPECT_EQ(Current(), nullptr);
  EXPECT_TRUE(Take().empty());
  EXPECT_NE(output.text.find("No room 7 to start"), std::string::npos) << output.text;
}

}  // namespace
