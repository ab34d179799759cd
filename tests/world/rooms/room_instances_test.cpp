// The room's instance lists: adding by depth, activation changes, the purge,
// removal and destruction, clean-up of persistent instances, and "with"
// over the real lists.
#include "runner/world/rooms/room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/vm_with.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/instances/rtree.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_services.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;

using Instances = std::vector<CInstance*>;

Instances Order(const RoomInstanceList& list) {
  Instances out;
  for (CInstance* i = list.head; i != nullptr; i = i->room_next) out.push_back(i);
  // The backward links tell the same story.
  Instances back;
  for (CInstance* i = list.tail; i != nullptr; i = i->room_previous) back.insert(back.begin(), i);
  EXPECT_EQ(back, out);
  EXPECT_EQ(list.count, int32_t(out.size()));
  return out;
}

Instances Listed(const ObjectInstanceList& list) {
  Instances out;
  for (const ObjectInstanceNode* n = list.head; n != nullptr; n = n->next) out.push_back(n->instance);
  // The backward links and the count tell the same story.
  Instances back;
  for (const ObjectInstanceNode* n = list.tail; n != nullptr; n = n->previous) {
    back.insert(back.begin(), n->instance);
  }
  EXPECT_EQ(back, out);
  EXPECT_EQ(list.count, int32_t(out.size()));
  return out;
}

bool Rooted(const CInstance* instance) {
  return g_pObjectContainer->objects.Find(instance) >= 0;
}

Instances g_cleaned;

RValue& CleanUp(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_cleaned.push_back(self);
  return result;
}

const CompiledCodeRow kRows[] = {{"vsl_Object_obj_parent_CleanUp_0", CleanUp, nullptr}};

// Object 1 (parent) with child 2; object 3 apart. A root container keeps
// the room's instances alive.
class RoomTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    parent = AddObject(1, "obj_parent");
    child = AddObject(2, "obj_child", 1);
    apart = AddObject(3, "obj_apart");
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room;
  }
  void TearDown() override {
    g_pObjectContainer = nullptr;  // the collector frees it
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_ErrorPending = false;
    g_GameHeaderFlags = GameHeaderFlags{};
    CompiledCode_SetTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  CInstance* Add(int32_t object_index, int32_t depth = 0) {
    return room.AddInstanceAtDepth(1, 2, depth, object_index);
  }

  CObjectClass* parent = nullptr;
  CObjectClass* child = nullptr;
  CObjectClass* apart = nullptr;
  CRoom room;
};

// The instances read the current room through its instance part: it
// follows every setting, and a room that goes while current leaves none.
TEST(CurrentRoomTest, TheInstancesSeeTheRoomThatIsCurrent) {
  CRoom kept;
  auto* passing = new CRoom();
  g_CurrentRoom = passing;
  EXPECT_EQ(g_CurrentRoom.instance_room(), static_cast<InstanceRoom*>(passing));
  delete passing;
  EXPECT_EQ(static_cast<CRoom*>(g_CurrentRoom), nullptr);
  EXPECT_EQ(g_CurrentRoom.instance_room(), nullptr);

  g_CurrentRoom = &kept;
  delete new CRoom();  // another room going puts the current one back
  EXPECT_EQ(static_cast<CRoom*>(g_CurrentRoom), &kept);
  EXPECT_EQ(g_CurrentRoom.instance_room(), static_cast<InstanceRoom*>(&kept));
  g_CurrentRoom = nullptr;
  EXPECT_EQ(g_CurrentRoom.instance_room(), nullptr);
}

TEST_F(RoomTest, InstancesGoInByDepthAfterTheirEquals) {
  CInstance* first = Add(3, 0);
  CInstance* second = Add(3, 0);
  CInstance* front = Add(3, -10);
  EXPECT_EQ(Order(room.active), (Instances{front, first, second}));
  CInstance* back = Add(3, 5);
  CInstance* middle = Add(3, -1);
  EXPECT_EQ(Order(room.active), (Instances{front, middle, first, second, back}));

  auto* odd = new CInstance(0, 0, 100099, 3, true);
  odd->depth = std::nanf("");
  room.AddExistingInstance(odd);
  EXPECT_EQ(room.active.head, odd) << "a depth that is not a number goes first";
  EXPECT_EQ(back->list_depth, 5);
}

