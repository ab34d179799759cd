// The dispatch operations, the nesting bound and the gate of a pending room
// change.
#include "runner/world/instances/event_dispatch.h"

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_exception.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/timeline_table.h"

namespace {

// Event types that run while a room change is pending: create, destroy,
// alarm, other and pre-create.
constexpr uint32_t kTypesDuringRoomChange = 0x4087;

// Nesting depth of the PerformEvent calls in progress. Only DispatchScope changes it, and
// Event_Reset zeroes it.
int32_t g_depth = 0;

// Restores the nesting depth and the current-event values however the
// handler ends.
class DispatchScope {
 public:
  // Saves the three current-event values before the handler's values replace them, so a nested
  // dispatch leaves its caller's context as it was when it returns or throws.
  DispatchScope()
      : saved_object_(g_CurrentEventContext.object_index),
        saved_type_(g_CurrentEventContext.event_type),
        saved_number_(g_CurrentEventContext.event_number) {
    ++g_depth;
  }
  ~DispatchScope() {
    --g_depth;
    g_CurrentEventContext.object_index = saved_object_;
    g_CurrentEventContext.event_type = saved_type_;
    g_CurrentEventContext.event_number = saved_number_;
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  int32_t saved_object_;
  int32_t saved_type_;
  int32_t saved_number_;
};

// A timeline moment's context: the three current-event values and the
// timeline and step that error reports name, put back however it ends.
class MomentScope {
 public:
  // Copies the whole context but writes back only the five fields it sets.
  MomentScope(int32_t timeline, int32_t time) : saved_(g_CurrentEventContext) {
    g_CurrentEventContext.event_type = EVENT_CONTEXT_TIMELINE;
    g_CurrentEventContext.object_index = timeline;
    g_CurrentEventContext.event_number = time;
    g_CurrentEventContext.timeline_index = timeline;
    g_CurrentEventContext.timeline_step = time;
  }
  ~MomentScope() {
    g_CurrentEventContext.event_type = saved_.event_type;
    g_CurrentEventContext.object_index = saved_.object_index;
    g_CurrentEventContext.event_number = saved_.event_number;
    g_CurrentEventContext.timeline_index = saved_.timeline_index;
    g_CurrentEventContext.timeline_step = saved_.timeline_step;
  }
  MomentScope(const MomentScope&) = delete;
  MomentScope& operator=(const MomentScope&) = delete;

 private:
  CurrentEventContext saved_;
};

// A script's result, released however the script ends.
struct ScriptResult {
  // The value starts undefined so that the destructor has a defined value to free even when
  // Script_Perform throws before writing it.
  ScriptResult() { RValue_SetUndefined(&value); }
  ~ScriptResult() { RValue_Free(&value); }
  ScriptResult(const ScriptResult&) = delete;
  ScriptResult& operator=(const ScriptResult&) = delete;
  RValue value;
};

}  // namespace

bool Event_Gate(const CInstance* self, int32_t type) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return false;
  // Clean-up is decided before the room-change test, so it still runs during a room change unless
  // an error is pending.
  if (type == EVENT_CLEANUP) return !g_ErrorPending;
  if (PendingRoom == ROOM_CHANGE_NONE) return true;
  // Either the instance or the room being persistent is enough. A null self leaves the room alone
  // to decide.
  const bool persistent =
      (self != nullptr && (self->instance_flags & INSTANCE_FLAG_PERSISTENT) != 0) ||
      room->persistent;
  // The range test comes first, so a negative type or one above EVENT_PRE_CREATE never reaches the
  // shift.
  return persistent && type >= 0 && type <= EVENT_PRE_CREATE &&
         ((kTypesDuringRoomChange >> type) & 1) != 0;
}

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                     int32_t number) {
  const CObjectClass* object = Object_FindByIndex(object_index);
  if (object == nullptr) return 0;
  ObjectEvent* handler = object->FindEvent(type, number);
  if (handler == nullptr) return 0;
  // The scope is entered before the depth test. The depth therefore counts this call, and the
  // destructor undoes it on the early return too. Starting from 0, the 33rd nested call is the
  // first one refused.
  DispatchScope scope;
  if (g_depth > EVENT_MAX_DEPTH) {
    VM_ReportError(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for "
        "parenting");
    return 0;
  }
  // The owner, not object_index, so an inherited handler reports the class that defines it.
  g_CurrentEventContext.object_index = handler->owner;
  g_CurrentEventContext.event_type = type;
  g_CurrentEventContext.event_number = number;
  return handler->Execute(self, other) ? 1 : 0;
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  // Unlike Event_PerformObject, a null self is dropped here, and a script exception stops here.
  if (self == nullptr || !Event_Gate(self, type)) return;
  try {
    PerformEvent(self, other, self->object_index, type, number);
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
}

void Event_PerformObject(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                         int32_t number) {
  if (!Event_Gate(self, type)) return;
  PerformEvent(self, other, object_index, type, number);
}

bool Event_MayRun(int32_t type, int32_t number, int32_t count) {
  // Short-circuits. With count 10 and 50 classes, no class is examined and the result is true.
  // With count 500 and 50 classes, Object_AnyHandles decides.
  return count <= Object_Count() || Object_AnyHandles(type, number);
}

void Event_PerformAll(int32_t type, int32_t number) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (PendingRoom != ROOM_CHANGE_NONE || room == nullptr) return;
  // A large room's walk would wait on every instance to find no handler.
  if (!Event_MayRun(type, number, room->active.count)) return;
  // The successor is taken first: a handler may move the instance.
  for (CInstance *i = room->active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    // The gate is taken per instance, so a room change raised by one handler limits the events of
    // the instances after it.
    if (!i->IsActive() || !Event_Gate(i, type)) continue;
    PerformEvent(i, i, i->object_index, type, number);
  }
}

void Event_PerformTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline,
                                 int32_t moment) {
  // Checked directly; no Event_Gate is applied to timeline moments.
  if (PendingRoom != ROOM_CHANGE_NONE) return;
  const CTimeLine* line = TimeLine_Get(timeline);
  if (line == nullptr) return;
  const TimeLineMoment entry = line->GetMomentEvent(moment);
  if (entry == 0) return;
  // event_number becomes the moment's time, not its index.
  MomentScope scope(timeline, line->GetMomentTime(moment));
  if (TimeLineMoment_IsFunction(entry)) {
    // The script's return value is discarded; ScriptResult only makes sure it is freed.
    ScriptResult result;
    Script_Perform(TimeLineMoment_Function(entry), self, other, 0, &result.value, nullptr);
  } else {
    TimeLineMoment_Event(entry)->Execute(self, other);
  }
}

void Event_Reset() {
  // Zeroes the depth directly. The timeline fields of the context are left as they are.
  g_depth = 0;
  g_CurrentEventContext.object_index = -1;
  g_CurrentEventContext.event_type = EVENT_CONTEXT_NONE;
  g_CurrentEventContext.event_number = 0;
}
