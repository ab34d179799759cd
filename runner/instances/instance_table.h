// The instance-id table: every registered instance by its id (a chained int
// map of 512 buckets). The table owns what is registered in it.
#pragma once

#include <cstdint>

class CInstance;

// Adds the instance under its id.
void InstanceTable_Insert(CInstance* instance);
// Removes the instance's node, when the table maps its id to it.
void InstanceTable_Remove(CInstance* instance);
// Null for a negative id or an id without instance.
CInstance* Instance_FindByID(int32_t id);
// Deletes every registered instance and empties the table.
void Instance_FreeAll();
