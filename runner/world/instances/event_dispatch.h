// Event dispatch: every script event reaches its handler here. The handler
// of (type, number) is the class's own or inherited one; while it runs the
// current-event values name the class that owns it, the type and the
// number. Dispatches nest at most 32 deep, and while a room change is
// pending only a few events still run (the gate below).
#pragma once

#include <cstdint>

class CInstance;

// Dispatches deeper than this report an error instead of running.
constexpr int32_t EVENT_MAX_DEPTH = 32;

// Runs the handler of the class of that object index on self, without the
// gate. Nonzero when a handler ran and its code succeeded; 0 when there is
// no class or no handler.
int32_t PerformEvent(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                     int32_t number);
// The event of self's class, gated; a script exception escaping the
// handler goes to the uncaught-exception handler. Null self: nothing.
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
// The event of the given class on self, gated, exceptions propagating.
void Event_PerformObject(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                         int32_t number);
// False when a walk dispatching the event to `count` instances would find no
// handler: no class has one. The classes are looked over only when they are
// fewer than the instances; otherwise true.
bool Event_MayRun(int32_t type, int32_t number, int32_t count);
// The event on every live instance of the current room's active list, in
// list order, each gated as the room change pending at that moment says;
// nothing at all when a room change is pending at the start.
void Event_PerformAll(int32_t type, int32_t number);
// Runs moment `moment` of the timeline of that index on self: with
// event_type 100000, event_object the timeline and event_number the
// moment's time while it runs. Nothing while a room change is pending.
void Event_PerformTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline,
                                 int32_t moment);
// Whether an event of the type may run on self now: with a current room,
// clean-up unless an error is pending; anything with no room change
// pending; during one only create, destroy, alarm, other and pre-create of
// a persistent instance or in a persistent room.
bool Event_Gate(const CInstance* self, int32_t type);

// No dispatch in progress, and the current-event values back to none.
void Event_Reset();
