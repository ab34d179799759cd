// The room's instance lists: instances linked through their room_next and
// room_previous fields, the active list kept sorted by depth.
#pragma once

#include <cstdint>

class CInstance;

struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
};

// Inserts by depth, smallest first: after every instance of a smaller or
// equal sort depth, so equal depths keep their insertion order and a depth
// that is not a number goes to the head. Records the depth it sorted by.
void InstanceDepthList_Insert(RoomInstanceList* list, CInstance* instance);
// Links the instance at the tail.
void InstanceList_Append(RoomInstanceList* list, CInstance* instance);
// Unlinks an instance linked into the list (its head, or with a previous
// link), clearing its links; false when it was in no list.
bool InstanceList_Unlink(RoomInstanceList* list, CInstance* instance);