TEST_F(RoomTest, ANewInstanceIsRegisteredRootedAndListed) {
  parent->flags |= OBJECT_CLASS_IN_COLLISIONS;
  CInstance* a = Add(2, 7);
  CInstance* b = Add(3);
  EXPECT_EQ(a->id, 100001);
  EXPECT_EQ(b->id, 100002);
  EXPECT_EQ(Room_LastInstanceId(), 100002);
  EXPECT_EQ(a->x, 1);
  EXPECT_EQ(a->depth, 7) << "the given depth, not the class's";
  EXPECT_EQ(Instance_FindByID(100001), a);
  EXPECT_TRUE(Rooted(a));
  EXPECT_EQ(Listed(parent->all_instances), Instances{a});
  EXPECT_NE(child->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u) << "an ancestor takes part in collisions";
  EXPECT_EQ(apart->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
  EXPECT_EQ(parent->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
}

TEST_F(RoomTest, ActivationChangesMoveInstancesBetweenTheLists) {
  CInstance* a = Add(1, 0);
  CInstance* b = Add(1, 1);
  CInstance* c = Add(1, 2);
  c->SetDeactivated(true);
  b->SetDeactivated(true);
  EXPECT_EQ(Order(room.active), (Instances{a, b, c})) << "nothing moves before the deferred step";
  room.ApplyActivationChanges();
  EXPECT_EQ(Order(room.active), Instances{a});
  EXPECT_EQ(Order(room.deactivated), (Instances{b, c}));
  EXPECT_EQ(Listed(parent->instances), Instances{a});
  EXPECT_NE(b->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);

  b->SetDeactivated(false);
  room.ApplyActivationChanges();
  EXPECT_EQ(Order(room.active), (Instances{a, b}));
  EXPECT_EQ(Order(room.deactivated), Instances{c});
  EXPECT_EQ(Listed(parent->instances), (Instances{a, b}));
  EXPECT_EQ(b->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);

  // A deactivated instance leaves through the list that holds it.
  room.RemoveInstance(c, true);
  EXPECT_TRUE(Order(room.deactivated).empty());
  EXPECT_EQ(Order(room.active), (Instances{a, b}));
}

// The active list is searched for deactivated instances only once one has
// been seen.
TEST_F(RoomTest, TheFirstDeactivationOfTheRunIsApplied) {
  CInstance* a = Add(1);
  CInstance* b = Add(1);
  g_InstanceFlagsHeld = 0;
  b->SetDeactivated(true);
  room.ApplyActivationChanges();
  EXPECT_EQ(Order(room.active), Instances{a});
  EXPECT_EQ(Order(room.deactivated), Instances{b});
}

// A room's instances leave the root set without rebuilding it at every
// halving; it is shrunk once when they have gone.
TEST_F(RoomTest, TheRootSetShrinksOnceAllTheRoomsInstancesHaveGone) {
  Instances made;
  for (int32_t k = 0; k < 3000; ++k) made.push_back(Add(k % 3 + 1));
  ASSERT_GE(g_pObjectContainer->objects.Capacity(), 4096);
  room.DestroyActiveInstances();
  for (CInstance* i : made) ASSERT_FALSE(Rooted(i));
  EXPECT_LE(g_pObjectContainer->objects.Capacity(), 64) << "shrunk to the few left";

  // Removals one at a time shrink as they go.
  made.clear();
  for (int32_t k = 0; k < 3000; ++k) made.push_back(Add(3));
  for (CInstance* i : made) room.RemoveInstance(i, true);
  EXPECT_LE(g_pObjectContainer->objects.Capacity(), 64);
}

TEST_F(RoomTest, ThePurgeRemovesDeletedInstancesFromBothLists) {
  CInstance* a = Add(1);
  CInstance* b = Add(1);
  CInstance* c = Add(3);
  c->SetDeactivated(true);
  room.ApplyActivationChanges();
  a->instance_flags |= INSTANCE_FLAG_DELETED;
  c->instance_flags |= INSTANCE_FLAG_DELETED;
  DeferredInstanceList_AppendDepthChange(a);

  room.PurgeDeletedInstances();
  EXPECT_EQ(Order(room.active).size(), 2u) << "nothing counted as destroyed: nothing purged";

  g_InstancesDestroyedSincePurge = 2;
  room.PurgeDeletedInstances();
  EXPECT_EQ(Order(room.active), Instances{b});
  EXPECT_TRUE(Order(room.deactivated).empty());
  EXPECT_EQ(g_InstancesDestroyedSincePurge, 0);
  for (CInstance* gone : {a, c}) {
    EXPECT_FALSE(Rooted(gone));
    EXPECT_EQ(gone->object_class, nullptr);
  }
  EXPECT_EQ(Instance_FindByID(a->id), nullptr);
  EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, 0);
  EXPECT_EQ(Listed(parent->instances), Instances{b});

  // The active list is walked whole; the deactivated one only while the
  // count lasts.
  CInstance* d = Add(1);
  CInstance* e = Add(1);
  CInstance* f = Add(3);
  f->SetDeactivated(true);
  room.ApplyActivationChanges();
  for (CInstance* i : {d, e, f}) i->instance_flags |= INSTANCE_FLAG_DELETED;
  g_InstancesDestroyedSincePurge = 1;
  room.PurgeDeletedInstances();
  EXPECT_EQ(Order(room.active), Instances{b});
  EXPECT_EQ(Order(room.deactivated), Instances{f});
}

// A room too large for the caches goes through the purge another way; the
// outcome is the same as in a small one.
TEST_F(RoomTest, ALargeRoomIsPurgedLikeASmallOne) {
  for (int32_t size : {40, 5000}) {
    SCOPED_TRACE(size);
    // Every third at the front, so that the list order is not the order of
    // creation and the instances purged lie apart.
    for (int32_t k = 0; k < size; ++k) Add(k % 2 == 0 ? 1 : 3, k % 3 == 0 ? -1 : 0);
    CInstance* asleep_gone = Add(1);
    CInstance* asleep_kept = Add(1);
    asleep_gone->SetDeactivated(true);
    asleep_kept->SetDeactivated(true);
    room.ApplyActivationChanges();

    Instances kept, gone{asleep_gone}, kept_parents;
    int32_t k = 0;
    for (CInstance* i : Order(room.active)) {
      if (k++ % 3 == 1) {
        i->instance_flags |= INSTANCE_FLAG_DELETED;
        gone.push_back(i);
      } else {
        kept.push_back(i);
      }
    }
    for (CInstance* i : Listed(parent->instances)) {
      if (std::find(kept.begin(), kept.end(), i) != kept.end()) kept_parents.push_back(i);
    }
    asleep_gone->instance_flags |= INSTANCE_FLAG_DELETED;
    DeferredInstanceList_AppendDepthChange(gone[1]);
    g_InstancesDestroyedSincePurge = int32_t(gone.size());

    room.PurgeDeletedInstances();
    EXPECT_EQ(Order(room.active), kept);
    EXPECT_EQ(Order(room.deactivated), Instances{asleep_kept});
    EXPECT_EQ(Listed(parent->instances), kept_parents);
    EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, 0);
    EXPECT_EQ(g_InstancesDestroyedSincePurge, 0);
    for (CInstance* i : gone) {
      EXPECT_FALSE(Rooted(i));
      EXPECT_EQ(Instance_FindByID(i->id), nullptr);
    }
    for (CInstance* i : kept) EXPECT_EQ(Instance_FindByID(i->id), i);

    asleep_kept->instance_flags |= INSTANCE_FLAG_DELETED;
    g_InstancesDestroyedSincePurge = 1;
    room.PurgeDeletedInstances();
  }
}

