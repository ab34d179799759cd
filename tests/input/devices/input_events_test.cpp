// The keyboard and mouse stages: which events run, on whom and in what
// order, for the input of one step.
#include "runner/input/devices/input_events.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/input_state.h"
#include "runner/render/display.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_event.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;
using Events = std::vector<std::string>;

// Each handler run appends "type,number@object" here in call order, and the tests compare the
// whole vector, so both the set of events and their order are checked.
Events g_events;
// An object whose instances a handler makes, or -1.
int32_t g_spawn_object = -1;
// This is the room that Record adds spawned instances to. It is a global because handlers are
// plain function pointers with no access to the fixture; SetUp points it at the fixture's room.
CRoom* g_room = nullptr;

// With FindSprite this sprite covers 1001 pixels square from the origin, so an instance spawned
// with it lies under any pointer position the tests use.
constexpr int32_t kLargeSprite = 1;

// Reads the running event's type and number from g_CurrentEventContext and the object index from
// self. For example, mouse event 4 on an instance of object 1 gives "6,4@1". g_spawn_object is
// reset before the instance is added, so each arming makes exactly one instance, even if that
// instance's own handlers run later.
RValue& Record(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const CurrentEventContext& e = g_CurrentEventContext;
  g_events.push_back(std::to_string(e.event_type) + "," + std::to_string(e.event_number) + "@" +
                     std::to_string(self->object_index));
  if (g_spawn_object >= 0) {
    const int32_t object = g_spawn_object;
    g_spawn_object = -1;
    g_room->AddInstanceAtDepth(0, 0, 0, object)->SetSpriteIndex(kLargeSprite);
  }
  return result;
}

// Two sprites of one frame at the origin: 21 and 1001 pixels square.
constexpr int32_t kSmallSprite = 0;

// Answers only the two test sprite indexes and reports every other index as missing, so instances
// without a sprite cover nothing. The 20 or 1000 passed in the last-pixel places give the 21 and
// 1001 pixel sizes.
bool FindSprite(int32_t sprite, InstanceSprite* out) {
  if (sprite != kSmallSprite && sprite != kLargeSprite) return false;
  const int32_t last = sprite == kSmallSprite ? 20 : 1000;
  *out = {1, 0, 0, 0, 0, last, last, false, false};
  return true;
}

// Records, then clears key B as a script's keyboard_clear would.
RValue& RecordThenClearB(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  // Records before clearing, so the clearing handler still leaves its own entry.
  Record(self, other, result, argc, args);
  IO_ClearKey('B');
  return result;
}

// Handling's code_row picks a row here: 0 runs Record and 1 runs RecordThenClearB. SetUp installs
// the table and TearDown removes it.
const CompiledCodeRow kRows[] = {{"vsl_Record", Record, nullptr},
                                 {"vsl_RecordThenClearB", RecordThenClearB, nullptr}};

class IOEventsTest : public CollectedTest {
 protected:
  // Compiled mode makes the handlers' CCode rows run through kRows.
  void SetUp() override {
    CollectedTest::SetUp();
    g_GameHeaderFlags.compiled_mode = true;
    CompiledCode_SetTable(kRows, 2);
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    room.width = 640;
    room.height = 480;
    g_room = &room;
    g_CurrentRoom = &room;
    // The back buffer size is saved so TearDown can restore it. It is set to the room's 640 by
    // 480, which makes a window position equal a room position: a move to 320,240 reads as room x
    // 320 in UnderCursorUsesTheInstalledHitTest.
    saved_width = g_D3DDisplay.back_buffer_width;
    saved_height = g_D3DDisplay.back_buffer_height;
    g_D3DDisplay.back_buffer_width = 640;
    g_D3DDisplay.back_buffer_height = 480;
    for (int32_t i = 0; i < 4; ++i) Object_AddInternal();  // objects 0..3
    g_events.clear();
    // Installed so that the sprite indexes set by Handling and Record resolve through FindSprite.
    g_InstanceSpriteServices.find = FindSprite;
    IO_StartStep();  // the first commit only takes the current state
  }
  // Restores the globals SetUp changed and drops the compiled table, so no later test can reach
  // these handlers.
  void TearDown() override {
    g_D3DDisplay.back_buffer_width = saved_width;
    g_D3DDisplay.back_buffer_height = saved_height;
    g_pObjectContainer = nullptr;
    g_spawn_object = -1;
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    CompiledCode_SetTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  // An object with handlers for the events, and one instance of it at the
  // origin, covering 21 pixels square or (without a sprite) nothing.
  CInstance* Handling(int32_t index, const std::vector<std::pair<int32_t, int32_t>>& events,
                      bool covering = true, int32_t code_row = 0) {
    // Each requested event gets its own ObjectEvent, owned by the object and running row code_row.
    // The object lists are rebuilt only after all handlers are added and before the instance is
    // made.
    CObjectClass* object = Object_FindByIndex(index);
    for (const auto& [type, number] : events) {
      auto* handler = new ObjectEvent();
      handler->owner = index;
      handler->code = new CCode(code_row);
      Object_KeepEvent(handler);
      object->AddEvent(type, number, handler);
    }
    ObjectLists_Rebuild();
    CInstance* instance = room.AddInstanceAtDepth(0, 0, 0, index);
    if (covering) instance->SetSpriteIndex(kSmallSprite);
    return instance;
  }

  // Pairs one event type with each key code, giving the form Handling takes.
  static std::vector<std::pair<int32_t, int32_t>> Keys(int32_t type, std::vector<int32_t> keys) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k : keys) out.emplace_back(type, k);
    return out;
  }

  CRoom room;
  int32_t saved_width = 0;
  int32_t saved_height = 0;
};

