// Touch gestures from scripted timelines: which events each recogniser
// posts, with which map values, to which instances.
#include "runner/input/devices/gestures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/builtins_gesture.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/gesture_two_finger.h"
#include "runner/input/devices/input_state.h"
#include "runner/render/display.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_event.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;

// One handler call: the event number, the receiving instance's object index, and the event_data
// map read back as numbers.
struct Delivered {
  int32_t number;
  int32_t object;
  std::map<std::string, double> values;
};

std::vector<Delivered> g_delivered;
int64_t g_now = 0;
// The fixture's room, so Record can add instances during a delivery.
CRoom* g_room = nullptr;
// An object whose instance the next handler makes, or -1.
int32_t g_spawn_object = -1;
// The next handler destroys event_data and makes a map in its slot.
bool g_replace_map = false;
// Handle of the map Record makes when g_replace_map is set; -1 until then, and destroyed by the
// test that sets the flag.
int32_t g_replacement_map = -1;

// Empty for a handle with no live map; otherwise every key by its text, with the value's real
// field.
std::map<std::string, double> MapValues(int32_t handle) {
  std::map<std::string, double> values;
  const CDS_Map* map = DsMap_Get(handle);
  if (map == nullptr) return values;
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    values[TextOf(*key)] = map->Find(key)->value.real;
  }
  return values;
}

// The delivery is recorded before any spawn or map swap, so its values are event_data as posted;
// std::exchange resets each flag so only one call acts on it.
RValue& Record(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_delivered.push_back(
      {g_CurrentEventContext.event_number, self->object_index, MapValues(g_EventData)});
  if (g_spawn_object >= 0) {
    const int32_t object = std::exchange(g_spawn_object, -1);
    // The new instance at (0, 0) with sprite 0 covers (10, 10), where DeliveryRules taps.
    g_room->AddInstanceAtDepth(0, 0, 0, object)->SetSpriteIndex(0);
  }
  if (std::exchange(g_replace_map, false)) {
    // The posted map is destroyed from inside the handler;
    // AHandlerReplacingEventDataKeepsTheNewMap checks that the pass's later cleanup leaves the new
    // map alive.
    DsMap_Destroy(g_EventData);
    g_replacement_map = DsMap_Create();
  }
  return result;
}

// One sprite of one frame, 21 pixels square at its origin.
bool FindSprite(int32_t sprite, InstanceSprite* out) {
  // Any sprite index but 0 is unknown; sprite 0 spans x to x + 20 and y to y + 20.
  if (sprite != 0) return false;
  *out = {1, 0, 0, 0, 0, 20, 20, false, false};
  return true;
}

// Record is the only compiled function, so every recorded delivery came through it.
const CompiledCodeRow kRows[] = {{"vsl_Record", Record, nullptr}};

// Times are microseconds: 0.16 s is 160000 here.
int64_t FakeNow() { return g_now; }
// 96 pixels to the inch on both axes: 10 pixels are 10/96 inch.
void Dpi96(float* x, float* y) { *x = *y = 96; }

constexpr int64_t kStep = 16667;  // one step at 60 per second

// One finger's state in a step: device, down, position.
struct Finger {
  // Device 0 goes through the mouse handlers, every other device through IO_OnTouch.
  int32_t device;
  bool down;
  int32_t x, y;
};

class GesturesTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // OlderRuntimePostsNothing clears this to show that gestures depend on it.
    g_GameHeaderFlags.compiled_mode = true;
    g_GameHeaderFlags.newer_runtime = true;
    CompiledCode_SetTable(kRows, 1);
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    room.width = 640;
    room.height = 480;
    // Record spawns instances through g_room.
    g_room = &room;
    g_CurrentRoom = &room;
    saved_width = g_D3DDisplay.back_buffer_width;
    saved_height = g_D3DDisplay.back_buffer_height;
    // The back buffer matches the room, so posX, rawposX and guiposX agree, as
    // MapValuesOfTapsAndDrags expects.
    g_D3DDisplay.back_buffer_width = 640;
    g_D3DDisplay.back_buffer_height = 480;
    for (int32_t i = 0; i < 4; ++i) Object_AddInternal();  // objects 0..3
    g_InstanceSpriteServices.find = FindSprite;
    g_GestureServices = {FakeNow, Dpi96};
    g_delivered.clear();
    // g_now is a file-level global that an earlier test may have moved.
    g_now = 0;
    IO_StartStep();  // the first commit only takes the current state
  }
  void TearDown() override {
    g_D3DDisplay.back_buffer_width = saved_width;
    g_D3DDisplay.back_buffer_height = saved_height;
    g_pObjectContainer = nullptr;
    // Flags a test set but no handler consumed must not carry into the next test.
    g_spawn_object = -1;
    g_replace_map = false;
    Gestures_Reset();
    GestureEvents_Reset();
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    CompiledCode_SetTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  // Handlers of type 13 for the numbers on an object; an instance of it
  // covering (x, y) .. (x + 20, y + 20) unless placed is false.
  CInstance* Handling(int32_t index, const std::vector<int32_t>& numbers, int32_t x = 0,
                      int32_t y = 0, bool placed = true) {
    // Numbers below 64 are instance events, 64 and above their global twins, matching
    // Gesture_EventNumber's + 64.
    CObjectClass* object = Object_FindByIndex(index);
    for (int32_t number : numbers) {
      auto* handler = new ObjectEvent();
      handler->owner = index;
      handler->code = new CCode(0);
      Object_KeepEvent(handler);
      object->AddEvent(EVENT_GESTURE, number, handler);
    }
    ObjectLists_Rebuild();
    // Unplaced objects get only handlers, for instances Record makes later.
    if (!placed) return nullptr;
    CInstance* instance = room.AddInstanceAtDepth(float(x), float(y), 0, index);
    instance->SetSpriteIndex(0);
    return instance;
  }

  // One step at time t: device 0 through the window handlers, the others
  // as touches; then the input commit and the update pass.
  void Step(int64_t t, const std::vector<Finger>& fingers) {
    // Mouse input goes in before the commit and touches after it; a button change is sent only
    // when it differs from IO_MouseButtonDown, so a held finger gives one press and one release.
    for (const Finger& f : fingers) {
      if (f.device == 0) {
        IO_OnMouseMove(f.x, f.y);
        if (f.down && !IO_MouseButtonDown(1, 0)) IO_OnMouseButtonDown(1, f.x, f.y);
        if (!f.down && IO_MouseButtonDown(1, 0)) IO_OnMouseButtonUp(1, f.x, f.y);
      }
    }
    IO_StartStep();
    for (const Finger& f : fingers) {
      if (f.device != 0) IO_OnTouch(f.device, f.down, f.x, f.y);
    }
    g_now = t;
    Gesture_Update();
  }

  // The numbers delivered, as "number@object".
  static std::vector<std::string> Numbers() {
    // Every delivery, global ones included, in delivery order.
    std::vector<std::string> out;
    for (const Delivered& d : g_delivered) {
      out.push_back(std::to_string(d.number) + "@" + std::to_string(d.object));
    }
    return out;
  }

  CRoom room;
  int32_t saved_width = 0;
  int32_t saved_height = 0;
};

// One step: its time before the 10 s shift, each finger's state, and the deliveries it must
// produce.
struct TimelineStep {
  int64_t time;
  std::vector<Finger> fingers;
  std::vector<std::string> expected;  // "number@object" in delivery order
};

struct Timeline {
  const char* name;
  // Copied into g_GestureSettings.tap_count for the whole timeline.
  bool tap_count;
  std::vector<TimelineStep> steps;
};

