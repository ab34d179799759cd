// The builtin-variable rows through variable access by row, as compiled
// code reaches them: instance rows on an instance of the object fixture,
// game rows over the current room and the game-wide counters.
#include "runner/world/rooms/variables_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"
#include "tests/support/runtime_test_support.h"
#include "tests/world/instances/object_file_fixture.h"

namespace {

using namespace object_file;

// kWhole is passed as the index when a row is read or written without one; INT32_MIN lies below
// any real slot.
constexpr int32_t kWhole = INT32_MIN;

class BuiltinVariablesTest : public ObjectFileTest {
 protected:
  // R gets two extra event rows so the lives and health tests can see them. The fixture's room
  // becomes the current room, so game rows read and write it. The last instance id is set to
  // 100000, so instances added here take ids above that. Init builds the row table every test
  // uses.
  void SetUp() override {
    ObjectFileTest::SetUp();
    // R answers no-more-lives and no-more-health with its user-event row.
    auto objects = Objects();
    On(&*objects[kR], EVENT_OTHER, 6, kRUser0);
    On(&*objects[kR], EVENT_OTHER, 9, kRUser0);
    image = Image(17, objects);
    ASSERT_TRUE(BothPasses()) << output.text;
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    Variable_BuiltIn_Init();
  }
  // The row table, the first-global-row mark and the frame rate are reset here, so later tests do
  // not see values left by this one.
  void TearDown() override {
    Variable_BuiltIn_Clear();
    g_FirstGlobalBuiltinVariable = 0;
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
    ObjectFileTest::TearDown();
  }

  // Game rows are read on the global object when no instance is named.
  static KKObjectBase* Target(CInstance* self) {
    return self != nullptr ? static_cast<KKObjectBase*>(self) : g_JSGlobalObject;
  }
  static double Get(CInstance* self, const char* name, int32_t index = kWhole) {
    // A row name that is not in the table, or a read that fails, fails the test with the row's
    // name; the value is always turned into a real and freed before it is returned.
    const int32_t row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Variable_GetValueDirect(Target(self), row, index, &out, false, false)) << name;
    const double x = RValue_ToReal(&out);
    RValue_Free(&out);
    return x;
  }
  // The setter's result is returned, so a test can check whether a write was accepted even when it
  // changes nothing.
  static bool Set(CInstance* self, const char* name, double value, int32_t index = kWhole) {
    const int32_t row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    RValue v;
    RValue_SetReal(&v, value);
    return Variable_SetValueDirect(Target(self), row, index, &v);
  }

  // Each added instance goes into the fixture's room at 0,0 with depth 0.
  CInstance* Add(int32_t object_index) { return room.AddInstanceAtDepth(0, 0, 0, object_index); }

  // The room that g_CurrentRoom points at during every test.
  CRoom room;
};

