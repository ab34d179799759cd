// The builtin-variable rows through variable access by row, as compiled
// code reaches them: instance rows on an instance of the object fixture,
// game rows over the current room and the game-wide counters.
#include "runner/rooms/variables_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "runner/base/frame_timer.h"
#include "runner/foundation/variable_builtin.h"
#include "runner/instances/event_types.h"
#include "runner/rooms/frame_state.h"
#include "runner/rooms/room_table.h"
#include "runner/rooms/run_globals.h"
#include "runner/script/variable_access.h"
#include "runner/foundation/gc_container.h"
#include "tests/instances/object_file_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace object_file;

// The index given when a row is read or written without an array index; the alarm lines below show
// such an access landing on element 0.
constexpr int32_t kWhole = INT32_MIN;

// Runs each builtin row through Variable_GetValueDirect and Variable_SetValueDirect, the entry
// points compiled code uses. An instance is named as the target, or the global object when none is
// named.
class BuiltinVariablesTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    // R answers no-more-lives and no-more-health with its user-event row.
    auto objects = Objects();
    On(&*objects[kR], EVENT_OTHER, 6, kRUser0);
    On(&*objects[kR], EVENT_OTHER, 9, kRUser0);
    image = Image(17, objects);
    // The image must pass both compile passes before anything runs, because the event lookups in
    // the lives and health tests depend on it; on failure the compiler's output is shown.
    ASSERT_TRUE(BothPasses()) << output.text;
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    // Builds the row table that Variable_BuiltIn_Find searches; TearDown clears it and resets the
    // boundary, so each test starts from a fresh table.
    Variable_BuiltIn_Init();
  }
  void TearDown() override {
    Variable_BuiltIn_Clear();
    g_FirstGlobalBuiltinVariable = 0;
    // Resets the frame timer, which the room_speed tests change.
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
    ObjectFileTest::TearDown();
  }

  // Game rows are read on the global object when no instance is named.
  static KKObjectBase* Target(CInstance* self) {
    return self != nullptr ? static_cast<KKObjectBase*>(self) : g_JSGlobalObject;
  }
  // Looks up the row by name, reads it into a value that starts undefined, and converts it to a
  // real. The value is freed before returning, so the read leaves nothing allocated. A missing row
  // fails the test but still goes on.
  static double Get(CInstance* self, const char* name, int32_t index = kWhole) {
    const int32_t row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Variable_GetValueDirect(Target(self), row, index, &out, false, false)) << name;
    const double x = RValue_ToReal(&out);
    RValue_Free(&out);
    return x;
  }
  // Gives back the setter's own result, so a test can check whether a write was accepted apart
  // from whether it changed anything.
  static bool Set(CInstance* self, const char* name, double value, int32_t index = kWhole) {
    const int32_t row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    RValue v;
    RValue_SetReal(&v, value);
    return Variable_SetValueDirect(Target(self), row, index, &v);
  }

  // Every instance is placed at position 0,0 and depth 0 in the fixture's room.
  CInstance* Add(int32_t object_index) { return room.AddInstanceAtDepth(0, 0, 0, object_index); }

  CRoom room;
};

// Instance rows fill the table from row 0 ("x") up to the boundary, "debug_mode" is the first game
// row, and "font_texture_page_size" is the last of all rows.
TEST_F(BuiltinVariablesTest, InstanceRowsComeBeforeTheGameRows) {
  const int32_t boundary = g_FirstGlobalBuiltinVariable;
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_LT(Variable_BuiltIn_Find("in_sequence"), boundary);
  EXPECT_EQ(Variable_BuiltIn_Find("debug_mode"), boundary);
  EXPECT_GE(Variable_BuiltIn_Find("font_texture_page_size"), boundary);
  EXPECT_EQ(Variable_BuiltIn_Find("font_texture_page_size"), g_BuiltinVariableCount - 1);
}