// Object 1 takes every instance event at (0,0)..(20,20); object 2 every
// global one, away from the finger.
TEST_F(GesturesTest, OneFingerTimelines) {
  // Instance events 0 to 5 on object 1, global events 64 to 69 on object 2.
  std::vector<int32_t> instance_numbers;
  std::vector<int32_t> global_numbers;
  for (int32_t k = 0; k <= 5; ++k) {
    instance_numbers.push_back(k);
    global_numbers.push_back(64 + k);
  }
  Handling(1, instance_numbers);
  // Object 2's box (300, 300)..(320, 320) is under no finger, so it only sees globals.
  Handling(2, global_numbers, 300, 300);
  const Finger up{0, false, 10, 10};
  // Limits are crossed only strictly: the uncounted tap fires at kStep + 100001 and not at 100000,
  // the held drag at 160001 and not at 160000; moving 10 pixels is 10/96, about 0.104 inch, past
  // 0.1, so that drag starts in the step after the press.
  const Timeline timelines[] = {
      {"quick tap, counting: the tap in the lift's pass",
       true,
       {{0, {{0, true, 10, 10}}, {}}, {kStep, {up}, {"0@1", "64@2"}}, {2 * kStep, {up}, {}}}},
      {"second touch near and soon: tap 2 then double tap in the second lift's pass",
       true,
       {{0, {{0, true, 10, 10}}, {}},
        {kStep, {up}, {"0@1", "64@2"}},
        {2 * kStep, {{0, true, 12, 10}}, {}},
        {3 * kStep, {{0, false, 12, 10}}, {"0@1", "64@2", "1@1", "65@2"}},
        {10 * kStep, {{0, false, 12, 10}}, {}}}},
      {"quick tap, not counting: one tap 0.1 s after the lift",
       false,
       {{0, {{0, true, 10, 10}}, {}},
        {kStep, {up}, {}},
        {kStep + 100000, {up}, {}},
        {kStep + 100001, {up}, {"0@1", "64@2"}}}},
      {"not counting, second touch far: a tap at the second touch, which starts anew",
       false,
       {{0, {{0, true, 10, 10}}, {}},
        {kStep, {up}, {}},
        {2 * kStep, {{0, true, 200, 10}}, {"64@2"}},
        {3 * kStep, {{0, false, 200, 10}}, {}},
        {3 * kStep + 100001, {{0, false, 200, 10}}, {"64@2"}}}},
      {"not counting, second touch near: a double tap on the lift",
       false,
       {{0, {{0, true, 10, 10}}, {}},
        {kStep, {up}, {}},
        {2 * kStep, {{0, true, 11, 11}}, {}},
        {3 * kStep, {{0, false, 11, 11}}, {"1@1", "65@2"}}}},
      {"held still past 0.16 s: a drag with zero diffs, ended without flick",
       true,
       {{0, {{0, true, 10, 10}}, {}},
        {160000, {{0, true, 10, 10}}, {}},
        {160001, {{0, true, 10, 10}}, {"2@1", "66@2"}},
        {160001 + kStep, {{0, true, 10, 10}}, {}},
        {160001 + 2 * kStep, {up}, {"4@1", "68@2"}}}},
      {"moved past 0.1 inch: a drag, dragging, and a flick on a fast lift",
       true,
       {{0, {{0, true, 10, 10}}, {}},
        {kStep, {{0, true, 20, 10}}, {"2@1", "66@2"}},
        {2 * kStep, {{0, true, 25, 10}}, {"3@1", "67@2"}},
        {3 * kStep, {{0, false, 25, 10}}, {"4@1", "68@2", "5@1", "69@2"}}}},
  };
  for (const Timeline& timeline : timelines) {
    g_GestureSettings.tap_count = timeline.tap_count;
    for (size_t i = 0; i < timeline.steps.size(); ++i) {
      const TimelineStep& step = timeline.steps[i];
      g_delivered.clear();
      // Each timeline's times are shifted 10 s past zero, the value g_now is reset to after the
      // run-out.
      Step(step.time + 10000000, step.fingers);
      EXPECT_EQ(Numbers(), step.expected) << timeline.name << ", step " << i;
    }
    // Let everything run out before the next timeline.
    Step(30000000, {up});
    Step(30000000 + 1000000, {up});
    Step(30000000 + 2000000, {up});
    EXPECT_EQ(g_Gestures.count, 0) << timeline.name;
    // Back to 0 so the next timeline starts from the same clock.
    g_now = 0;
  }
}

TEST_F(GesturesTest, MapValuesOfTapsAndDrags) {
  Handling(1, {0, 2, 3, 4, 5}, 0, 0);
  Step(0, {{0, true, 10, 10}});
  // Lifting one step after the press gives a single tap, event 0, whose map has 21 keys.
  Step(kStep, {{0, false, 10, 10}});
  ASSERT_EQ(g_delivered.size(), 1u);
  std::map<std::string, double> tap = g_delivered[0].values;
  EXPECT_EQ(tap.size(), 21u);
  EXPECT_EQ(tap["tapcount"], 1);
  EXPECT_EQ(tap["touch"], 0);
  EXPECT_EQ(tap["gesture"], 1);  // the recogniser made on the lift
  for (const char* key : {"posX", "rawposX", "guiposX", "rawstartposX", "viewstartposX"}) {
    EXPECT_EQ(tap[key], 10) << key;
  }

  // Past the double-tap time the tap recogniser finishes; a new touch drags.
  Step(kStep + 200000, {{0, false, 10, 10}});
  Step(kStep + 300000, {{0, false, 10, 10}});
  g_delivered.clear();
  // Pressed at (5, 5) and moved 10 pixels, past 0.1 inch, so the drag starts on the next step.
  Step(1000000, {{0, true, 5, 5}});
  Step(1000000 + kStep, {{0, true, 15, 5}});
  Step(1000000 + 2 * kStep, {{0, true, 15, 5}});  // still: no dragging
  Step(1000000 + 3 * kStep, {{0, true, 15, 5}});
  Step(1000000 + 4 * kStep, {{0, false, 15, 5}});
  // Only the start (2) and end (4) arrive: no 3 while the finger is still, no 5 because the lift
  // follows still steps.
  ASSERT_EQ(g_delivered.size(), 2u);
  std::map<std::string, double> start = g_delivered[0].values;
  EXPECT_EQ(g_delivered[0].number, 2);
  EXPECT_EQ(start.size(), 20u);
  // The start reports the press point and a zero diff, though the finger was at x 15 when it
  // fired.
  EXPECT_EQ(start["rawposX"], 5);
  EXPECT_EQ(start["rawdiffX"], 0);
  std::map<std::string, double> end = g_delivered[1].values;
  EXPECT_EQ(g_delivered[1].number, 4);
  // The end has the final and starting positions and isflick 0; its map has one key more than the
  // start's.
  EXPECT_EQ(end["isflick"], 0);
  EXPECT_EQ(end["rawposX"], 15);
  EXPECT_EQ(end["rawstartposX"], 5);
  EXPECT_EQ(end.size(), 21u);
}

