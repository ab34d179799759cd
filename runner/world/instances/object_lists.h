// The per-event object lists: for each event the frame stages deliver to
// many instances, the object indices (ascending) of the classes with a
// handler for it, own or inherited, so a stage visits only those classes.
// Built at game start and whenever a class's events or parent change. Also
// the classes joined by collision events: flagged, and for the physics
// world listed as pairs.
#pragma once

#include <cstdint>

#include "runner/world/instances/event_types.h"

class CObjectClass;

constexpr int32_t EVENT_LIST_NUMBERS = 256;

struct EventObjectList {
  int32_t count;
  int32_t capacity;
  int32_t* objects;
};
// Type 0..14 by number 0..255. Lists exist for create (0), destroy (0),
// alarm 0..12, step 0..16, keyboard, mouse, other, key press, key release
// and gesture 0..128, draw 0..77 and pre-create (0); every other count
// stays 0.
extern EventObjectList g_EventObjectLists[EVENT_TYPE_COUNT][EVENT_LIST_NUMBERS];

// A pair of classes joined by a collision event, stored once as (smaller,
// larger) index.
struct CollisionPair {
  int32_t index_a;
  int32_t index_b;
  CObjectClass* object_a;
  CObjectClass* object_b;
  int32_t active;  // 1
};
struct CollisionPairList {
  CollisionPair* pairs;
  int32_t count;
  int32_t capacity;
};
extern CollisionPairList g_CollisionPairList;

// Every list, then the collision flags and pairs.
void ObjectLists_Rebuild();
// The lists of one type for numbers 0 to last_number.
void ObjectLists_BuildType(int32_t type, int32_t last_number);
// Flags each class of a collision event (owner and target) 0x08; lists the
// pairs when a class uses physics or the header's feature bit 57 is set.
void ObjectLists_BuildCollisionPairs();
// Frees every list's array and the pairs.
void ObjectLists_Free();