TEST_F(BuiltinVariablesTest, PositionAlarmsAndFlags) {
  CInstance* i = Add(kR);
  EXPECT_TRUE(Set(i, "x", 12.25));
  EXPECT_TRUE(Set(i, "y", -3));
  EXPECT_EQ(i->x, 12.25f);
  EXPECT_EQ(Get(i, "y"), -3);
  // A position write marks the bounding box as needing to be recomputed.
  EXPECT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);

  // The alarm index rule: outside 0..11, and without an index, alarm 0.
  Set(i, "alarm", 2.9, 3);
  // The stored alarm is cut toward zero: 2.9 gives 2, and -2.9 gives -2, not -3.
  EXPECT_EQ(i->alarm[3], 2);
  Set(i, "alarm", -2.9, 3);
  EXPECT_EQ(i->alarm[3], -2);
  // Indices 12 and -1 both fall outside 0..11, so both writes go to alarm 0, which holds 9
  // afterwards.
  Set(i, "alarm", 9, 12);
  Set(i, "alarm", 9, -1);
  EXPECT_EQ(i->alarm[0], 9);
  EXPECT_EQ(Get(i, "alarm"), 9);
  EXPECT_EQ(Get(i, "alarm", 3), -2);

  // Of these flags, 0.4 reads back false and 0.6 true, so a real counts as true only from some
  // point between the two, not at any nonzero value.
  Set(i, "visible", 0.4);
  EXPECT_EQ(Get(i, "visible"), 0);
  Set(i, "persistent", -1);  // switch-single: -1 is on
  EXPECT_EQ(Get(i, "persistent"), 1);
  Set(i, "timeline_running", 0.6);
  EXPECT_EQ(Get(i, "timeline_running"), 1);
  Set(i, "timeline_loop", -1);  // switch: -1 is off
  EXPECT_EQ(Get(i, "timeline_loop"), 0);
  EXPECT_EQ(Get(i, "id"), i->id);
  EXPECT_EQ(Get(i, "object_index"), kR);
}

// Example: -90 is stored as 270, 720 as 0, and 370.5 as 10.5.
TEST_F(BuiltinVariablesTest, DirectionIsReducedModulo360AndSpeedsFollow) {
  CInstance* i = Add(kR);
  for (const auto& [value, stored] : {std::pair{-90.0, 270.0f}, {720.0, 0.0f}, {370.5, 10.5f}}) {
    Set(i, "direction", value);
    EXPECT_EQ(i->direction, stored) << value;
  }
  // hspeed 3 and vspeed 4 give speed 5. Turning to 180 keeps that speed, so hspeed becomes 5 × cos
  // 180 = -5.
  Set(i, "speed", 0);
  Set(i, "direction", 0);
  Set(i, "hspeed", 3);
  Set(i, "vspeed", 4);
  EXPECT_EQ(Get(i, "speed"), 5);
  Set(i, "direction", 180);
  EXPECT_EQ(Get(i, "hspeed"), -5);
}

TEST_F(BuiltinVariablesTest, ImageSingle) {
  CInstance* i = Add(kR);
  i->image_index = 3;
  // -1 turns animation on at speed 1 and leaves the frame where it was.
  Set(i, "image_single", -1);
  EXPECT_EQ(i->image_speed, 1.0f);
  EXPECT_EQ(i->image_index, 3.0f);
  // A frame number stops animation and jumps to that frame, which is what the row reads back while
  // the speed is 0.
  Set(i, "image_single", 2);
  EXPECT_EQ(i->image_speed, 0.0f);
  EXPECT_EQ(Get(i, "image_index"), 2);
  EXPECT_EQ(Get(i, "image_single"), 2);
  // Any nonzero speed makes the row read -1 again.
  i->image_speed = 0.5f;
  EXPECT_EQ(Get(i, "image_single"), -1);
}