// The flick appends the instance at the lift point to the drag's targets;
// the drag end posted before it keeps the targets it had.
TEST_F(GesturesTest, DragEndKeepsItsTargetsWhenTheFlickAppends) {
  // The drag starts on object 1 at (10, 10) and lifts at (110, 10), inside object 2's box (100,
  // 0)..(120, 20), after moving 60 pixels in one step.
  Handling(1, {2, 4, 5}, 0, 0);
  Handling(2, {4, 5}, 100, 0);
  Step(0, {{0, true, 10, 10}});
  Step(kStep, {{0, true, 50, 10}});
  Step(2 * kStep, {{0, true, 110, 10}});
  g_delivered.clear();
  Step(3 * kStep, {{0, false, 110, 10}});
  // Object 2 has a 4 handler and lies under the lift, yet only object 1 gets 4; the flick alone
  // adds object 2.
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"4@1", "5@1", "5@2"}));
  EXPECT_EQ(g_delivered[0].values["isflick"], 1);
}

TEST_F(GesturesTest, DeliveryRules) {
  // Under the finger without the instance handler: no target, still global.
  Handling(1, {0}, 0, 0);
  Handling(2, {64}, 0, 0);
  // Object 3 has both handlers but no instance until Record spawns one.
  Handling(3, {0, 64}, 0, 0, false);
  // No event_data exists before anything is posted, and 749 checks it is back to -1 after the
  // pass.
  EXPECT_EQ(g_EventData, -1);
  g_spawn_object = 3;  // made by the first handler: receives nothing now
  Step(0, {{0, true, 10, 10}});
  Step(kStep, {{0, false, 10, 10}});
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0@1", "64@2"}));
  EXPECT_EQ(g_EventData, -1);
}

TEST_F(GesturesTest, AHandlerReplacingEventDataKeepsTheNewMap) {
  Handling(1, {0}, 0, 0);
  g_replace_map = true;
  Step(0, {{0, true, 10, 10}});
  Step(kStep, {{0, false, 10, 10}});
  ASSERT_EQ(g_delivered.size(), 1u);
  // The replacement exists right after the delivering step.
  ASSERT_NE(DsMap_Get(g_replacement_map), nullptr);
  Step(2 * kStep, {{0, false, 10, 10}});  // the pass frees its events
  EXPECT_NE(DsMap_Get(g_replacement_map), nullptr);
  // The test frees the replacement itself.
  DsMap_Destroy(g_replacement_map);
}

TEST_F(GesturesTest, OlderRuntimePostsNothing) {
  // Cleared after SetUp, so the handlers and steps all run under the older runtime.
  g_GameHeaderFlags.newer_runtime = false;
  Handling(1, {0, 2, 64}, 0, 0);
  Step(0, {{0, true, 10, 10}});
  Step(kStep, {{0, false, 10, 10}});
  Step(kStep + 200000, {{0, false, 10, 10}});
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(g_TouchRecords.count, 0);
  EXPECT_EQ(g_Gestures.count, 0);
}

