// The collision tree: one R-tree of the bounding boxes of the instances
// that can collide, kept up to date lazily through two instance queues
// (box updates and collision checks).
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;
class RTree;
struct RTreeBox;

// Set by a query over all instances that put every class's instances into
// the tree; cleared by the room reset.
extern bool g_CollisionTreeHoldsAll;

// The tree, made on first use; null while there is none.
RTree* CollisionTree_Get();
RTree* CollisionTree_Make();
// A new empty tree, both queues emptied.
void CollisionTree_Reset();
// A new empty tree and the current room's active instances entered again;
// clear_kept_flags first drops every class's kept-in-tree mark.
void CollisionTree_Rebuild(bool clear_kept_flags);
// Rebuild (false) entered by a caller walking the current room's active
// list, so that each instance is entered while the walk has it at hand:
// Begin (false without a current room, which leaves nothing to enter),
// Enter for every active instance in list order, End. An instance leaving
// the room meanwhile first forgets the entry it had in the dropped tree, so
// that its removal does not look for it in the new one.
bool CollisionTree_BeginListedRebuild();
void CollisionTree_EnterListed(CInstance* instance);
void CollisionTree_ForgetDroppedEntry(CInstance* instance);
void CollisionTree_EndListedRebuild();
// Makes the tree when needed, recomputes the instance's box (which enters
// it when it qualifies) and queues it for a collision check.
void CollisionTree_RegisterInstance(CInstance* instance);
// Moves, enters or leaves the instance's entry after its box changed from
// old_box.
void CollisionTree_UpdateEntry(CInstance* instance, const RTreeBox& old_box);
// Removes the instance's entry, if any, and unlinks it from both queues.
void CollisionTree_RemoveInstance(CInstance* instance);
// Brings the box and entry of every instance of the box-update queue up to
// date; searches call it first.
void CollisionTree_UpdateQueued();
// The instance's box with its bounds in order.
RTreeBox CollisionTree_OrderedBox(const CInstance* instance);

// The instances the next collision-event pass checks, head first.
CInstance* CollisionCheckQueue_Head();
CInstance* CollisionCheckQueue_Next(const CInstance* instance);
void CollisionCheckQueue_Unlink(CInstance* instance);
bool BBoxUpdateQueue_Holds(const CInstance* instance);

// No tree until the next registration, query or rebuild makes one.
void CollisionTree_Drop();
// No tree, empty queues, the all-instances mark cleared.
void CollisionTree_Free();