// Without a physics world a read gives undefined. A write is refused with a message while a room
// is current, and accepted without a message when there is no room.
TEST_F(BuiltinVariablesTest, PhysicsRowsWithoutAWorld) {
  CInstance* i = Add(kR);
  RValue out;
  Variable_GetValueDirect(i, Variable_BuiltIn_Find("phy_mass"), kWhole, &out, false, false);
  EXPECT_EQ(RValue_Kind(&out), KIND_UNDEFINED);
  EXPECT_EQ(test_support::RaisedMessage([&] { Set(i, "phy_position_x", 5); }),
            "Can not set any physics properties as physics has not been in this room.");
  // The room is put back afterwards, because the other rows and TearDown expect one.
  g_CurrentRoom = nullptr;
  EXPECT_TRUE(Set(i, "phy_position_x", 5));
  g_CurrentRoom = &room;
}

// Before any write, the path and timeline rows read these defaults. One write to a path row
// creates the state, and timeline_speed then reads 1.
TEST_F(BuiltinVariablesTest, PathAndTimelineStateIsMadeOnFirstWrite) {
  CInstance* i = Add(kR);
  EXPECT_EQ(Get(i, "path_index"), -1);
  EXPECT_EQ(Get(i, "path_scale"), 0);
  EXPECT_EQ(Get(i, "timeline_index"), -1);
  EXPECT_EQ(Get(i, "timeline_speed"), -1);
  Set(i, "path_speed", 2);
  EXPECT_EQ(Get(i, "timeline_speed"), 1);
  // path_position is clamped to 0..1: 1.5 reads back as 1, and -0.2 as 0.
  Set(i, "path_position", 1.5);
  EXPECT_EQ(Get(i, "path_position"), 1);
  Set(i, "path_position", -0.2);
  EXPECT_EQ(Get(i, "path_position"), 0);
}

// Writing the current depth adds nothing to the list. A first real change adds one entry, and
// later changes before the list is handled add no more, while the stored depth still follows the
// last write.
TEST_F(BuiltinVariablesTest, DepthListsAChangeOnce) {
  CInstance* i = Add(kR);
  const int32_t before = g_DeferredInstanceLists.depth_changes.count;
  Set(i, "depth", i->depth);
  EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, before);
  Set(i, "depth", 40);
  Set(i, "depth", 40);
  Set(i, "depth", 41);
  EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, before + 1);
  EXPECT_EQ(i->depth, 41.0f);
}

TEST_F(BuiltinVariablesTest, LivesBelowOnePerformsNoMoreLivesOnce) {
  CInstance* r = Add(kR);
  Set(nullptr, "lives", 0);  // from the first value -1: nothing
  EXPECT_TRUE(g_calls.empty());
  // Only a drop from 1 or more to below 1 runs R's user event. The first 3 → 0 runs it; the
  // repeated 0 does not.
  Set(nullptr, "lives", 3);
  Set(nullptr, "lives", 0);
  Set(nullptr, "lives", 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, r, r, kR, EVENT_OTHER, 6}}));
  EXPECT_EQ(Get(nullptr, "lives"), 0);
}

// 0.5 is still above zero, so only the write of 0 runs the event.
TEST_F(BuiltinVariablesTest, HealthAtOrBelowZeroPerformsNoMoreHealth) {
  CInstance* r = Add(kR);
  Set(nullptr, "health", 0.5);
  EXPECT_TRUE(g_calls.empty());
  Set(nullptr, "health", 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, r, r, kR, EVENT_OTHER, 9}}));
}

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
TEST_F(BuiltinVariablesTest, CountersRoundToEven) {
  Set(nullptr, "score", 2.5);
  EXPECT_EQ(Get(nullptr, "score"), 2);
  Set(nullptr, "score", 3.5);
  EXPECT_EQ(Get(nullptr, "score"), 4);
}

TEST_F(BuiltinVariablesTest, TransitionKindAlwaysFallsBackToZero) {
  Set(nullptr, "transition_kind", 5);
  EXPECT_EQ(Get(nullptr, "transition_kind"), 0);
}

