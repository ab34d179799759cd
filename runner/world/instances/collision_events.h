// The collision-event pass of the frame step: the instances of the
// collision-check queue search the collision tree, overlapping pairs of
// classes with a collision event between them get their events, and solid
// instances are put back.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionEventPair {
  CInstance* instance;  // the one that searched
  CInstance* other;
};

// The pairs the last pass collected.
struct CollisionEventPairs {
  CollisionEventPair* pairs = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern CollisionEventPairs g_CollisionEventPairs;
// Increased after every pass.
extern int32_t g_CollisionPass;

void HandleCollisionEvents();
// The pair list freed, the pass number back to 0.
void CollisionEvents_Free();