// Share of steps along the list to a node at most 1 KB away.
double CloseSteps(const ObjectInstanceList& list) {
  int32_t close = 0;
  for (const ObjectInstanceNode* n = list.head; n != nullptr && n->next != nullptr; n = n->next) {
    const auto from = reinterpret_cast<uintptr_t>(n);
    const auto to = reinterpret_cast<uintptr_t>(n->next);
    if ((to > from ? to - from : from - to) <= 1024) ++close;
  }
  return list.count > 1 ? double(close) / double(list.count - 1) : 1.0;
}

// Rounds of a large room whose instances of two classes alternate, one
// class purged and then the room ended: the class lists stay right, and
// each round's nodes stay close together along its lists rather than
// further scattered by every round before (with nodes from the shared pool
// freed one by one, under a fifth of the steps stay within 1 KB by the
// fourth round).
TEST_F(RoomTest, RoundsOfPurgingOneClassOfTwoKeepTheListsRightAndTheirNodesInOrder) {
  // The nodes come from the pools, as in the runner (for the rest of this
  // program too: the runner turns them on at its start and never off).
  MemoryManager::EnablePools();
  constexpr int32_t kSize = 5000;
  for (int32_t round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Instances children, apart_ones;
    for (int32_t k = 0; k < kSize; ++k) {
      CInstance* i = Add(k % 2 == 0 ? 2 : 3);
      (k % 2 == 0 ? children : apart_ones).push_back(i);
    }
    EXPECT_EQ(Listed(child->instances), children);
    EXPECT_EQ(Listed(parent->all_instances), children);
    EXPECT_EQ(Listed(apart->instances), apart_ones);
    for (const ObjectInstanceList* list :
         {&child->instances, &child->all_instances, &parent->all_instances, &apart->instances}) {
      EXPECT_GT(CloseSteps(*list), 0.6);
    }

    for (CInstance* i : children) i->instance_flags |= INSTANCE_FLAG_DELETED;
    g_InstancesDestroyedSincePurge = int32_t(children.size());
    room.PurgeDeletedInstances();
    EXPECT_EQ(Order(room.active), apart_ones);
    for (const ObjectInstanceList* list :
         {&child->instances, &child->all_instances, &parent->all_instances}) {
      EXPECT_EQ(list->head, nullptr);
      EXPECT_EQ(list->tail, nullptr);
      EXPECT_EQ(list->count, 0);
    }
    EXPECT_EQ(Listed(apart->all_instances), apart_ones);
    for (CInstance* i : children) EXPECT_EQ(Instance_FindByID(i->id), nullptr);
    for (CInstance* i : apart_ones) EXPECT_EQ(Instance_FindByID(i->id), i);

    room.DestroyActiveInstances();
    EXPECT_TRUE(Listed(apart->instances).empty());
    EXPECT_TRUE(Listed(apart->all_instances).empty());
    for (CInstance* i : apart_ones) EXPECT_EQ(Instance_FindByID(i->id), nullptr);
  }
}

