// The running room as the script runtime sees it: its list of active
// instances, and the main loop's two lists of instances whose object or
// activation changed during a step and that the deferred step has not yet
// processed.
#pragma once

#include <cstdint>

class CInstance;

class CRoom {
 public:
  // Linked through each instance's room_next, ordered by depth.
  CInstance* active_first = nullptr;
  int32_t active_count = 0;
};

// Null before the first room starts.
extern CRoom* g_CurrentRoom;
extern int32_t g_CurrentRoomIndex;

struct DeferredInstanceList {
  CInstance** items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

struct DeferredInstanceLists {
  DeferredInstanceList object_changes;
  DeferredInstanceList activation_changes;
};
extern DeferredInstanceLists g_DeferredInstanceLists;

// Appends the instance (capacity 32 at first, doubling when full).
void DeferredInstanceList_Append(DeferredInstanceList* list, CInstance* instance);
// Empties both lists (their arrays stay).
void DeferredInstanceLists_Clear();
// Removes every occurrence of the instance from both lists, keeping the
// order of the others.
void RemoveFromPendingLists(CInstance* instance);
