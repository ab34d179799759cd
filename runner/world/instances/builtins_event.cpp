// The event and alarm builtins: each reads its arguments and calls event
// dispatch or the instance's alarms.
#include "runner/world/instances/builtins_event.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"

namespace {

// User event n is the other event numbered n plus this base.
constexpr int32_t kFirstUserEvent = 10;

// Runs the parent class's handler for the event type and number now running. Nothing happens when
// no class is running or its parent index names no object.
void RunParentEvent(CInstance* self, CInstance* other, const CObjectClass* running) {
  if (running == nullptr || !Object_Exists(running->parent_index)) return;
  Event_PerformObject(self, other, running->parent_index, g_CurrentEventContext.event_type,
                      g_CurrentEventContext.event_number);
}

// Checks that the running object index exists before looking it up. Event_PerformInherited passes
// the lookup straight to RunParentEvent.
void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  const int32_t running = g_CurrentEventContext.object_index;
  if (!Object_Exists(running)) return;
  RunParentEvent(self, other, Object_FindByIndex(running));
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
  Event_Perform(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
  Event_PerformUser(self, other, Arg_GetInt32(args, 0));
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
  Event_PerformObject(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                      Arg_GetInt32(args, 2));
}

// Both arguments are read first. With no self the alarm call is skipped.
void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  const int32_t value = Arg_GetInt32(args, 1);
  if (self != nullptr) self->SetAlarm(index, value);
}

// Gives -1 when there is no self. Otherwise it gives the instance's alarm value as a real.
void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  RValue_SetReal(&result, self != nullptr ? double(self->GetAlarm(index)) : -1.0);
}

}  // namespace

void Event_PerformInherited(CInstance* self, CInstance* other) {
  RunParentEvent(self, other, Object_FindByIndex(g_CurrentEventContext.object_index));
}

// Example: n=2 runs other event 12.
void Event_PerformUser(CInstance* self, CInstance* other, int32_t n) {
  Event_Perform(self, other, EVENT_OTHER, n + kFirstUserEvent);
}

// The argument counts match the indices each builtin reads: event_perform_object reads arguments 0
// to 2.
void Function_Event_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"event_inherited", F_EventInherited, 0},
      {"event_perform", F_EventPerform, 2},
      {"event_user", F_EventUser, 1},
      {"event_perform_object", F_EventPerformObject, 3},
  };
  BuiltinRows_Register(kRows);
}

void Function_Alarm_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"alarm_set", F_AlarmSet, 2},
      {"alarm_get", F_AlarmGet, 1},
  };
  BuiltinRows_Register(kRows);
}