TEST_F(RoomTest, PastTwoHundredFiftyDestructionsThePurgeRebuildsTheCollisionTree) {
  for (int32_t destroyed : {250, 251}) {
    SCOPED_TRACE(destroyed);
    // A solid survivor with an entry; a rebuilt tree leaves it out, as no
    // sprite gives it a box to enter.
    CInstance* survivor = Add(3);
    survivor->instance_flags |= INSTANCE_FLAG_SOLID;
    const RTreeBox old = CollisionTree_OrderedBox(survivor);
    survivor->bbox_right += 5;
    CollisionTree_UpdateEntry(survivor, old);
    ASSERT_NE(survivor->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
    for (int32_t k = 0; k < destroyed; ++k) Add(3)->instance_flags |= INSTANCE_FLAG_DELETED;
    g_InstancesDestroyedSincePurge = destroyed;
    room.PurgeDeletedInstances();
    EXPECT_EQ((survivor->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0, destroyed == 250);
    EXPECT_EQ(room.active.count, destroyed == 250 ? 1 : 2);
  }
}

// A room too large for the caches rebuilds the tree on its walk over the
// list; the kept instances come out as a small room's do: entered again in
// list order (their boxes recomputed, the colliding ones queued for checks
// in that order), and the deactivated ones out of the tree.
TEST_F(RoomTest, ALargeRoomRebuildsTheTreeLikeASmallOne) {
  apart->flags |= OBJECT_CLASS_IN_COLLISIONS;
  for (int32_t size : {900, 6000}) {
    SCOPED_TRACE(size);
    for (int32_t k = 0; k < size; ++k) Add(k % 2 == 0 ? 1 : 3);
    CInstance* asleep_gone = Add(1);
    CInstance* asleep_kept = Add(1);
    asleep_gone->SetDeactivated(true);
    asleep_kept->SetDeactivated(true);
    room.ApplyActivationChanges();

    Instances kept, gone{asleep_gone}, checked;
    int32_t k = 0;
    for (CInstance* i : Order(room.active)) {
      // As if the tree, dropped by the purge, had held them all.
      i->instance_flags |= INSTANCE_FLAG_IN_COLLISION_TREE;
      i->bbox_left = 99;
      if (k++ % 3 == 1) {
        i->instance_flags |= INSTANCE_FLAG_DELETED;
        gone.push_back(i);
      } else {
        kept.push_back(i);
        if (i->object_class == apart) checked.insert(checked.begin(), i);
      }
    }
    asleep_gone->instance_flags |= INSTANCE_FLAG_DELETED | INSTANCE_FLAG_IN_COLLISION_TREE;
    asleep_kept->instance_flags |= INSTANCE_FLAG_IN_COLLISION_TREE;
    g_InstancesDestroyedSincePurge = int32_t(gone.size());

    room.PurgeDeletedInstances();
    EXPECT_EQ(Order(room.active), kept);
    EXPECT_EQ(Order(room.deactivated), Instances{asleep_kept});
    EXPECT_NE(CollisionTree_Get(), nullptr);
    Instances queued;
    for (CInstance* i = CollisionCheckQueue_Head(); i != nullptr; i = CollisionCheckQueue_Next(i)) {
      queued.push_back(i);
    }
    EXPECT_EQ(queued, checked);
    for (CInstance* i : kept) {
      ASSERT_EQ(i->bbox_left, 1);
      constexpr uint32_t kLeft = INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_BBOX_DIRTY;
      ASSERT_EQ(i->instance_flags & kLeft, 0u);
    }
    EXPECT_EQ(asleep_kept->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);

    room.DestroyActiveInstances();
    room.DestroyDeactivatedInstances();
  }
}

TEST_F(RoomTest, RemovingUnlinkingAndDestroying) {
  CInstance* kept = Add(1);
  CInstance* carried = Add(2);
  CInstance* unlinked = Add(3);
  CInstance* off = Add(3);
  off->SetDeactivated(true);
  room.ApplyActivationChanges();

  room.RemoveInstance(kept, false);
  EXPECT_TRUE(Rooted(kept));
  EXPECT_EQ(kept->object_class, nullptr);
  EXPECT_EQ(Instance_FindByID(kept->id), nullptr);

  room.RemoveInstanceKeepObject(carried);
  EXPECT_TRUE(Rooted(carried));
  EXPECT_EQ(carried->object_class, child) << "its object is put back";
  EXPECT_TRUE(Listed(child->instances).empty());
  EXPECT_EQ(Instance_FindByID(carried->id), nullptr);

  room.UnlinkInstance(unlinked);
  EXPECT_FALSE(Rooted(unlinked));
  EXPECT_EQ(Instance_FindByID(unlinked->id), unlinked);
  EXPECT_TRUE(Order(room.active).empty());
  room.UnlinkInstance(unlinked);  // no longer in a list: nothing happens
  EXPECT_EQ(room.active.count, 0);

  CInstance* a = Add(1);
  CInstance* b = Add(3);
  DeferredInstanceList_AppendObjectChange(a);
  room.DestroyActiveInstances();
  room.DestroyDeactivatedInstances();
  EXPECT_TRUE(Order(room.active).empty());
  EXPECT_TRUE(Order(room.deactivated).empty());
  for (CInstance* i : {a, b, off}) {
    EXPECT_FALSE(Rooted(i));
    EXPECT_EQ(Instance_FindByID(i->id), nullptr);
  }
  EXPECT_EQ(g_DeferredInstanceLists.object_changes.count, 0);

  // The carried instance would next enter another room; here it goes.
  carried->object_class = nullptr;
  GCContainer_RemoveObject(carried);
}

TEST_F(RoomTest, CleanUpReachesThePersistentInstances) {
  g_GameHeaderFlags.compiled_mode = true;
  CompiledCode_SetTable(kRows, 1);
  auto* handler = new ObjectEvent();
  handler->owner = 1;
  handler->code = new CCode(0);
  Object_KeepEvent(handler);
  parent->AddEvent(EVENT_CLEANUP, 0, handler);
  child->InheritParentEvents();
  child->flags |= OBJECT_CLASS_PERSISTENT;

  CInstance* plain = Add(1, 0);
  CInstance* kept = Add(2, 1);
  CInstance* kept_too = Add(2, 2);
  g_cleaned.clear();
  room.CleanUpPersistentInstances();
  EXPECT_EQ(g_cleaned, (Instances{kept, kept_too}));
  EXPECT_NE(plain, nullptr);

  g_cleaned.clear();
  g_ErrorPending = true;
  room.CleanUpPersistentInstances();
  EXPECT_TRUE(g_cleaned.empty()) << "no clean-up while an error is pending";
}

// A room that goes runs the clean-up of its instances in list order, also
// when it holds more instances than the game has classes (its walk is then
// passed over when no class handles the event).
TEST_F(RoomTest, ARoomThatGoesCleansUpItsInstancesWhateverItsSize) {
  g_GameHeaderFlags.compiled_mode = true;
  g_GameHeaderFlags.newer_runtime = true;
  CompiledCode_SetTable(kRows, 1);
  auto* handler = new ObjectEvent();
  handler->owner = 1;
  handler->code = new CCode(0);
  Object_KeepEvent(handler);
  parent->AddEvent(EVENT_CLEANUP, 0, handler);
  child->InheritParentEvents();
  for (int32_t size : {1, 50}) {
    SCOPED_TRACE(size);
    auto* going = new CRoom();
    Instances cleaned;
    for (int32_t k = 0; k < size; ++k) {
      CInstance* i = going->AddInstanceAtDepth(0, 0, k % 2, k % 3 + 1);
      if (k % 3 != 2) cleaned.push_back(i);
    }
    std::stable_sort(cleaned.begin(), cleaned.end(),
                     [](const CInstance* a, const CInstance* b) { return a->depth < b->depth; });
    g_cleaned.clear();
    delete going;
    EXPECT_EQ(g_cleaned, cleaned);
    EXPECT_EQ(static_cast<CRoom*>(g_CurrentRoom), &room);
  }
}

// Compiled-code "with" over a target; the selves its body ran for.
Instances With(int32_t target) {
  RValue value;
  RValue_SetReal(&value, target);
  WithIterator it;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  Instances ran;
  if (VM_WithBegin(&it, &self, &other, &value) > 0) {
    do {
      ran.push_back(self);
    } while (VM_WithNext(&it, &self));
  }
  VM_WithEnd(&it, &self, &other);
  return ran;
}

TEST_F(RoomTest, WithRunsOverTheRoomsLiveInstances) {
  CInstance* back = Add(1, 5);
  CInstance* front = Add(2, -5);
  CInstance* apart_one = Add(3, 0);
  CInstance* moved_off = Add(1, 1);
  CInstance* going_off = Add(1, 2);
  CInstance* gone = Add(2, 3);
  moved_off->SetDeactivated(true);
  room.ApplyActivationChanges();
  going_off->SetDeactivated(true);  // not yet moved
  gone->instance_flags |= INSTANCE_FLAG_DELETED;

  // Lists are run from their end.
  EXPECT_EQ(With(TARGET_ALL), (Instances{back, apart_one, front}));
  EXPECT_EQ(With(1), (Instances{front, back})) << "the object's list, descendants included";
  EXPECT_EQ(With(2), (Instances{front}));
  EXPECT_EQ(With(100000 + 3), (Instances{apart_one}));
  EXPECT_EQ(With(moved_off->id), Instances{});
}

// Parents and children made in turn, at depths that order the room's list
// otherwise than the class lists, then removed from the front, the middle,
// the back and out of order: what stays keeps its order in every list and
// is still found by its id.
TEST_F(RoomTest, RemovalsLeaveWhatStaysInItsOrder) {
  struct Case {
    const char* name;
    std::vector<int32_t> removed;  // indices of the made instances, in removal order
  };
  const Case cases[] = {
      {"the first", {0}},
      {"one in the middle", {2}},
      {"the last", {5}},
      {"the first and the last", {0, 5}},
      {"every other, backwards", {4, 2, 0}},
      {"all, from the middle out", {3, 2, 4, 1, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instances made;
    for (int32_t k = 0; k < 6; ++k) made.push_back(Add(k % 2 == 0 ? 1 : 2, k % 3));
    for (int32_t k : c.removed) room.RemoveInstance(made[size_t(k)], true);

    Instances kept, parents, children;
    for (size_t k = 0; k < made.size(); ++k) {
      const bool gone = std::find(c.removed.begin(), c.removed.end(), int32_t(k)) != c.removed.end();
      EXPECT_EQ(Instance_FindByID(made[k]->id), gone ? nullptr : made[k]);
      if (gone) continue;
      kept.push_back(made[k]);
      (k % 2 == 0 ? parents : children).push_back(made[k]);
    }
    EXPECT_EQ(Listed(parent->all_instances), kept);
    EXPECT_EQ(parent->all_instances.count, int32_t(kept.size()));
    EXPECT_EQ(Listed(parent->instances), parents);
    EXPECT_EQ(Listed(child->instances), children);
    EXPECT_EQ(Listed(child->all_instances), children);
    EXPECT_EQ(With(1), Instances(kept.rbegin(), kept.rend()));
    Instances by_depth = kept;
    std::stable_sort(by_depth.begin(), by_depth.end(),
                     [](const CInstance* a, const CInstance* b) { return a->depth < b->depth; });
    EXPECT_EQ(Order(room.active), by_depth);
    room.DestroyActiveInstances();
  }
}

// Many instances of one object, so that the id map's chains are long: they
// go in an order unlike the one they came in, and each step leaves the
// lists and the ids right.
TEST_F(RoomTest, ManyInstancesGoInAnyOrder) {
  constexpr int32_t kCount = 3000;
  Instances made;
  for (int32_t k = 0; k < kCount; ++k) made.push_back(Add(2));
  // Every third from the back, then the rest from the front.
  std::vector<int32_t> order;
  for (int32_t k = kCount - 1; k >= 0; k -= 3) order.push_back(k);
  for (int32_t k = 0; k < kCount; ++k) {
    if ((kCount - 1 - k) % 3 != 0) order.push_back(k);
  }
  std::vector<bool> gone(kCount);
  for (size_t n = 0; n < order.size(); ++n) {
    room.RemoveInstance(made[size_t(order[n])], true);
    gone[size_t(order[n])] = true;
    if (n % 500 != 0 && n != order.size() / 3) continue;
    Instances left;
    for (int32_t k = 0; k < kCount; ++k) {
      if (!gone[size_t(k)]) left.push_back(made[size_t(k)]);
    }
    ASSERT_EQ(Listed(parent->all_instances), left) << "after " << n + 1;
    ASSERT_EQ(Listed(child->instances), left);
    ASSERT_EQ(Order(room.active), left);
    for (CInstance* i : left) ASSERT_EQ(Instance_FindByID(i->id), i);
  }
  for (CInstance* i : made) EXPECT_EQ(Instance_FindByID(i->id), nullptr);
  EXPECT_EQ(parent->all_instances.count, 0);
}

// Instances come and go while the lists never empty, over several of the
// blocks the lists take their nodes from: the nodes of those gone are taken
// again by later additions, and each list keeps the order of addition.
TEST_F(RoomTest, InstancesComingAndGoingKeepEachListInTheOrderOfAddition) {
  Instances live;  // in the order of addition
  for (int32_t round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    for (int32_t k = 0; k < 400; ++k) live.push_back(Add(k % 3 == 0 ? 1 : 2));
    Instances kept;
    for (size_t k = 0; k < live.size(); ++k) {
      if (k % 4 == 1 || (round % 2 == 1 && k % 4 == 2)) {
        room.RemoveInstance(live[k], true);
      } else {
        kept.push_back(live[k]);
      }
    }
    live = kept;
    Instances parents, children;
    for (CInstance* i : live) (i->object_index == 1 ? parents : children).push_back(i);
    EXPECT_EQ(Listed(parent->all_instances), live);
    EXPECT_EQ(Listed(parent->instances), parents);
    EXPECT_EQ(Listed(child->instances), children);
    EXPECT_EQ(Listed(child->all_instances), children);
  }
  room.DestroyActiveInstances();
  EXPECT_TRUE(Listed(parent->all_instances).empty());
  // Emptied, the lists start again.
  CInstance* again = Add(2);
  EXPECT_EQ(Listed(parent->all_instances), Instances{again});
  EXPECT_EQ(Listed(child->instances), Instances{again});
}

// An instance listed twice leaves its first place first; an id held by two
// instances finds the one registered first, and each removal takes only
// the node of the instance that goes.
TEST_F(RoomTest, TwiceListedAndSharedIdsGoOneNodeAtATime) {
  CInstance* a = Add(1);
  CInstance* b = Add(1);
  parent->AddInstance(a);
  EXPECT_EQ(Listed(parent->instances), (Instances{a, b, a}));
  parent->RemoveInstance(a);
  EXPECT_EQ(Listed(parent->instances), (Instances{b, a}));
  EXPECT_EQ(Listed(parent->all_instances), (Instances{b, a}));
  parent->RemoveInstance(a);
  EXPECT_EQ(Listed(parent->instances), Instances{b});
  parent->RemoveInstance(a);
  EXPECT_EQ(Listed(parent->instances), Instances{b});
  parent->AddInstance(a);

  const int32_t id = a->id;
  auto* twin = new CInstance(0, 0, id, 3, true);
  room.AddExistingInstance(twin);
  EXPECT_EQ(Instance_FindByID(id), a);
  twin->RemoveFromIDMap();
  EXPECT_EQ(Instance_FindByID(id), a);
  InstanceTable_Insert(twin);
  a->RemoveFromIDMap();
  EXPECT_EQ(Instance_FindByID(id), twin);
  InstanceTable_Insert(a);
  EXPECT_EQ(Instance_FindByID(id), twin);
  // The table's own order: the chain, in the order of registration.
  std::pair<int32_t, Instances> registered{id, {}};
  InstanceTable_ForEach(
      [](CInstance* i, void* context) {
        auto* r = static_cast<std::pair<int32_t, Instances>*>(context);
        if (i->id == r->first) r->second.push_back(i);
      },
      &registered);
  EXPECT_EQ(registered.second, (Instances{twin, a}));
}

Instances Registered() {
  Instances out;
  InstanceTable_ForEach(
      [](CInstance* i, void* context) { static_cast<Instances*>(context)->push_back(i); }, &out);
  return out;
}

// A room's instances, deactivated ones too, leave the id table together:
// whole when they are all it holds, else one by one. Either way what
// another room keeps stays found under its id, shared or not, and the ids
// serve again in the table's order.
TEST_F(RoomTest, ARoomsInstancesLeaveTheIdTableTogether) {
  struct Case {
    const char* name;
    bool deactivated;
    bool kept_elsewhere;
    bool shares_id;
  };
  const Case kCases[] = {
      {"alone", false, false, false},
      {"with a deactivated one", true, false, false},
      {"beside a kept room's instance", true, true, false},
      {"beside a kept room's instance of the same id", false, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CInstance* a = Add(1);
    CInstance* b = Add(3);
    CInstance* d = Add(2);
    const int32_t ids[] = {a->id, b->id, d->id};
    if (c.deactivated) {
      d->SetDeactivated(true);
      room.ApplyActivationChanges();
      ASSERT_EQ(Order(room.deactivated), Instances{d});
    }
    CRoom kept;
    CInstance* other = nullptr;
    if (c.kept_elsewhere) {
      other = new CInstance(0, 0, c.shares_id ? a->id : Room_NewInstanceId(), 3, true);
      kept.AddExistingInstance(other);
    }
    room.Reset();
    EXPECT_EQ(Registered(), other != nullptr ? Instances{other} : Instances{});
    for (int32_t id : ids) {
      EXPECT_EQ(Instance_FindByID(id), other != nullptr && other->id == id ? other : nullptr);
    }
    if (other != nullptr) {
      EXPECT_EQ(Instance_FindByID(other->id), other);
    }

    // A room entered again makes its instances under the same ids.
    auto* again = new CInstance(0, 0, ids[0], 1, true);
    room.AddExistingInstance(again);
    EXPECT_EQ(Instance_FindByID(ids[0]), c.shares_id ? other : again);
    if (c.shares_id) {
      EXPECT_EQ(Registered(), (Instances{other, again}));
      kept.Reset();
      EXPECT_EQ(Instance_FindByID(ids[0]), again);
    }
    room.Reset();
    kept.Reset();
    EXPECT_TRUE(Registered().empty());
  }
}

// A room reset while another is current, with a sequence of its own still
// started: the sequence's clean-up, called as the layers go, searches the
// collision tree and meets the current room's entry, the reset room's
// instances having left the tree by then.
Instances g_searched;
bool g_tree_missing = false;

TEST_F(RoomTest, AResetRoomsSequenceSearchesTheTreeItsInstancesLeft) {
  // Solid, with a box unlike the one the tree had, so that each enters.
  auto place = [](CInstance* i) {
    i->instance_flags |= INSTANCE_FLAG_SOLID;
    const RTreeBox old = CollisionTree_OrderedBox(i);
    i->bbox_right += 5;
    CollisionTree_UpdateEntry(i, old);
    ASSERT_NE(i->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  };
  // A new room builds the tree again: it comes first.
  CRoom other;
  CInstance* here = Add(3);
  place(here);
  for (int32_t k = 0; k < 3; ++k) place(other.AddInstanceAtDepth(1, 2, 0, 3));
  LayerManager_InitPools();
  g_LayerServices.create_sequence_instance = [](const CLayerSequenceElement*) { return 5; };
  g_LayerServices.sequence_lifecycle_event = [](int32_t, int32_t event) {
    if (event != 12) return;
    const RTree* tree = CollisionTree_Get();
    g_tree_missing = tree == nullptr;
    if (g_tree_missing) return;
    tree->Search(
        {-100, -100, 100, 100},
        [](CInstance* i, void*) {
          g_searched.push_back(i);
          return true;
        },
        nullptr);
  };
  CLayer* layer = LayerManager_CreateLayer(&other, 0, "sequences");
  ASSERT_GE(LayerManager_AddElement(&other, layer, LayerManager_NewSequenceElement(), true), 0);
  ASSERT_EQ(other.sequence_element_count, 1);
  g_searched.clear();
  g_tree_missing = false;

  other.Reset();
  LayerServices_Reset();
  EXPECT_FALSE(g_tree_missing);
  EXPECT_EQ(g_searched, Instances{here});
  EXPECT_EQ(other.active.count, 0);
}

// The purge's instances leave the id table after it, in turn or, when they
// are all it holds, at once: what stays is found under its id and keeps its
// place in the table's order, an id shared with another room's instance
// stays with that one, and the ids serve again.
TEST_F(RoomTest, ThePurgedInstancesLeaveTheIdTable) {
  enum Sharer { kNone, kBefore, kAfter };
  struct Case {
    const char* name;
    int32_t size;
    bool all_go;
    Sharer sharer;        // another room's instance under a purged one's id
    bool one_not_listed;  // a purged one already out of the table
    // A purged one made last under the id of one purged eight removals
    // before it.
    bool twin_purged;
  };
  const Case kCases[] = {
      {"every other of a few", 30, false, kNone, false, false},
      {"every other of many", 9000, false, kAfter, false, false},
      {"every other, the id held before by another room", 9000, false, kBefore, false, false},
      {"all of many", 9000, true, kNone, false, false},
      {"all, as many as the table holds but one not in it", 5000, true, kNone, true, false},
      {"all of a few, one id shared", 30, true, kAfter, false, false},
      {"every other of many, two of them under one id", 9000, false, kNone, false, true},
      {"every other of a few, two of them under one id", 30, false, kNone, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CRoom kept;
    CInstance* sharer = nullptr;
    if (c.sharer == kBefore) {
      // The third made next takes the id after the two after this one.
      sharer = new CInstance(0, 0, Room_NewInstanceId() + 3, 3, true);
      kept.AddExistingInstance(sharer);
    }
    Instances made;
    for (int32_t k = 0; k < c.size; ++k) made.push_back(Add(k % 2 == 0 ? 1 : 3));
    CInstance* shared = made[2];
    if (c.sharer == kBefore) {
      ASSERT_EQ(shared->id, sharer->id);
    }
    if (c.sharer == kAfter) {
      sharer = new CInstance(0, 0, shared->id, 3, true);
      kept.AddExistingInstance(sharer);
    }
    CInstance* outside = nullptr;
    if (c.one_not_listed) {
      made[1]->RemoveFromIDMap();
      outside = new CInstance(0, 0, Room_NewInstanceId(), 3, true);
      kept.AddExistingInstance(outside);
    }
    Instances gone;
    for (int32_t k = 0; k < c.size; ++k) {
      if (!c.all_go && k % 2 == 1) continue;
      made[k]->instance_flags |= INSTANCE_FLAG_DELETED;
      gone.push_back(made[k]);
    }
    if (c.twin_purged) {
      auto* twin = new CInstance(0, 0, made[size_t(c.size) - 16]->id, 1, true);
      room.AddExistingInstance(twin);
      ASSERT_EQ(room.active.tail, twin);
      twin->instance_flags |= INSTANCE_FLAG_DELETED;
      gone.push_back(twin);
    }
    Instances staying;
    for (CInstance* i : Registered()) {
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) staying.push_back(i);
    }
    g_InstancesDestroyedSincePurge = int32_t(gone.size());
    room.PurgeDeletedInstances();

    EXPECT_EQ(Registered(), staying);
    for (CInstance* i : gone) {
      EXPECT_EQ(Instance_FindByID(i->id), i->id == shared->id ? sharer : nullptr);
    }
    for (CInstance* i : staying) {
      if (i->id != shared->id || i == sharer) {
        EXPECT_EQ(Instance_FindByID(i->id), i);
      }
    }
    // Made again under the ids that went.
    auto* again = new CInstance(0, 0, shared->id, 1, true);
    room.AddExistingInstance(again);
    auto* after = new CInstance(0, 0, made[4]->id, 1, true);
    room.AddExistingInstance(after);
    EXPECT_EQ(Instance_FindByID(shared->id), sharer != nullptr ? sharer : again);
    EXPECT_EQ(Instance_FindByID(made[4]->id), after);
    room.Reset();
    kept.Reset();
    EXPECT_TRUE(Registered().empty());
  }
}

}  // namespace

// A collection past the size from which it fetches ahead frees the purged
// instances of a large room and nothing else: each kept one stays
// registered, rooted and listed, among them one of another room that has
// the id of a freed one.
TEST_F(RoomTest, ACollectionFreesThePurgedInstancesOfALargeRoomAndOnlyThem) {
  constexpr int32_t kSize = 9000;
  Instances made;
  for (int32_t k = 0; k < kSize; ++k) made.push_back(Add(k % 2 == 0 ? 1 : 3));
  CRoom other;
  auto* sharer = new CInstance(0, 0, made[2]->id, 1, true);
  other.AddExistingInstance(sharer);
  Instances kept, gone;
  for (int32_t k = 0; k < kSize; ++k) {
    if (k % 2 == 1) {
      kept.push_back(made[size_t(k)]);
      continue;
    }
    made[size_t(k)]->instance_flags |= INSTANCE_FLAG_DELETED;
    gone.push_back(made[size_t(k)]);
  }
  g_InstancesDestroyedSincePurge = int32_t(gone.size());
  room.PurgeDeletedInstances();
  const int32_t listed_before = g_GCObjectList.count;

  // The roots stand for what holds them in the runner.
  PointerMap& held = g_GCGenerations[GC_GENERATION_COUNT - 1].remembered;
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_pObjectContainer);
  FreeUnreachable();
  held.RemoveAt(held.Find(g_pObjectContainer));
  std::vector<const void*> listed;
  for (int32_t i = 0; i < g_GCObjectList.capacity; ++i) {
    if (g_GCObjectList.objects[i] != nullptr) listed.push_back(g_GCObjectList.objects[i]);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(g_GCObjectList.count, listed_before - int32_t(gone.size()));
  for (const CInstance* i : gone) ASSERT_FALSE(std::binary_search(listed.begin(), listed.end(), i));
  for (CInstance* i : kept) {
    ASSERT_TRUE(std::binary_search(listed.begin(), listed.end(), i)) << i->id;
    ASSERT_EQ(Instance_FindByID(i->id), i) << i->id;
    ASSERT_TRUE(Rooted(i)) << i->id;
  }
  EXPECT_EQ(Instance_FindByID(sharer->id), sharer);
  EXPECT_EQ(Order(room.active), kept);
  EXPECT_EQ(Listed(apart->instances), kept);
  EXPECT_EQ(Listed(parent->instances), Instances{sharer});
  other.Reset();
}

// A room's end past the size from which it fetches ahead: every active
// instance leaves the lists, the id table and the roots, while a
// deactivated one stays registered and rooted, and an instance listed
// twice keeps the nodes of its second listing, as removals one by one
// leave them.
TEST_F(RoomTest, ALargeRoomsEndLeavesOnlyWhatRemovalsOneByOneWouldLeave) {
  constexpr int32_t kCount = 5000;
  Instances made;
  for (int32_t k = 0; k < kCount; ++k) made.push_back(Add(k % 3 == 0 ? 3 : 2));
  CInstance* twice = Add(1);
  parent->AddInstance(twice);
  CInstance* asleep = Add(2);
  asleep->SetDeactivated(true);
  room.ApplyActivationChanges();
  ASSERT_EQ(Order(room.deactivated), Instances{asleep});
  made.push_back(twice);

  room.DestroyActiveInstances();
  EXPECT_EQ(room.active.count, 0);
  EXPECT_EQ(room.active.head, nullptr);
  for (CInstance* i : made) {
    ASSERT_EQ(Instance_FindByID(i->id), nullptr) << i->id;
    ASSERT_FALSE(Rooted(i)) << i->id;
  }
  EXPECT_EQ(Instance_FindByID(asleep->id), asleep);
  EXPECT_TRUE(Rooted(asleep));
  EXPECT_EQ(Order(room.deactivated), Instances{asleep});
  EXPECT_EQ(Listed(child->instances), Instances{});
  EXPECT_EQ(Listed(apart->instances), Instances{});
  EXPECT_EQ(Listed(parent->instances), Instances{twice});
  EXPECT_EQ(Listed(parent->all_instances), Instances{twice});
  // Out of the lists before the collector frees it.
  parent->RemoveInstance(twice);
  EXPECT_EQ(parent->all_instances.count, 0);
}