TEST_F(GesturesTest, TouchRecordsLeaveOnePassAfterTheLift) {
  Step(0, {{0, true, 10, 10}});
  ASSERT_EQ(g_TouchRecords.count, 1);
  const auto* first = static_cast<const TouchRecord*>(g_TouchRecords.head->item);
  EXPECT_EQ(first->touch_id, 0);
  // The first sample holds the position in inches: 10 pixels at 96 DPI.
  EXPECT_EQ(first->first.inch_x, 10.0f / 96);
  // After the lift the record stays for one more pass, marked released.
  Step(kStep, {{0, false, 10, 10}});
  ASSERT_EQ(g_TouchRecords.count, 1);
  EXPECT_TRUE(static_cast<const TouchRecord*>(g_TouchRecords.head->item)->released);
  // The next press leaves one record with id 1: the released one is gone and ids keep counting.
  Step(2 * kStep, {{0, true, 10, 10}});
  ASSERT_EQ(g_TouchRecords.count, 1);
  const auto* second = static_cast<const TouchRecord*>(g_TouchRecords.head->item);
  EXPECT_EQ(second->touch_id, 1);
  EXPECT_FALSE(second->released);
}

TEST_F(GesturesTest, HistoryRingKeepsTheNewest63) {
  TouchRecord record{};
  // 70 samples with x 0 to 69; walking back from the newest gives 69 down to 7, so the oldest 7
  // are dropped.
  for (int32_t i = 0; i < 70; ++i) TouchRecord_AddSample(&record, i, i, 0);
  const TouchSample* s = TouchRecord_NewestSample(&record);
  int32_t count = 0;
  for (; s != nullptr; s = TouchRecord_PreviousSample(&record, s)) {
    EXPECT_EQ(s->x, 69 - count);
    ++count;
  }
  EXPECT_EQ(count, 63);
  // A record with no samples has no newest sample.
  TouchRecord empty{};
  EXPECT_EQ(TouchRecord_NewestSample(&empty), nullptr);
}

TEST_F(GesturesTest, SettingsThroughTheirBuiltins) {
  // Registered here and released by Code_Function_Free at the end.
  Gesture_RegisterFunctions();
  const struct {
    const char* setter;
    const char* getter;
    double value;
    double expected;
  } rows[] = {
      {"gesture_drag_time", "gesture_get_drag_time", 0.25, 0.25},
      {"gesture_drag_time", "gesture_get_drag_time", 0.0000004, 0},
      {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.25, 0.25},
      {"gesture_rotate_time", "gesture_get_rotate_time", 0.25, 0.25},
      {"gesture_drag_distance", "gesture_get_drag_distance", -0.5, -0.5},
      {"gesture_flick_speed", "gesture_get_flick_speed", 3.5, 3.5},
      {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.25, 0.25},
      {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.75, 0.75},
      {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", -30, -30},
      {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60, 60},
      {"gesture_rotate_angle", "gesture_get_rotate_angle", 12.5, 12.5},
      {"gesture_tap_count", "gesture_get_tap_count", 0.4, 0},
      {"gesture_tap_count", "gesture_get_tap_count", 1, 1},
  };
  // Defaults before any setter: drag time 0.16, drag distance the float 0.1 widened to double, tap
  // count 1.
  EXPECT_EQ(CallReal("gesture_get_drag_time"), 0.16);
  EXPECT_EQ(CallReal("gesture_get_drag_distance"), double(0.1f));
  EXPECT_EQ(CallReal("gesture_get_tap_count"), 1);
  // A drag time of 0.0000004 reads back 0 and a tap count of 0.4 reads back 0, while the other
  // values, negative ones included, come back unchanged.
  for (const auto& row : rows) {
    RValue none = CallRow(row.setter, {Real(row.value)});
    // Every setter returns undefined.
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED) << row.setter;
    EXPECT_EQ(CallReal(row.getter), row.expected) << row.setter << " " << row.value;
  }
  Code_Function_Free();
}

TEST_F(GesturesTest, EventNumbersAndDistances) {
  // Numbers 0 to 12 are valid and the global form adds 64, so 12 gives 76; 13 and -1 give -1.
  EXPECT_EQ(Gesture_EventNumber(0, false), 0);
  EXPECT_EQ(Gesture_EventNumber(12, true), 76);
  EXPECT_EQ(Gesture_EventNumber(13, false), -1);
  EXPECT_EQ(Gesture_EventNumber(-1, true), -1);
  // 288 and 384 pixels at 96 DPI are 3 and 4 inches apart, so the distance is 5.
  EXPECT_FLOAT_EQ(Gesture_DistanceInches(96 * 3, 96 * 4), 5.0f);
}

}  // namespace
