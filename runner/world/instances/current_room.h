// The running room, and the main loop's deferred lists: instances whose
// activation, object or depth changed during a stage, applied between
// stages so that the lists being walked stay as they are.
#pragma once

#include <cstdint>

#include "runner/world/instances/instance_list.h"

class CRoom;

// The running room, null before the first room starts. It reads as the
// CRoom it points to; the instances read only its InstanceRoom part, so
// that they need nothing of the rooms. Setting it is defined with the
// room (runner/world/rooms/room.cpp), which alone knows a CRoom is an
// InstanceRoom, and keeps the two pointers one room.
class CurrentRoomPointer {
 public:
  CurrentRoomPointer& operator=(CRoom* room);
  operator CRoom*() const { return room_; }
  CRoom* operator->() const { return room_; }
  InstanceRoom* instance_room() const { return instance_room_; }

 private:
  CRoom* room_ = nullptr;
  InstanceRoom* instance_room_ = nullptr;
};
extern CurrentRoomPointer g_CurrentRoom;
extern int32_t g_CurrentRoomIndex;

struct DeferredInstanceList {
  CInstance** items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

struct DeferredInstanceLists {
  DeferredInstanceList object_changes;
  DeferredInstanceList activation_changes;
  DeferredInstanceList depth_changes;
};
extern DeferredInstanceLists g_DeferredInstanceLists;

// Appends the instance (capacity 32 at first, doubling when full).
void DeferredInstanceList_Append(DeferredInstanceList* list, CInstance* instance);
// List the instance once in the object-change or the depth-change list. Its
// pending bit says whether it is there already, so a frame in which
// thousands of instances change stays linear.
void DeferredInstanceList_AppendObjectChange(CInstance* instance);
void DeferredInstanceList_AppendDepthChange(CInstance* instance);
// Empties the lists (their arrays stay) and clears the listed instances'
// pending bits.
void DeferredInstanceLists_Clear();
// Removes every occurrence of the instance from the lists, keeping the
// order of the others. When activation changes were pending, the instance
// also leaves the current room's lists (its collector root stays).
void RemoveFromPendingLists(CInstance* instance);