// Every row in its place, with the rows that take no assignment.
TEST_F(BuiltinVariablesTest, RowsStandInTheirOrder) {
  static const char* const kInstanceRows[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction",
    "speed", "friction", "gravity", "gravity_direction", "in_collision_tree", "object_index",
    "id", "alarm", "solid", "visible", "persistent", "depth", "bbox_left", "bbox_right",
    "bbox_top", "bbox_bottom", "sprite_index", "image_index", "image_single", "image_number",
    "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "image_xscale",
    "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed", "mask_index",
    "path_index", "path_position", "path_positionprevious", "path_speed", "path_scale",
    "path_orientation", "path_endaction", "timeline_index", "timeline_position", "timeline_speed",
    "timeline_running", "timeline_loop", "async_load", "event_data", "iap_data", "phy_rotation",
    "phy_position_x", "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x",
    "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping",
    "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass",
    "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
    "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
    "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa",
    "delta_time", "webgl_enabled", "layer", "in_sequence", "sequence_instance",
  };
  static const char* const kGameRows[] = {
    "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3",
    "argument4", "argument5", "argument6", "argument7", "argument8", "argument9", "argument10",
    "argument11", "argument12", "argument13", "argument14", "argument15", "argument_count",
    "debug_mode", "pointer_invalid", "pointer_null", "undefined", "NaN", "infinity", "room",
    "room_first", "room_last", "transition_kind", "transition_steps", "score", "lives", "health",
    "game_id", "game_display_name", "game_project_name", "game_save_id", "working_directory",
    "temp_directory", "program_directory", "instance_count", "instance_id", "room_width",
    "room_height", "room_caption", "room_speed", "room_persistent", "background_color",
    "background_showcolor", "background_colour", "background_showcolour", "background_visible",
    "background_foreground", "background_index", "background_x", "background_y",
    "background_width", "background_height", "background_htiled", "background_vtiled",
    "background_xscale", "background_yscale", "background_hspeed", "background_vspeed",
    "background_blend", "background_alpha", "view_enabled", "view_current", "view_visible",
    "view_xview", "view_yview", "view_wview", "view_hview", "view_xport", "view_yport",
    "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder", "view_hspeed",
    "view_vspeed", "view_object", "view_surface_id", "view_camera", "mouse_x", "mouse_y",
    "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar",
    "keyboard_string", "cursor_sprite", "show_score", "show_lives", "show_health",
    "caption_score", "caption_lives", "caption_health", "fps", "fps_real", "current_time",
    "current_year", "current_month", "current_day", "current_weekday", "current_hour",
    "current_minute", "current_second", "event_type", "event_number", "event_object",
    "event_action", "error_occurred", "error_last", "application_surface",
    "font_texture_page_size", "os_type", "os_device", "os_version", "os_browser", "browser_width",
    "browser_height",
  };
  static const char* const kReadOnly[] = {
    "in_collision_tree", "object_index", "id", "bbox_left", "bbox_right", "bbox_top",
    "bbox_bottom", "image_number", "sprite_width", "sprite_height", "sprite_xoffset",
    "sprite_yoffset", "path_index", "async_load", "event_data", "iap_data", "phy_mass",
    "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
    "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
    "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa",
    "delta_time", "webgl_enabled", "in_sequence", "sequence_instance", "argument_relative",
    "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined", "NaN",
    "infinity", "room_first", "room_last", "game_id", "game_display_name", "game_project_name",
    "game_save_id", "working_directory", "temp_directory", "program_directory", "instance_count",
    "instance_id", "background_width", "background_height", "view_current", "mouse_x", "mouse_y",
    "fps", "fps_real", "current_time", "current_year", "current_month", "current_day",
    "current_weekday", "current_hour", "current_minute", "current_second", "event_type",
    "event_number", "event_object", "event_action", "application_surface", "os_type", "os_device",
    "os_version", "os_browser", "browser_width", "browser_height",
  };
  // There are 89 instance rows, from row 0, and then 124 game rows, which makes 213; the first
  // game row is therefore 89.
  ASSERT_EQ(g_FirstGlobalBuiltinVariable, 89);
  ASSERT_EQ(g_BuiltinVariableCount, 213);
  std::set<std::string> read_only(std::begin(kReadOnly), std::end(kReadOnly));
  int32_t row = 0;
  for (const char* const* list : {kInstanceRows, kGameRows}) {
    // The lists are walked through plain pointers, which carry no length, so each list's count is
    // given here by hand.
    const int32_t count = list == kInstanceRows ? 89 : 124;
    for (int32_t i = 0; i < count; ++i, ++row) {
      EXPECT_STREQ(Variable_BuiltIn_GetName(row), list[i]) << row;
      // A row takes assignment exactly when its name is missing from the read-only list.
      EXPECT_EQ(g_BuiltinVariables[row].can_set, read_only.count(list[i]) == 0) << list[i];
    }
  }
}

TEST_F(BuiltinVariablesTest, PositionAlarmsAndFlags) {
  CInstance* i = Add(kR);
  EXPECT_TRUE(Set(i, "x", 12.25));
  EXPECT_TRUE(Set(i, "y", -3));
  EXPECT_EQ(i->x, 12.25f);
  EXPECT_EQ(Get(i, "y"), -3);
  // Writing a position marks the instance's bounding box as dirty.
  EXPECT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);

  // The alarm index rule: outside 0..11, and without an index, alarm 0.
  Set(i, "alarm", 2.9, 3);
  // The alarm value is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(i->alarm[3], 2);
  Set(i, "alarm", -2.9, 3);
  EXPECT_EQ(i->alarm[3], -2);
  // An index of 12 or of -1 lands on alarm 0, as does a read with no index.
  Set(i, "alarm", 9, 12);
  Set(i, "alarm", 9, -1);
  EXPECT_EQ(i->alarm[0], 9);
  EXPECT_EQ(Get(i, "alarm"), 9);
  EXPECT_EQ(Get(i, "alarm", 3), -2);

  // Visible and timeline_running go by rounding: 0.4 turns the flag off and 0.6 turns it on. The
  // held flags are cleared first, so the persistent check sees only this write.
  Set(i, "visible", 0.4);
  EXPECT_EQ(Get(i, "visible"), 0);
  g_InstanceFlagsHeld = 0;
  Set(i, "persistent", -1);  // switch-single: -1 is on
  EXPECT_EQ(Get(i, "persistent"), 1);
  EXPECT_NE(g_InstanceFlagsHeld & INSTANCE_FLAG_PERSISTENT, 0u) << "noted for the room's end";
  Set(i, "timeline_running", 0.6);
  EXPECT_EQ(Get(i, "timeline_running"), 1);
  Set(i, "timeline_loop", -1);  // switch: -1 is off
  EXPECT_EQ(Get(i, "timeline_loop"), 0);
  EXPECT_EQ(Get(i, "id"), i->id);
  EXPECT_EQ(Get(i, "object_index"), kR);
}

