// The instance-id table: every registered instance by its id (a chained int
// map of 512 buckets, bucket = id AND 511). The table owns what is
// registered in it; CInstance::RemoveFromIDMap takes an instance out.
#pragma once

#include <cstdint>

class CInstance;
struct IntHash;

// Adds the instance under its id.
void InstanceTable_Insert(CInstance* instance);
// Null for a negative id or an id without instance; the first registered
// under the id otherwise.
CInstance* Instance_FindByID(int32_t id);
// Between these, removals leave the table's index at its size; the last
// end shrinks it once (pairs nest).
void InstanceTable_BeginRemovals();
void InstanceTable_EndRemovals();
// Instances that leave the table together, as a room's instances at its
// end or those its purge takes out. Between these (pairs nest)
// InstanceTable_Leave only notes the instance and its id, and
// InstanceTable_LeaveFound notes the node that holds the instance, found
// while the instance is at hand (none noted when it has none); each
// instance at most once. Nothing may look the table up, change it or
// change a noted instance's id meanwhile. The last end takes the noted ones
// out in the order noted, as RemoveFromIDMap does: when they are all the
// table holds, at once, without unlinking each node from its neighbours.
void InstanceTable_BeginLeaving();
void InstanceTable_Leave(CInstance* instance);
void InstanceTable_LeaveFound(CInstance* instance);
// Asks for the index entry a look-up of the id reads first, for a walk
// that knows the ids it looks up a few steps ahead.
void InstanceTable_PrefetchEntry(int32_t id);
void InstanceTable_EndLeaving();
// Every registered instance, bucket by bucket and along each chain. The
// visit must not change the table.
void InstanceTable_ForEach(void (*visit)(CInstance* instance, void* context), void* context);
// Deletes every registered instance and empties the table.
void Instance_FreeAll();
// For a map whose values are script objects: deletes each value through
// its virtual destructor (its node already gone), then the buckets.
void IntHash_Destroy(IntHash* map);