// 801.5 rounds to the even 802, and both spellings of background colour reach the same row.
TEST_F(BuiltinVariablesTest, RoomRowsAndTheirAbsentRoom) {
  Set(nullptr, "room_width", 801.5);
  EXPECT_EQ(room.width, 802);
  EXPECT_EQ(Get(nullptr, "room_width"), 802);
  Set(nullptr, "background_colour", 255);
  EXPECT_EQ(Get(nullptr, "background_color"), 255);
  // Without a room, the room rows read -1 and writes are accepted without effect. instance_id
  // reads -4, the same answer given past the last instance.
  g_CurrentRoom = nullptr;
  EXPECT_EQ(Get(nullptr, "room_width"), -1);
  EXPECT_TRUE(Set(nullptr, "room_width", 5));
  EXPECT_EQ(Get(nullptr, "instance_count"), -1);
  EXPECT_EQ(Get(nullptr, "instance_id", 0), -4);
  // The older mode's room_speed without a room: -1, nothing written.
  g_GameHeaderFlags.newer_runtime = false;
  EXPECT_EQ(Get(nullptr, "room_speed"), -1);
  EXPECT_TRUE(Set(nullptr, "room_speed", 60));
  g_CurrentRoom = &room;
}

// In both modes 0.4 is reported and leaves the speed at 30. 0.6 is accepted, and then reads 0.6 in
// the newer mode and 0 in the older one.
TEST_F(BuiltinVariablesTest, RoomSpeedRefusesBelowOneInBothModes) {
  for (bool newer : {false, true}) {
    g_GameHeaderFlags.newer_runtime = newer;
    room.speed = 30;
    FrameTimer_SetFPS(&g_FrameTimer, 30);
    EXPECT_TRUE(test_support::ReportsError([&] { Set(nullptr, "room_speed", 0.4); })) << newer;
    EXPECT_EQ(Get(nullptr, "room_speed"), 30) << newer;
    EXPECT_TRUE(Set(nullptr, "room_speed", 0.6)) << newer;
    EXPECT_EQ(Get(nullptr, "room_speed"), newer ? 0.6 : 0) << newer;
  }
}

TEST_F(BuiltinVariablesTest, InstancesOfTheRoomInListOrder) {
  CInstance* a = Add(kR);
  CInstance* b = Add(kA);
  EXPECT_EQ(Get(nullptr, "instance_count"), 2);
  EXPECT_EQ(Get(nullptr, "instance_id", 0), room.active.head->id);
  EXPECT_EQ(Get(nullptr, "instance_id", 1), room.active.head->room_next->id);
  // Index 2 is past the two instances, so it reads -4; earlier indices follow the active list from
  // its head.
  EXPECT_EQ(Get(nullptr, "instance_id", 2), -4);
  EXPECT_NE(a->id, b->id);
}

// With three rooms (0..2), a write asks for a room change instead of switching at once. Room 3
// does not exist and is reported. Room_Free drops the added rooms.
TEST_F(BuiltinVariablesTest, RoomAssignmentRequestsAChange) {
  for (int32_t i = 0; i < 3; ++i) Room_Add();
  Set(nullptr, "room", 2.5);  // halves go to even
  EXPECT_EQ(PendingRoom, 2);
  EXPECT_TRUE(test_support::ReportsError([&] { Set(nullptr, "room", 3); }));
  Room_Free();
}

TEST_F(BuiltinVariablesTest, FixedValues) {
  const double nan = Get(nullptr, "NaN");
  EXPECT_TRUE(std::isnan(nan));
  // The NaN this row gives has its sign bit set.
  EXPECT_TRUE(std::signbit(nan));
  EXPECT_EQ(Get(nullptr, "infinity"), INFINITY);
  RValue out;
  Variable_GetValueDirect(Target(nullptr), Variable_BuiltIn_Find("pointer_null"), kWhole, &out, false,
                          false);
  EXPECT_EQ(RValue_Kind(&out), KIND_PTR);
  Variable_GetValueDirect(Target(nullptr), Variable_BuiltIn_Find("pointer_invalid"), kWhole, &out, false,
                          false);
  EXPECT_EQ(RValue_Kind(&out), KIND_PTR);
  // pointer_invalid is a pointer whose bits are all ones.
  EXPECT_EQ(out.i64, -1);
}

}  // namespace
