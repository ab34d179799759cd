// The room's instance lists: instances linked through their room_next and
// room_previous fields, the active list kept sorted by depth; and the part
// of a room the instances read and link themselves into.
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

// The room as the instances see it: its size, its persistence and its two
// lists, the active one ordered by depth and the deactivated one. A room
// (runner/world/rooms/room.h) is one; the instances reach the running room's
// through g_CurrentRoom.instance_room() and need nothing else of the rooms.
struct InstanceRoom {
  int32_t width = 640;
  int32_t height = 480;
  bool persistent = false;
  RoomInstanceList active;
  RoomInstanceList deactivated;

  // Out of whichever list holds it; its collector root stays.
  void UnlinkFromLists(CInstance* instance);
};
