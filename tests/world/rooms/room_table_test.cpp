// The room table: empty entries, names, the room order walks, rooms added,
// duplicated and assigned at run time; the instance records added and
// cleared at run time; and the room's slot services.
#include "runner/world/rooms/room_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "room_game_fixture.h"
#include "runner/base/memory_manager.h"
#include "runner/core/script/code_object.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/room_ids.h"

namespace {

using namespace room_game;

std::vector<int32_t> Ids(const RoomInstanceList& list) {
  std::vector<int32_t> ids;
  for (const CInstance* i = list.head; i != nullptr; i = i->room_next) ids.push_back(i->id);
  return ids;
}

std::vector<int32_t> Created(const std::vector<Call>& calls) {
  std::vector<int32_t> ids;
  for (const Call& c : calls) {
    if (c.row == kCreate) ids.push_back(c.self);
  }
  return ids;
}

class RoomTableTest : public RoomGameTest {};

// Inserting an empty entry at position 1 moves the second room to index 2, so the table counts
// three entries of which two are used. Lookups at the empty slot, one past the end (3) and at -1
// all give a null room, and the name lookups give "<undefined>".
TEST_F(RoomTableTest, AnEmptyEntryIsCountedButHoldsNoRoom) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  rooms.insert(rooms.begin() + 1, std::nullopt);
  ASSERT_TRUE(Load(rooms, {0, 2})) << output.text;
  EXPECT_EQ(Room_Count(), 3);
  EXPECT_EQ(Room_CountUsed(), 2);
  EXPECT_FALSE(Room_Exists(1));
  EXPECT_EQ(Room_Get(1), nullptr);
  EXPECT_EQ(Room_Get(3), nullptr);
  EXPECT_EQ(Room_Get(-1), nullptr);
  EXPECT_STREQ(Room_GetName(0), "rm_first");
  EXPECT_STREQ(Room_GetName(1), "<undefined>");
  EXPECT_STREQ(Room_GetName(3), "<undefined>");
  EXPECT_EQ(Room_Find("rm_second"), 2);
  EXPECT_EQ(Room_Find("RM_SECOND"), -1) << "names match exactly";
  EXPECT_STREQ(g_ErrorServices.room_name(2), "rm_second");
}

// Each case puts its own room order into the game header and then checks the four walks, where -1
// means there is no such room. For example, in {3, 1, 4, 2} room 9 is absent, so next gives the
// second entry (1) and previous gives the second-to-last (4). A single-entry order has neither a
// next nor a previous room, and an empty order answers -1 everywhere.
TEST_F(RoomTableTest, TheOrderWalks) {
  struct Case {
    std::vector<int32_t> order;
    int32_t room;
    int32_t next, previous, first, last;
  };
  const Case cases[] = {
      {{0, 1, 2}, 0, 1, 1, 0, 2},
      {{0, 1, 2}, 1, 2, 0, 0, 2},
      // A room named twice: next after its last place below the end,
      // previous before its first place above the start.
      {{0, 1, 0, 2}, 0, 2, 1, 0, 2},
      // A room outside the order: the second and second-to-last entries.
      {{3, 1, 4, 2}, 9, 1, 4, 3, 2},
      {{5}, 5, -1, -1, 5, 5},
      {{}, 0, -1, -1, -1, -1},
  };
  ASSERT_TRUE(Load()) << output.text;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "room " << c.room << " of " << c.order.size());
    // The order array is freed and allocated again through the memory manager for each case, so
    // the header always holds a buffer of exactly the case's size; an empty order leaves a null
    // pointer with a count of 0.
    MM_Free(g_GameHeader.room_order);
    g_GameHeader.room_order = nullptr;
    g_GameHeader.room_order_count = int32_t(c.order.size());
    if (!c.order.empty()) {
      g_GameHeader.room_order =
          static_cast<int32_t*>(MM_Alloc(c.order.size() * sizeof(int32_t)));
      std::memcpy(g_GameHeader.room_order, c.order.data(), c.order.size() * sizeof(int32_t));
    }
    EXPECT_EQ(Room_Next(c.room), c.next);
    EXPECT_EQ(Room_Previous(c.room), c.previous);
    EXPECT_EQ(Room_First(), c.first);
    EXPECT_EQ(Room_Last(), c.last);
  }
}