// One instance handles keyboard, press and release for keys 0, 1, 3, 65 and 66. The expected lists
// show the stage order: ascending keys, each with its keyboard, press and release events. The
// any-key number 1 follows, or 0 for a type that has no key, as in "B held on" giving 5,66, 5,1,
// 9,0 and 10,0.
TEST_F(IOEventsTest, KeyboardStageOrder) {
  std::vector<std::pair<int32_t, int32_t>> all;
  for (int32_t type : {EVENT_KEYBOARD, EVENT_KEY_PRESS, EVENT_KEY_RELEASE}) {
    for (auto e : Keys(type, {0, 1, 3, 65, 66})) all.push_back(e);
  }
  Handling(1, all);
  struct Case {
    const char* name;
    void (*input)();
    Events expected;
  };
  const Case cases[] = {
      {"no activity", [] {}, {"5,0@1", "9,0@1", "10,0@1"}},
      {"A tapped between steps",
       [] {
         // A tap completed between two steps still yields all three of A's events in the next
         // stage.
         IO_OnKeyDown('A', false);
         IO_OnKeyUp('A');
       },
       {"5,65@1", "9,65@1", "10,65@1", "5,1@1", "9,1@1", "10,1@1"}},
      {"B held, A still up", [] { IO_OnKeyDown('B', false); }, {"5,66@1", "9,66@1", "5,1@1", "9,1@1", "10,0@1"}},
      {"B held on", [] {}, {"5,66@1", "5,1@1", "9,0@1", "10,0@1"}},
      {"B up, key 3 down: codes below 8 make no event",
       [] {
         IO_OnKeyUp('B');
         IO_OnKeyDown(3, false);
       },
       {"10,66@1", "5,0@1", "9,0@1", "10,1@1"}},
  };
  // The cases share one input state and run in order, so "B held on" relies on the previous case's
  // key-down.
  for (const Case& c : cases) {
    g_events.clear();
    c.input();
    // The commit comes first: the stage reads only the committed state.
    IO_StartStep();
    IO_PerformKeyboardEvents();
    EXPECT_EQ(g_events, c.expected) << c.name;
  }
}

// A key's events see the state the events of the keys before it left.
TEST_F(IOEventsTest, KeyboardStageSeesKeysClearedByAnEarlierKey) {
  Handling(1, {{EVENT_KEYBOARD, 'A'}}, true, 1);
  Handling(2, Keys(EVENT_KEYBOARD, {'B', 'C'}));
  IO_OnKeyDown('A', false);
  IO_OnKeyDown('B', false);
  IO_OnKeyDown('C', false);
  IO_StartStep();
  IO_PerformKeyboardEvents();
  EXPECT_EQ(g_events, (Events{"5,65@1", "5,67@2"}));
  EXPECT_FALSE(IO_KeyDown('B'));
}

