// The input stages. Each pass takes a creation stamp, so instances made by
// the pass's own handlers wait for the next pass.
#include "runner/input/devices/input_events.h"

#include <initializer_list>

#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/input/devices/gestures.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/window_control.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"

// Runs the keyboard and mouse event stages: each walks the objects listed for an event type and
// number and performs the event on their active instances, some only under the cursor. The mouse
// stage updates gestures, stores device 0's room position here for the cursor tests, then raises
// the press, held, release, enter, leave and wheel events.
int32_t g_RoomMouseX = 0;
int32_t g_RoomMouseY = 0;

namespace {

constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kGlobalPress = 12;
constexpr int32_t kGlobalRelease = 13;

// Visits the own instances of each object of the event's list that the
// pass does not skip. The successor is taken first: a handler may take the
// instance out of its object's list.
template <typename Visit>
void WalkEventList(int32_t type, int32_t number, int64_t pass, Visit visit) {
  // Numbers outside the table raise nothing.
  if (number < 0 || number >= EVENT_LIST_NUMBERS) return;
  const EventObjectList& list = g_EventObjectLists[type][number];
  for (int32_t j = 0; j < list.count && j < list.capacity; ++j) {
    CObjectClass* object = Object_FindByIndex(list.objects[j]);
    if (object == nullptr) continue;
    for (ObjectInstanceNode *node = object->instances.head, *next; node != nullptr; node = next) {
      next = node->next;
      CInstance* instance = node->instance;
      if (instance == nullptr || !instance->IsActive() || instance->stage_stamp > pass) continue;
      visit(instance);
    }
  }
}

void PerformAll(int32_t type, int32_t number) {
  WalkEventList(type, number, CreationStamp_Take(),
                [&](CInstance* instance) { Event_Perform(instance, instance, type, number); });
}

bool UnderCursor(CInstance* instance) {
  return g_InputServices.collision_point(instance, float(g_RoomMouseX), float(g_RoomMouseY));
}

// A button pressed this step also counts as held, so held events run on the press step too.
bool ButtonHeld(int32_t b) { return IO_MouseButtonDown(b, 0) || IO_MouseButtonPressed(b, 0); }

// For each held button b, under-cursor event b - 1 and global event 49 + b run; button 2 gives 1
// and 51. With no button held, under-cursor event 3 runs.
void HeldBlock() {
  bool any = false;
  for (int32_t b = 1; b <= 3; ++b) {
    if (!ButtonHeld(b)) continue;
    any = true;
    Event_PerformMouseEventUnderCursor(b - 1);
    Event_PerformMouseEventAll(49 + b);
  }
  if (!any) Event_PerformMouseEventUnderCursor(3);
}

// Button 1 gives 4 under the cursor, the shared 12 and 53; two buttons pressed at once raise 12
// twice.
void PressBlock() {
  for (int32_t b = 1; b <= 3; ++b) {
    if (!IO_MouseButtonPressed(b, 0)) continue;
    Event_PerformMouseEventUnderCursor(b + 3);
    Event_PerformMouseEventAll(kGlobalPress);
    Event_PerformMouseEventAll(52 + b);
  }
}

// Button 3 gives 9 under the cursor, 13 and 58.
void ReleaseBlock() {
  for (int32_t b = 1; b <= 3; ++b) {
    if (!IO_MouseButtonReleased(b, 0)) continue;
    Event_PerformMouseEventUnderCursor(b + 6);
    Event_PerformMouseEventAll(kGlobalRelease);
    Event_PerformMouseEventAll(55 + b);
  }
}

}  // namespace

void Event_PerformKeyboardEventAll(int32_t number) { PerformAll(EVENT_KEYBOARD, number); }
void Event_PerformKeyPressEventAll(int32_t number) { PerformAll(EVENT_KEY_PRESS, number); }
void Event_PerformKeyReleaseEventAll(int32_t number) { PerformAll(EVENT_KEY_RELEASE, number); }
void Event_PerformMouseEventAll(int32_t number) { PerformAll(EVENT_MOUSE, number); }