TEST_F(BuiltinVariablesTest, DirectionIsReducedModulo360AndSpeedsFollow) {
  CInstance* i = Add(kR);
  // Each direction is reduced into 0..360: -90 becomes 270, 720 becomes 0 and 370.5 becomes 10.5.
  for (const auto& [value, stored] : {std::pair{-90.0, 270.0f}, {720.0, 0.0f}, {370.5, 10.5f}}) {
    Set(i, "direction", value);
    EXPECT_EQ(i->direction, stored) << value;
  }
  Set(i, "speed", 0);
  Set(i, "direction", 0);
  Set(i, "hspeed", 3);
  Set(i, "vspeed", 4);
  // The speed is worked out from the components: hspeed 3 and vspeed 4 give speed 5. Turning the
  // direction to 180 then keeps the speed and gives hspeed -5.
  EXPECT_EQ(Get(i, "speed"), 5);
  Set(i, "direction", 180);
  EXPECT_EQ(Get(i, "hspeed"), -5);
}

TEST_F(BuiltinVariablesTest, ImageSingle) {
  CInstance* i = Add(kR);
  i->image_index = 3;
  // Setting image_single to -1 restarts animation at speed 1 and leaves the frame where it was.
  // Any other value sets the frame to that value and stops the animation. Reading it gives the
  // frame while the speed is 0 and -1 otherwise.
  Set(i, "image_single", -1);
  EXPECT_EQ(i->image_speed, 1.0f);
  EXPECT_EQ(i->image_index, 3.0f);
  Set(i, "image_single", 2);
  EXPECT_EQ(i->image_speed, 0.0f);
  EXPECT_EQ(Get(i, "image_index"), 2);
  EXPECT_EQ(Get(i, "image_single"), 2);
  i->image_speed = 0.5f;
  EXPECT_EQ(Get(i, "image_single"), -1);
}

// The fixture's room has no physics world, so reading phy_mass gives undefined and writing a
// position raises the message below. With no current room at all, the same write is accepted and
// does nothing.
TEST_F(BuiltinVariablesTest, PhysicsRowsWithoutAWorld) {
  CInstance* i = Add(kR);
  RValue out;
  Variable_GetValueDirect(i, Variable_BuiltIn_Find("phy_mass"), kWhole, &out, false, false);
  EXPECT_EQ(RValue_Kind(&out), KIND_UNDEFINED);
  EXPECT_EQ(test_support::RaisedMessage([&] { Set(i, "phy_position_x", 5); }),
            "Can not set any physics properties as physics has not been in this room.");
  g_CurrentRoom = nullptr;
  EXPECT_TRUE(Set(i, "phy_position_x", 5));
  g_CurrentRoom = &room;
}

TEST_F(BuiltinVariablesTest, PathAndTimelineStateIsMadeOnFirstWrite) {
  CInstance* i = Add(kR);
  // Before any write, the path and timeline rows read -1, 0, -1 and -1.
  EXPECT_EQ(Get(i, "path_index"), -1);
  EXPECT_EQ(Get(i, "path_scale"), 0);
  EXPECT_EQ(Get(i, "timeline_index"), -1);
  EXPECT_EQ(Get(i, "timeline_speed"), -1);
  Set(i, "path_speed", 2);
  // After path_speed is first written, timeline_speed reads 1 instead of -1.
  EXPECT_EQ(Get(i, "timeline_speed"), 1);
  Set(i, "path_position", 1.5);
  // path_position is held within 0..1: 1.5 gives 1 and -0.2 gives 0.
  EXPECT_EQ(Get(i, "path_position"), 1);
  Set(i, "path_position", -0.2);
  EXPECT_EQ(Get(i, "path_position"), 0);
}

