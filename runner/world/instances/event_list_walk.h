// The walk of the stages that deliver one event to many instances: the
// classes of the event's per-event list, each class's own instances (a
// descendant's instances are reached through the descendant's own entry),
// passing over instances that are deleted, deactivated or were created
// after the stage took its stamp.
#pragma once

#include <cstdint>

class CInstance;

// Calls visit for each instance that passes. The successor is taken before
// the visit, so the instance may leave its class's list during it. With
// reread_count the list's count is read again after each class, so classes
// listed during the walk are visited too.
void EventList_Walk(int32_t type, int32_t number, int64_t stamp, bool reread_count,
                    void (*visit)(CInstance* instance, void* data), void* data);