// Twelve copies of the second room's record fill indices 0 to 11, so the added room lands at index
// 12 and its name carries that index. It owns a record of its own, with no instance records.
TEST_F(RoomTableTest, AnAddedRoomHasARecordOfItsOwn) {
  std::vector<std::optional<datafile::RoomRecord>> rooms(12, Rooms()[kSecond]);
  ASSERT_TRUE(Load(rooms)) << output.text;
  EXPECT_EQ(Room_Add(), 12);
  const CRoom* added = Room_Get(12);
  EXPECT_STREQ(Room_GetName(12), "__newroom12");
  EXPECT_EQ(added->speed, 30);
  EXPECT_EQ(added->record_speed, 30);
  EXPECT_TRUE(added->owns_record);
  EXPECT_EQ(added->instance_record_count, 0);
  EXPECT_EQ(added->code_text, nullptr) << "a room made at run time has no code text";
}

TEST_F(RoomTableTest, ADuplicateCopiesTheRoomAndItsRecordsWithoutInstances) {
  ASSERT_TRUE(Load()) << output.text;
  // Index 5 is past the two loaded rooms, so the duplicate is refused with -1. The copy of the
  // first room takes the next index, 2.
  EXPECT_EQ(Room_Duplicate(5), -1);
  const int32_t copy = Room_Duplicate(kFirst);
  EXPECT_EQ(copy, 2);
  const CRoom* room = Room_Get(copy);
  EXPECT_STREQ(room->name, "__newroom2");
  EXPECT_EQ(room->background_colour, kFirstColour);
  // The creation-code pointer is the same as the source's, while the two instance records are
  // copied into the new room's own record; no live instance is made until the room starts.
  EXPECT_EQ(room->creation_code, Room_Get(kFirst)->creation_code) << "shared";
  EXPECT_TRUE(room->owns_record);
  EXPECT_EQ(room->instance_record_count, 2);
  EXPECT_EQ(room->active.count, 0);
}

TEST_F(RoomTableTest, AnAssignedRoomMakesTheSourcesInstancesWhenItStarts) {
  ASSERT_TRUE(Load()) << output.text;
  // The assignment is refused when either the target or the source is not a room.
  EXPECT_FALSE(Room_Assign(kSecond, 7));
  EXPECT_FALSE(Room_Assign(7, kFirst));
  ASSERT_TRUE(Room_Assign(kSecond, kFirst));
  const CRoom* target = Room_Get(kSecond);
  EXPECT_STREQ(target->name, "rm_second") << "the entry keeps its name";
  EXPECT_EQ(target->background_colour, kFirstColour);
  EXPECT_EQ(target->active.count, 0) << "a template holds no instances";
  EXPECT_EQ(Instance_FindByID(kFirstLogger), nullptr);

  // The game is started and the calls it makes are drained first, so the next drain sees only what
  // the room switch made.
  StartGame();
  Take();
  SwitchRoom(kSecond);
  EXPECT_EQ(Created(Take()), std::vector<int32_t>{kFirstLogger})
      << "the keeper comes in instead of being made again";
  // The switch creates only the first room's logger; the keeper is already alive and comes in
  // after it in the active list.
  EXPECT_EQ(Ids(g_CurrentRoom->active), (std::vector<int32_t>{kFirstLogger, kKeeperId}));
}

TEST_F(RoomTableTest, AnAddedInstanceRecordRunsNoOtherInstancesCode) {
  ASSERT_TRUE(Load()) << output.text;
  // Code-table index 0 holds the first room's creation code.
  ASSERT_EQ(Code_GetByIndex(0)->index, kRoomCode);
  // The new record's id is one past the last id in use, and the room's last-instance counter moves
  // to it at once.
  const int32_t id = Room_Get(kSecond)->AddInstanceRecord(5.7f, -2.2f, kLogger);
  EXPECT_EQ(id, kSecondLogger + 1);
  EXPECT_EQ(Room_LastInstanceId(), id) << "the id is taken at once";

  StartGame();
  Take();
  SwitchRoom(kSecond);
  const std::vector<Call> calls = Take();
  EXPECT_EQ(Created(calls), (std::vector<int32_t>{kSecondLogger, id}));
  for (const Call& c : calls) {
    if (c.self != id) continue;
    // The added instance appears only on its pre-create, create and room-start rows, because its
    // record carries no creation code.
    EXPECT_TRUE(c.row == kPreCreate || c.row == kCreate || c.row == kRoomStart) << c;
  }
  const CInstance* added = Instance_FindByID(id);
  ASSERT_NE(added, nullptr);
  // The record's x and y were 5.7 and -2.2; both are cut toward zero, giving 5 and -2.
  EXPECT_EQ(added->x, 5.0f);
  EXPECT_EQ(added->y, -2.0f);
  EXPECT_EQ(added->creation_code, nullptr);

  // Every later start makes it again.
  SwitchRoom(kFirst);
  SwitchRoom(kSecond);
  EXPECT_EQ(Created(Take()), (std::vector<int32_t>{kFirstLogger, kSecondLogger, id}));
}