TEST_F(BuiltinVariablesTest, DepthListsAChangeOnce) {
  CInstance* i = Add(kR);
  const int32_t before = g_DeferredInstanceLists.depth_changes.count;
  // Writing the depth the instance already has lists nothing. The writes 40, 40 and 41 then add a
  // single entry, and the depth ends at 41.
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
  // The lives event fires only on a drop from 1 or more to below 1. So -1 to 0 performs nothing, 3
  // to 0 performs event other 6 on R once, and the second 0 performs nothing.
  Set(nullptr, "lives", 0);  // from the first value -1: nothing
  EXPECT_TRUE(g_calls.empty());
  Set(nullptr, "lives", 3);
  Set(nullptr, "lives", 0);
  Set(nullptr, "lives", 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, r, r, kR, EVENT_OTHER, 6}}));
  EXPECT_EQ(Get(nullptr, "lives"), 0);
}

TEST_F(BuiltinVariablesTest, HealthAtOrBelowZeroPerformsNoMoreHealth) {
  CInstance* r = Add(kR);
  // A health of 0.5 is still above zero and performs nothing; 0 performs event other 9 on R.
  Set(nullptr, "health", 0.5);
  EXPECT_TRUE(g_calls.empty());
  Set(nullptr, "health", 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, r, r, kR, EVENT_OTHER, 9}}));
}

TEST_F(BuiltinVariablesTest, CountersRoundToEven) {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  Set(nullptr, "score", 2.5);
  EXPECT_EQ(Get(nullptr, "score"), 2);
  Set(nullptr, "score", 3.5);
  EXPECT_EQ(Get(nullptr, "score"), 4);
}

TEST_F(BuiltinVariablesTest, TransitionKindAlwaysFallsBackToZero) {
  // A kind of 5 is not kept; the row reads 0 afterwards.
  Set(nullptr, "transition_kind", 5);
  EXPECT_EQ(Get(nullptr, "transition_kind"), 0);
}

TEST_F(BuiltinVariablesTest, RoomRowsAndTheirAbsentRoom) {
  // 801.5 rounds to the even 802, the same rule the counters follow.
  Set(nullptr, "room_width", 801.5);
  EXPECT_EQ(room.width, 802);
  EXPECT_EQ(Get(nullptr, "room_width"), 802);
  Set(nullptr, "background_colour", 255);
  // background_color and background_colour read and write the same value.
  EXPECT_EQ(Get(nullptr, "background_color"), 255);
  g_CurrentRoom = nullptr;
  // With no current room, room_width reads -1 and its write is accepted without effect;
  // instance_count reads -1 and instance_id reads -4.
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

TEST_F(BuiltinVariablesTest, RoomSpeedRefusesBelowOneInBothModes) {
  // In both modes, 0.4 is refused with an error and leaves 30. 0.6 is accepted: the newer mode
  // keeps 0.6, while the older mode then reads 0.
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
  // instance_id[n] walks the room's active list from its head, and an index past the end reads -4.
  EXPECT_EQ(Get(nullptr, "instance_id", 0), room.active.head->id);
  EXPECT_EQ(Get(nullptr, "instance_id", 1), room.active.head->room_next->id);
  EXPECT_EQ(Get(nullptr, "instance_id", 2), -4);
  EXPECT_NE(a->id, b->id);
}

TEST_F(BuiltinVariablesTest, RoomAssignmentRequestsAChange) {
  // Three added rooms make 2 the last valid index. 2.5 rounds to 2 and becomes the pending room, 3
  // is past the end and is reported, and Room_Free releases the added rooms.
  for (int32_t i = 0; i < 3; ++i) Room_Add();
  Set(nullptr, "room", 2.5);  // halves go to even
  EXPECT_EQ(PendingRoom, 2);
  EXPECT_TRUE(test_support::ReportsError([&] { Set(nullptr, "room", 3); }));
  Room_Free();
}

TEST_F(BuiltinVariablesTest, FixedValues) {
  // NaN reads with its sign bit set.
  const double nan = Get(nullptr, "NaN");
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(nan));
  EXPECT_EQ(Get(nullptr, "infinity"), INFINITY);
  RValue out;
  Variable_GetValueDirect(Target(nullptr), Variable_BuiltIn_Find("pointer_null"), kWhole, &out, false,
                          false);
  EXPECT_EQ(RValue_Kind(&out), KIND_PTR);
  Variable_GetValueDirect(Target(nullptr), Variable_BuiltIn_Find("pointer_invalid"), kWhole, &out, false,
                          false);
  EXPECT_EQ(RValue_Kind(&out), KIND_PTR);
  // Both pointer rows read as pointers; pointer_invalid holds -1.
  EXPECT_EQ(out.i64, -1);
}

