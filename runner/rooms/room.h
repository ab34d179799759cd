// A room's instances: the active list, ordered by depth, whose instances
// run, and the deactivated list; adding instances to the room, moving them
// between the lists, removing and destroying them, and the room services
// the frame step calls (activation changes, purge, clean-up).
#pragma once

#include <cstdint>

class CInstance;

// Linked through each instance's room_next and room_previous.
struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
};

class CRoom {
 public:
  // A new instance with the next id at the depth: a collector root, in the
  // active list by depth, in the id map; its class is kept in the collision
  // tree when an ancestor is. The caller runs its Pre-Create and Create.
  CInstance* AddInstanceAtDepth(float x, float y, int32_t depth, int32_t object_index);
  // Links an instance the caller built, as above.
  void AddExistingInstance(CInstance* instance);
  // Takes the instance out of the id map, its class and the pending lists,
  // then (remove_from_collector) out of the collector's roots, then out of
  // the list that holds it. The collector frees it once nothing refers to
  // it.
  void RemoveInstance(CInstance* instance, bool remove_from_collector);
  // As RemoveInstance, staying a collector root, with its class pointer put
  // back: for the persistent instances carried to the next room.
  void RemoveInstanceKeepObject(CInstance* instance);
  // Out of the collector's roots and whichever list holds it.
  void UnlinkInstance(CInstance* instance);
  // Out of whichever list holds it; its collector root stays.
  void UnlinkFromLists(CInstance* instance);
  // Removes every instance of the list as RemoveInstance does.
  void DestroyActiveInstances();
  void DestroyDeactivatedInstances();
  // Moves instances whose deactivated flag changed between the lists,
  // re-activated ones first (back in their class's lists), then the
  // deactivated ones (out of them).
  void ApplyActivationChanges();
  // Removes the instances marked deleted from both lists.
  void PurgeDeletedInstances();
  // The clean-up event on every persistent instance of the active list.
  void CleanUpPersistentInstances();

  bool persistent = false;
  RoomInstanceList active;
  RoomInstanceList deactivated;
};

// Inserts by depth, smallest first: after every instance of a smaller or
// equal sort depth, so equal depths keep their insertion order and a depth
// that is not a number goes to the head. Records the depth it sorted by.
void InstanceDepthList_Insert(RoomInstanceList* list, CInstance* instance);
// Unlinks an instance linked into the list (its head, or with a previous
// link), clearing its links; false when it was in no list.
bool InstanceList_Unlink(RoomInstanceList* list, CInstance* instance);