void Event_PerformMouseEventUnderCursor(int32_t number) {
  WalkEventList(EVENT_MOUSE, number, CreationStamp_Take(), [&](CInstance* instance) {
    if (UnderCursor(instance)) Event_Perform(instance, instance, EVENT_MOUSE, number);
  });
}

void Event_PerformMouseEnterLeave() {
  // One test per instance: the stamp marks those tested in this pass.
  const int64_t test_pass = CreationStamp_Take();
  // The walks pass test_pass - 1, so an instance on both lists that the first walk stamped is
  // skipped by the second.
  for (int32_t number : {kMouseEnter, kMouseLeave}) {
    WalkEventList(EVENT_MOUSE, number, test_pass - 1, [&](CInstance* instance) {
      instance->stage_stamp = test_pass;
      const uint16_t s = UnderCursor(instance) ? 1 : 2;
      // Low bits hold this test, 1 over and 2 not over; bits 2 and 3 hold the old state XOR the
      // new. Moving on: old 2, new 1 gives 13, and 13 & 5 is 5, so enter fires. Moving off gives
      // 14, and 14 & 10 is 10, so leave fires.
      instance->mouse_over = uint16_t((((instance->mouse_over & 3) ^ s) << 2) | s);
    });
  }
  // Fresh stamps lie above test_pass, so the instances just tested are reached.
  WalkEventList(EVENT_MOUSE, kMouseEnter, CreationStamp_Take(), [](CInstance* instance) {
    if ((instance->mouse_over & 0x5) == 0x5) Event_Perform(instance, instance, EVENT_MOUSE, kMouseEnter);
  });
  WalkEventList(EVENT_MOUSE, kMouseLeave, CreationStamp_Take(), [](CInstance* instance) {
    if ((instance->mouse_over & 0xA) == 0xA) Event_Perform(instance, instance, EVENT_MOUSE, kMouseLeave);
  });
}

void IO_PerformKeyboardEvents() {
  bool any_held = false;
  bool any_pressed = false;
  bool any_released = false;
  // Keys with no state this step raise nothing; events run for one key can
  // change the state of the keys after it, so the search resumes from there.
  for (int32_t k = IO_NextActiveKey(8); k < IO_KEY_COUNT; k = IO_NextActiveKey(k + 1)) {
    if (IO_KeyDown(k) || IO_KeyPressed(k)) {
      Event_PerformKeyboardEventAll(k);
      any_held = true;
      if (IO_KeyPressed(k)) {
        Event_PerformKeyPressEventAll(k);
        any_pressed = true;
      }
    }
    if (IO_KeyReleased(k)) {
      Event_PerformKeyReleaseEventAll(k);
      any_released = true;
    }
  }
  // Exactly one of 0 and 1 is raised for each of the three event types.
  Event_PerformKeyboardEventAll(any_held ? 1 : 0);
  Event_PerformKeyPressEventAll(any_pressed ? 1 : 0);
  Event_PerformKeyReleaseEventAll(any_released ? 1 : 0);
}

void IO_PerformMouseEvents() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_MOUSE);
  if (!g_WindowControl.visible) return;
  // Gesture events are dispatched inside this call, before any button event of this step.
  Gesture_Update();
  Window_GetDeviceMouseRoom(0, &g_RoomMouseX, &g_RoomMouseY);
  // The newer runtime runs press before held; the older runtime runs them the other way round.
  // Release always comes after both.
  if (g_GameHeaderFlags.newer_runtime) {
    PressBlock();
    HeldBlock();
  } else {
    HeldBlock();
    PressBlock();
  }
  ReleaseBlock();
  Event_PerformMouseEnterLeave();
  if (IO_MouseWheelUp(0)) Event_PerformMouseEventAll(60);
  if (IO_MouseWheelDown(0)) Event_PerformMouseEventAll(61);
}