// Reads a row into a value the caller frees.
RValue Read(const char* name, int32_t index = kWhole) {
  RValue out;
  // The value starts undefined, so a read that writes nothing still hands back a value that can be
  // freed.
  RValue_SetUndefined(&out);
  Variable_GetValueDirect(g_JSGlobalObject, Variable_BuiltIn_Find(name), index, &out, false,
                          false);
  return out;
}

// Anything that is not a string gives a marker text, so a string comparison against it fails
// visibly.
std::string Text(const char* name) {
  RValue out = Read(name);
  std::string text = RValue_Kind(&out) == KIND_STRING ? out.str->text : "<not a string>";
  RValue_Free(&out);
  return text;
}

void SetText(const char* name, const char* text) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, text);
  Variable_SetValueDirect(g_JSGlobalObject, Variable_BuiltIn_Find(name), kWhole, &v);
  // The local value is released after the write, whether or not the row kept the string.
  RValue_Free(&v);
}

TEST_F(BuiltinVariablesTest, ArgumentsOfTheRunningScript) {
  RValue args[2];
  RValue_SetReal(&args[0], 10);
  RValue_SetReal(&args[1], 20);
  // For the life of this scope the two values are the running script's arguments, so
  // argument_count reads 2.
  CurrentArgsScope current(args, 2);
  EXPECT_EQ(Get(nullptr, "argument_count"), 2);
  EXPECT_EQ(Get(nullptr, "argument1"), 20);
  // argument2 is past the count and reads undefined, while the indexed read argument[2] is
  // reported as an error.
  RValue beyond = Read("argument2");
  EXPECT_EQ(RValue_Kind(&beyond), KIND_UNDEFINED);
  EXPECT_EQ(Get(nullptr, "argument", 1), 20);
  EXPECT_TRUE(test_support::ReportsError([&] { RValue v = Read("argument", 2); RValue_Free(&v); }));
  // An index of 20 is past 15, so the write lands in slot 0.
  Set(nullptr, "argument", 7, 20);
  EXPECT_EQ(args[0].real, 7) << "an index past 15 writes slot 0";
  // Slots 5 and above lie beyond the two arguments, so neither the named write nor the indexed one
  // changes anything.
  Set(nullptr, "argument5", 9);
  Set(nullptr, "argument", 9, 5);
  EXPECT_EQ(args[1].real, 20) << "slots past the count are not written";
}

TEST_F(BuiltinVariablesTest, TheWorkingDirectoryIsFixedOnceFromTheGamePath) {
  // The directory is cut after a separator. A path with only backslashes keeps up to its last
  // backslash. "games/a\\b.win" keeps "games/", so the forward slash decides here. A separator
  // only at the start, or none at all, gives an empty directory.
  const std::pair<const char*, const char*> cases[] = {
      {"/games/hive/data.win", "/games/hive/"},
      {"C:\\games\\hive\\data.win", "C:\\games\\hive\\"},
      {"games/a\\b.win", "games/"},
      {"data.win", ""},
      {"/data.win", ""},
  };
  for (const auto& [path, directory] : cases) {
    // The directory is freed before each case because once set, Init leaves it as it is.
    Variable_BuiltIn_FreeWorkingDirectory();
    Variable_BuiltIn_InitWorkingDirectory(path);
    EXPECT_EQ(Text("working_directory"), directory) << path;
  }
  Variable_BuiltIn_InitWorkingDirectory("/elsewhere/data.win");
  // The last case left an empty directory, and this later Init does not replace it.
  EXPECT_EQ(Text("working_directory"), "") << "fixed once";
  const std::string temp = Text("temp_directory");
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
}