// One instance handles all these mouse numbers. A second, uncovered instance shows which numbers
// reach instances not under the pointer. Each case sets the runtime flag before its input, and
// state carries over between cases.
TEST_F(IOEventsTest, MouseStageOrderInBothRuntimes) {
  std::vector<std::pair<int32_t, int32_t>> all;
  for (int32_t n : {0, 1, 3, 4, 5, 7, 10, 11, 12, 13, 50, 53, 54, 56, 60, 61}) {
    all.emplace_back(EVENT_MOUSE, n);
  }
  Handling(1, all);
  // Only 53 ever fires on object 2. So 53 runs on every instance, while 4 runs only on instances
  // under the pointer.
  Handling(2, {{EVENT_MOUSE, 4}, {EVENT_MOUSE, 53}}, false);  // never under the pointer
  struct Case {
    const char* name;
    bool newer;
    void (*input)();
    Events expected;
  };
  const Case cases[] = {
      {"pointer over, no button", false, [] { IO_OnMouseMove(10, 10); }, {"6,3@1", "6,10@1"}},
      {"older click",
       false,
       [] { IO_OnMouseButtonDown(1, 10, 10); },
       {"6,0@1", "6,50@1", "6,4@1", "6,12@1", "6,53@1", "6,53@2"}},
      {"newer held", true, [] {}, {"6,0@1", "6,50@1"}},
      {"newer release and wheel",
       true,
       [] {
         // The release and both wheel directions in one step add their own numbers after 3 and 7,
         // in the order 13, 56, 60, 61.
         IO_OnMouseButtonUp(1, 10, 10);
         IO_OnWheelUp();
         IO_OnWheelDown();
       },
       {"6,3@1", "6,7@1", "6,13@1", "6,56@1", "6,60@1", "6,61@1"}},
      {"newer two presses",
       true,
       [] {
         // In the newer runtime the press numbers for buttons 1 and 2 come before the held numbers
         // 0 and 50 and before 1. In the older click case, 0 and 50 came first.
         IO_OnMouseButtonDown(1, 10, 10);
         IO_OnMouseButtonDown(2, 10, 10);
       },
       {"6,4@1", "6,12@1", "6,53@1", "6,53@2", "6,5@1", "6,12@1", "6,54@1", "6,0@1", "6,50@1",
        "6,1@1"}},
      {"tap between steps: release only, pointer leaves",
       false,
       [] {
         // Releasing both buttons, then a full tap of button 1, yields no press numbers. The final
         // move to 100,100 leaves the 21-pixel sprite, which gives 11.
         IO_OnMouseButtonUp(1, 10, 10);
         IO_OnMouseButtonUp(2, 10, 10);
         IO_OnMouseButtonDown(1, 10, 10);
         IO_OnMouseButtonUp(1, 10, 10);
         IO_OnMouseMove(100, 100);
       },
       {"6,13@1", "6,56@1", "6,13@1", "6,11@1"}},
  };
  for (const Case& c : cases) {
    g_events.clear();
    g_GameHeaderFlags.newer_runtime = c.newer;
    c.input();
    IO_StartStep();
    IO_PerformMouseEvents();
    EXPECT_EQ(g_events, c.expected) << c.name;
  }
}

TEST_F(IOEventsTest, EnterAndLeaveTestEachInstanceOnce) {
  // Only the first instance can be under the pointer, since the other two have no sprite. A second
  // pass with the pointer unchanged fires nothing, and that instance's mouse_over then reads 1.
  CInstance* both = Handling(1, {{EVENT_MOUSE, 10}, {EVENT_MOUSE, 11}});
  CInstance* never = Handling(2, {{EVENT_MOUSE, 11}}, false);
  CInstance* other = Handling(3, {{EVENT_MOUSE, 3}}, false);
  IO_OnMouseMove(5, 5);
  IO_StartStep();
  IO_PerformMouseEvents();
  EXPECT_EQ(g_events, (Events{"6,10@1"}));
  EXPECT_EQ(both->mouse_over, (3 << 2) | 1);
  EXPECT_EQ(never->mouse_over, 2);
  EXPECT_EQ(other->mouse_over, 2);
  g_events.clear();
  IO_PerformMouseEvents();
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(both->mouse_over, 1);
}

// Object 1's 4 handler arms the spawn, so its first run adds a covering object 2 instance. The
// under-cursor pass for 4 does not reach that new instance. The later pass for 12 runs on both
// object 2 instances, hence "6,12@2" twice.
TEST_F(IOEventsTest, InstancesMadeByAPassWaitForTheNextPass) {
  Handling(1, {{EVENT_MOUSE, 4}, {EVENT_MOUSE, 12}});
  Handling(2, {{EVENT_MOUSE, 4}, {EVENT_MOUSE, 12}}, false);
  g_spawn_object = 2;  // the first handler makes an instance under the pointer
  IO_OnMouseButtonDown(1, 1, 1);
  IO_StartStep();
  Event_PerformMouseEventUnderCursor(4);
  Event_PerformMouseEventAll(12);
  EXPECT_EQ(g_events, (Events{"6,4@1", "6,12@1", "6,12@2", "6,12@2"}));
}

TEST_F(IOEventsTest, UnderCursorUsesTheInstalledHitTest) {
  Handling(1, {{EVENT_MOUSE, 3}}, false);
  // The instance has no sprite, so only this hit test, true only at 320,240, can put it under the
  // pointer.
  g_InputServices.collision_point = [](CInstance*, float x, float y) {
    return x == 320.0f && y == 240.0f;
  };
  IO_OnMouseMove(320, 240);
  IO_StartStep();
  IO_PerformMouseEvents();
  EXPECT_EQ(g_RoomMouseX, 320);
  EXPECT_EQ(g_events, (Events{"6,3@1"}));
}

}  // namespace