TEST_F(RoomTableTest, ClearedInstanceRecordsMakeNoInstances) {
  ASSERT_TRUE(Load()) << output.text;
  // With the second room's records cleared, only the keeper, which was already alive, is in the
  // room after the switch.
  Room_Get(kSecond)->ClearInstanceRecords();
  StartGame();
  Take();
  SwitchRoom(kSecond);
  EXPECT_TRUE(Created(Take()).empty());
  EXPECT_EQ(Ids(g_CurrentRoom->active), std::vector<int32_t>{kKeeperId});
}

TEST_F(RoomTableTest, FreeingAllLeavesNoRoom) {
  ASSERT_TRUE(Load()) << output.text;
  StartGame();
  // Freeing all rooms after the start also clears the current room and the live-room list, and it
  // takes the instances with them.
  Room_FreeAll();
  EXPECT_EQ(g_CurrentRoom, nullptr);
  EXPECT_EQ(LiveRooms.count, 0);
  EXPECT_EQ(Room_Count(), 0);
  EXPECT_EQ(Room_First(), -1);
  EXPECT_EQ(Instance_FindByID(kFirstLogger), nullptr);
}

TEST(RoomSlotsTest, BackgroundsScrollWhetherVisibleOrNot) {
  CRoom room;
  room.backgrounds[0].visible = true;
  room.backgrounds[0].hspeed = 2;
  room.backgrounds[7].vspeed = -1.5f;
  // Each call adds hspeed and vspeed to the offsets whatever the visible flag, so two calls give 0
  // + 2 + 2 = 4 for background 0 and -1.5 × 2 = -3 for background 7.
  room.ScrollBackgrounds();
  room.ScrollBackgrounds();
  EXPECT_EQ(room.backgrounds[0].x, 4.0f);
  EXPECT_EQ(room.backgrounds[7].y, -3.0f);
}

TEST(RoomSlotsTest, TilesSortByDepthLargestFirstKeepingEqualsInOrder) {
  // A room of its own builds its tiles from the records it copies.
  CRoom room;
  RoomTileRecord records[4] = {};
  const int32_t depths[4] = {1, 5, 1, 9};
  for (int32_t k = 0; k < 4; ++k) {
    records[k].depth = depths[k];
    records[k].id = k;
  }
  room.tile_records = static_cast<RoomTileRecord*>(MM_Alloc(sizeof records));
  std::memcpy(room.tile_records, records, sizeof records);
  room.tile_record_count = 4;
  CRoom copy;
  copy.owns_record = true;
  // Because the copy owns its record, CopyFrom builds its tiles from the source's four tile
  // records.
  copy.CopyFrom(&room, false, false);
  ASSERT_EQ(copy.tile_count, 4);
  copy.SortTilesByDepth();
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < copy.tile_count; ++k) ids.push_back(copy.tiles[k].id);
  // Depths 1, 5, 1, 9 sort from the largest down to 9 (id 3), 5 (id 1), 1 (id 0), 1 (id 2); the
  // two depth-1 tiles keep their first order.
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 0, 2}));
}

TEST(RoomSlotsTest, SequenceElementIdsTakeTheLastIntoAGap) {
  CRoom room;
  for (int32_t id : {4, 5, 6, 7}) room.AddSequenceElementId(id);
  // Removing 5 moves the last id, 7, into its slot, which gives {4, 7, 6}. Removing 99, which is
  // absent, changes nothing, and the capacity stays at 4.
  room.RemoveSequenceElementId(5);
  room.RemoveSequenceElementId(99);
  EXPECT_EQ(std::vector<int32_t>(room.sequence_element_ids,
                                 room.sequence_element_ids + room.sequence_element_count),
            (std::vector<int32_t>{4, 7, 6}));
  EXPECT_EQ(room.sequence_element_capacity, 4);
}

}  // namespace