TEST_F(BuiltinVariablesTest, SlotRowsTakeSlotZeroOutsideTheirRange) {
  // background_visible[9] is outside its range and lands in slot 0.
  Set(nullptr, "background_visible", 1, 9);
  EXPECT_TRUE(room.backgrounds[0].visible);
  // view_xview keeps the fraction, while view_xport rounds to an integer with halves to even: 10.7
  // gives 11 and 10.5 gives 10.
  Set(nullptr, "view_xview", 10.7, 2);
  EXPECT_FLOAT_EQ(room.views[2].xview, 10.7f);
  Set(nullptr, "view_xport", 10.7, 2);
  EXPECT_EQ(room.views[2].xport, 11);
  Set(nullptr, "view_xport", 10.5, 2);
  EXPECT_EQ(room.views[2].xport, 10);
  EXPECT_EQ(Get(nullptr, "view_xport"), room.views[0].xport);
  EXPECT_EQ(Get(nullptr, "background_width", 3), 0) << "no background resource";
  g_CurrentRoom = nullptr;
  // With no current room, the view and background rows read -1 or 0. The write to view_surface_id
  // is accepted but does not reach the room, as the check after the room is restored shows.
  EXPECT_EQ(Get(nullptr, "view_camera", 1), -1);
  EXPECT_TRUE(Set(nullptr, "view_surface_id", 4, 1));
  EXPECT_EQ(Get(nullptr, "background_width"), 0);
  EXPECT_EQ(Get(nullptr, "view_current"), -1);
  g_CurrentRoom = &room;
  EXPECT_EQ(room.views[1].surface_id, -1);
}

TEST_F(BuiltinVariablesTest, CaptionsAndTheLastErrorShareTheAssignedString) {
  EXPECT_EQ(Text("caption_score"), "");
  SetText("caption_score", "Score: ");
  EXPECT_EQ(Text("caption_score"), "Score: ");
  // A number written to caption_score leaves the old caption. A number written to room_caption
  // instead clears it to null, which then reads as an empty string.
  Set(nullptr, "caption_score", 5);
  EXPECT_EQ(Text("caption_score"), "Score: ") << "only a string becomes a caption";
  SetText("room_caption", "Hive");
  EXPECT_STREQ(room.caption, "Hive");
  Set(nullptr, "room_caption", 5);
  EXPECT_EQ(room.caption, nullptr);
  EXPECT_EQ(Text("room_caption"), "");
  SetText("error_last", "stung");
  EXPECT_EQ(Text("error_last"), "stung");
  // error_occurred rounds 0.6 to 1.
  Set(nullptr, "error_occurred", 0.6);
  EXPECT_EQ(Get(nullptr, "error_occurred"), 1);
  // The caption string this test stored in the run globals is released here, because TearDown does
  // not release it.
  g_RunGlobals.caption_score = RefCountedString_ReleaseNull(g_RunGlobals.caption_score);
}

TEST_F(BuiltinVariablesTest, ALayerTheRoomLacksLeavesTheInstanceOnNone) {
  CInstance* self = Add(kR);
  // Layer 5 is not in the room: the write is accepted and the instance reads layer -1.
  EXPECT_TRUE(Set(self, "layer", 5));
  EXPECT_EQ(Get(self, "layer"), -1);
  RValue surface = Read("application_surface");
  EXPECT_EQ(surface.real, double(int32_t(0xFEEEDEADu))) << "no application surface yet";
}

// A getter that answers every read with 7, paired with a setter that accepts any write, to stand
// in a row's place.
bool GetSeven(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, 7);
  return true;
}
bool SetAnything(CInstance*, int32_t, RValue*) { return true; }

// A provided row keeps its place; a provided setter cannot make a read-only
// row writable.
TEST_F(BuiltinVariablesTest, ProvidedAccessorsTakeTheRowsPlace) {
  const int32_t row = Variable_BuiltIn_Find("mouse_x");
  // Accessors are taken at Init. Clearing the provision after Init leaves the row reading 7 until
  // the next Init, which brings back the row's own value of 0. The row's index and its read-only
  // mark stay the same throughout.
  Variable_BuiltIn_Provide("mouse_x", GetSeven, SetAnything);
  Variable_BuiltIn_Init();
  Variable_BuiltIn_Provide("mouse_x", nullptr, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Find("mouse_x"), row);
  EXPECT_EQ(Get(nullptr, "mouse_x"), 7);
  EXPECT_FALSE(g_BuiltinVariables[row].can_set);
  Variable_BuiltIn_Init();
  EXPECT_EQ(Get(nullptr, "mouse_x"), 0);
}

}  // namespace
