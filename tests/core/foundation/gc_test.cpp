#include "runner/core/foundation/gc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

constexpr int32_t kIdA = 100200;
constexpr int32_t kIdB = 100201;
constexpr int32_t kIdC = 100202;
constexpr int32_t kIdNext = 100203;

int32_t g_frame = 0;
int64_t g_fake_now = 0;

// Every reading is a millisecond later: each budget check is past the deadline.
int64_t SlowClock() { return g_fake_now += 1000; }

RefDynamicArrayOfRValue* NewArray(int32_t length) {
  RefDynamicArrayOfRValue* array = Array_New();
  array->items = static_cast<RValue*>(MM_Alloc(uint64_t(length) * sizeof(RValue)));
  array->length = length;
  return array;
}

// A store as compiled code makes it: the container is the owner of the copy.
void Store(RValue* slot, KKObjectBase* container, KKObjectBase* target) {
  RValue value;
  value.flags = 0;
  if (target->object_kind == OBJECT_KIND_ARRAY) {
    value.kind = KIND_ARRAY;
    value.arr = static_cast<RefDynamicArrayOfRValue*>(target);
  } else {
    value.kind = KIND_OBJECT;
    value.obj = target;
  }
  GCOwner_Push(container);
  RValue_Copy(slot, &value);
  GCOwner_Pop(1);
}

void Link(KKObjectBase* from, int32_t id, KKObjectBase* to) {
  Store(from->GetMemberSlotForWrite(id), from, to);
}

void SetItem(RefDynamicArrayOfRValue* array, int32_t i, KKObjectBase* to) {
  Store(array->GetItem(i), array, to);
}

bool Remembered(int32_t generation, const KKObjectBase* object) {
  return g_GCGenerations[generation].remembered.Find(object) >= 0;
}

void Collect(int32_t top, bool forced = true) { GC_CollectCore(top, ++g_frame, forced); }

class GcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DropEverything();
    g_GC.last_listed_count = -1;
    g_GC.growth = 0.0;
  }
  void TearDown() override { DropEverything(); }

  // Forgets every root and frees every object.
  static void DropEverything() {
    GC_ThreadFreeBatch();
    GC_FreePending();
    GC_SetThreadedFreeing(false);
    GC_SetNewObjectGeneration(0);
    GC_SetClock(nullptr);
    GC_SetTargetFrameTime(100);
    g_GC.in_progress = false;
    g_pObjectContainer = nullptr;
    for (GCGeneration& g : g_GCGenerations) {
      g.remembered.Init(16);
      g.root_count = 0;
    }
    Collect(4);
    KKObjectBase_FreePools();
  }
};

class GcFreeingTest : public GcTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GcFreeingTest, UnreachableCyclesAreFreedAndReachableObjectsKept) {
  bool threaded = GetParam();
  GC_SetThreadedFreeing(threaded);

  KKObjectBase* root = NewStruct();
  KKObjectBase* d = NewStruct();
  KKObjectBase* proto = NewStruct();
  RefDynamicArrayOfRValue* y = NewArray(2);
  KKObjectBase* e = NewStruct();
  g_GCGenerations[0].AddToSet(root);
  Link(root, kIdA, d);
  d->SetPrototype(proto);
  Link(d, kIdB, y);
  SetItem(y, 0, e);
  Link(e, kIdC, root);

  // Garbage: a struct pair, and an array holding itself and a struct that
  // holds the array. Both keep a string that a live value shares.
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  Link(a, kIdA, b);
  Link(b, kIdA, a);
  RefDynamicArrayOfRValue* x = NewArray(3);
  KKObjectBase* c = NewStruct();
  SetItem(x, 0, x);
  SetItem(x, 1, c);
  Link(c, kIdA, x);
  RValue kept;
  RValue_InitString(&kept, "shared");
  RValue_Copy(a->GetMemberSlotForWrite(kIdB), &kept);
  RValue_Copy(x->GetItem(2), &kept);
  ASSERT_EQ(kept.str->ref_count, 3);

  Collect(0);
  for (const void* gone : std::vector<const void*>{a, b, x, c}) EXPECT_FALSE(Listed(gone));
  if (threaded) {
    // The thread defers string releases to the main thread.
    ASSERT_TRUE(GC_ThreadFreeBatch());
    EXPECT_EQ(kept.str->ref_count, 3);
    GC_FreePending();
  }
  EXPECT_EQ(kept.str->ref_count, 1);
  for (const void* live : std::vector<const void*>{root, d, proto, y, e}) EXPECT_TRUE(Listed(live));
  EXPECT_EQ(g_GCObjectList.count, 5);
  EXPECT_EQ(g_GCGenerations[0].touched, 5);
  EXPECT_EQ(g_GCGenerations[0].collected, 4);
  // Freed structs went back to their pool.
  KKObjectBase* reused = NewStruct();
  EXPECT_TRUE(reused == a || reused == b || reused == c);
  RValue_Free(&kept);
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, GcFreeingTest, ::testing::Bool());

// An object the collector deletes, noting each destruction.
std::vector<const void*> g_destroyed;

class Noted : public KKObjectBase {
 public:
  Noted() : KKObjectBase(0, KIND_UNSET) {
    EnterObjectList();
    object_kind = OBJECT_KIND_NINESLICE;
  }
  ~Noted() override { g_destroyed.push_back(this); }
};

// A collection runs the destructors in the order the sweep met the objects
// and only then gives their memory back, highest address first: cells taken
// next come in address order, however scattered the freed objects were.
// It switches the memory manager's pools on for the rest of its process.
class GcPoolsAlone : public GcTest {};

TEST_F(GcPoolsAlone, CollectedObjectsAreDestroyedInSweepOrderAndTheirCellsReturnInAddressOrder) {
  MemoryManager::EnablePools();
  constexpr int kCount = 3000;
  // The objects made in every other cell of a run, in no order.
  std::vector<void*> filler(2 * kCount);
  for (void*& cell : filler) cell = MM_AllocNoZero(sizeof(Noted));
  std::vector<void*> odd;
  for (size_t i = 1; i < filler.size(); i += 2) odd.push_back(filler[i]);
  std::shuffle(odd.begin(), odd.end(), std::mt19937(3));
  for (void* cell : odd) MM_Free(cell);
  std::vector<const void*> made(kCount);
  for (const void*& object : made) object = new Noted();
  std::vector<const void*> sweep_order = made;
  std::sort(sweep_order.begin(), sweep_order.end(), [](const void* a, const void* b) {
    return static_cast<const KKObjectBase*>(a)->list_index <
           static_cast<const KKObjectBase*>(b)->list_index;
  });
  g_destroyed.clear();
  g_destroyed.reserve(kCount);
  Collect(4);
  EXPECT_EQ(g_destroyed, sweep_order);

  std::vector<void*> cells;
  cells.reserve(kCount);
  for (int i = 0; i < kCount; ++i) cells.push_back(MM_AllocNoZero(sizeof(Noted)));
  std::sort(made.begin(), made.end());
  // A cache batch may hold a few older cells under the freed ones.
  for (size_t i = 0; i + 128 < cells.size(); ++i) {
    ASSERT_TRUE(std::binary_search(made.begin(), made.end(), cells[i])) << i;
    if (i > 0) {
      ASSERT_LT(cells[i - 1], cells[i]) << i;
    }
  }
  for (void* cell : cells) MM_Free(cell);
  for (size_t i = 0; i < filler.size(); i += 2) MM_Free(filler[i]);
}

// Small and past the size from which the sweep and the completion fetch
// ahead: every unreachable object leaves the remembered sets that held it
// and is destroyed once, in the order the sweep met it.
TEST_F(GcTest, UnreachableObjectsLeaveTheirSetsAndAreDestroyedOnceInSweepOrder) {
  for (int count : {40, 6000}) {
    SCOPED_TRACE(count);
    std::vector<const void*> made(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      auto* object = new Noted();
      made[size_t(k)] = object;
      if (k % 3 != 0) g_GCGenerations[0].AddToSet(object);
      if (k % 5 == 0) g_GCGenerations[2].AddToSet(object);
    }
    std::vector<const void*> sweep_order = made;
    std::sort(sweep_order.begin(), sweep_order.end(), [](const void* a, const void* b) {
      return static_cast<const KKObjectBase*>(a)->list_index <
             static_cast<const KKObjectBase*>(b)->list_index;
    });
    g_destroyed.clear();
    Collect(4);
    EXPECT_EQ(g_destroyed, sweep_order);
    EXPECT_EQ(g_GCGenerations[0].remembered.Count(), 0);
    EXPECT_EQ(g_GCGenerations[2].remembered.Count(), 0);
  }
}

TEST_F(GcTest, ThreadedSweepWaitsUntilTheThreadHasFinishedItsBatch) {
  GC_SetThreadedFreeing(true);
  g_GCGenerations[0].AddToSet(NewStruct());
  KKObjectBase* first = NewStruct();
  Collect(0);
  EXPECT_FALSE(Listed(first));
  EXPECT_FALSE(GC_ThreadCaughtUp());

  KKObjectBase* second = NewStruct();
  Collect(0, false);
  EXPECT_TRUE(g_GC.in_progress);
  EXPECT_TRUE(Listed(second));

  ASSERT_TRUE(GC_ThreadFreeBatch());
  EXPECT_FALSE(GC_ThreadFreeBatch());
  Collect(0, false);
  EXPECT_FALSE(g_GC.in_progress);
  EXPECT_FALSE(Listed(second));
  // The first batch was completed before the second was queued.
  EXPECT_EQ(g_GCThreadList.handed, 1);
  EXPECT_EQ(g_GCThreadList.objects[0], second);
}

// Collections that free nothing come between the thread's batch and the
// main thread's completion of it: the releases the thread deferred are
// still made, once, by the next collection that waits for the thread.
TEST_F(GcTest, ReleasesDeferredByTheThreadAreMadeByTheNextCollectionThatFreesNothing) {
  GC_SetThreadedFreeing(true);
  KKObjectBase* root = NewStruct();
  g_GCGenerations[0].AddToSet(root);
  RValue kept;
  RValue_InitString(&kept, "shared");
  KKObjectBase* garbage = NewStruct();
  RValue_Copy(garbage->GetMemberSlotForWrite(kIdA), &kept);
  RValue_Copy(root->GetMemberSlotForWrite(kIdB), &kept);
  ASSERT_EQ(kept.str->ref_count, 3);

  Collect(0);
  EXPECT_FALSE(Listed(garbage));
  ASSERT_TRUE(GC_ThreadFreeBatch());
  EXPECT_EQ(kept.str->ref_count, 3);
  // Nothing to free in this one, but the first batch is completed.
  Collect(0, false);
  EXPECT_EQ(g_GCGenerations[0].collected, 0);
  EXPECT_EQ(kept.str->ref_count, 2);
  EXPECT_EQ(g_GCThreadList.count, 0);
  // And only once.
  Collect(0, false);
  GC_FreePending();
  EXPECT_EQ(kept.str->ref_count, 2);
  EXPECT_TRUE(Listed(root));
  RValue_Free(&kept);
}

TEST_F(GcTest, TheRootContainerKeepsItsObjectsUntilTheyAreRemoved) {
  GC_SetNewObjectGeneration(4);
  auto* container = new GCObjectContainer();
  GC_SetNewObjectGeneration(0);
  g_pObjectContainer = container;
  g_GCGenerations[4].AddToSet(container);
  KKObjectBase* permanent = NewStruct();
  GC_AddGlobalRoot(permanent);

  Collect(0);
  EXPECT_TRUE(Listed(permanent));
  Collect(4);
  EXPECT_TRUE(Listed(permanent));
  EXPECT_TRUE(Listed(container));

  GCContainer_RemoveObject(permanent);
  Collect(4);
  EXPECT_FALSE(Listed(permanent));
  EXPECT_TRUE(Listed(container));
  for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) EXPECT_FALSE(Remembered(g, permanent));
}

// The container's set, slot by slot: the order its Mark queues the roots in.
std::vector<void*> RootSlots(const PointerMap& set) {
  std::vector<void*> slots;
  for (int32_t i = 0; i < set.Capacity(); ++i) slots.push_back(set.IsUsed(i) ? set.KeyAt(i) : nullptr);
  return slots;
}

// Objects removed from a large set while removals are held leave it at the
// end (or before one is made permanent within the hold), together: the set
// ends slot for slot as removing each at once and shrinking at the end
// leaves it. Ops name objects by number: removal (a number past those made
// is an object never held) or making it permanent again.
TEST_F(GcTest, ObjectsRemovedInAHoldLeaveTheRootsAsIfRemovedOneByOne) {
  struct Op {
    int object;
    bool add;
  };
  struct Case {
    const char* what;
    int made;
    std::vector<Op> ops;
  };
  auto removing = [](int from, int to) {
    std::vector<Op> ops;
    for (int k = from; k < to; ++k) ops.push_back({k, false});
    return ops;
  };
  auto with = [](std::vector<Op> ops, std::vector<Op> more) {
    ops.insert(ops.end(), more.begin(), more.end());
    return ops;
  };
  const Case cases[] = {
      {"most leave: the set shrinks", 3000, removing(0, 2500)},
      {"half leave", 3000, removing(1000, 2500)},
      {"few leave: the set keeps its size", 3000, removing(20, 23)},
      {"all leave", 3000, removing(0, 3000)},
      {"one twice and one never held", 3000, with(removing(2, 2000), {{4, false}, {3001, false}})},
      {"one comes back within the hold", 3000,
       with(removing(0, 2000), {{5, true}, {2100, false}, {2101, false}})},
      {"removed after coming back", 3000, with(removing(10, 2000), {{12, true}, {12, false}})},
      {"a small set", 60, with(removing(0, 50), {{5, true}, {55, false}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GC_SetNewObjectGeneration(4);
    auto* container = new GCObjectContainer();
    GC_SetNewObjectGeneration(0);
    g_pObjectContainer = container;
    g_GCGenerations[4].AddToSet(container);
    PointerMap reference;
    reference.Init(8);
    std::vector<KKObjectBase*> objects;
    for (int k = 0; k < c.made + 2; ++k) objects.push_back(NewStruct());
    for (int k = 0; k < c.made; ++k) {
      GC_AddGlobalRoot(objects[k]);
      reference.Insert(objects[k], objects[k]);
    }
    ASSERT_EQ(RootSlots(container->objects), RootSlots(reference));

    GCContainer_BeginRemovals();
    for (const Op& op : c.ops) {
      KKObjectBase* object = objects[op.object % (c.made + 2)];
      if (op.add) {
        GC_AddGlobalRoot(object);
        reference.Insert(object, object);
      } else {
        GCContainer_RemoveObject(object);
        const int32_t at = reference.Find(object);
        if (at >= 0) reference.RemoveAt(at);
      }
    }
    GCContainer_EndRemovals();
    if (reference.Count() * 4 < reference.Capacity()) reference.Shrink();

    EXPECT_EQ(container->objects.Count(), reference.Count());
    EXPECT_EQ(RootSlots(container->objects), RootSlots(reference));
    DropEverything();
  }
}

// A collection within the hold sees the set without the objects removed.
TEST_F(GcTest, ACollectionInAHoldFreesTheObjectsRemovedBeforeIt) {
  GC_SetNewObjectGeneration(4);
  auto* container = new GCObjectContainer();
  GC_SetNewObjectGeneration(0);
  g_pObjectContainer = container;
  g_GCGenerations[4].AddToSet(container);
  KKObjectBase* removed = NewStruct();
  GC_AddGlobalRoot(removed);
  for (int k = 0; k < 3000; ++k) GC_AddGlobalRoot(NewStruct());  // a large set
  KKObjectBase* kept = NewStruct();
  GC_AddGlobalRoot(kept);

  GCContainer_BeginRemovals();
  GCContainer_RemoveObject(removed);
  Collect(4);
  EXPECT_FALSE(Listed(removed));
  EXPECT_TRUE(Listed(kept));
  GCContainer_EndRemovals();
  EXPECT_EQ(container->objects.Count(), 3001);
  EXPECT_LT(container->objects.Find(removed), 0);
  EXPECT_GE(container->objects.Find(kept), 0);
}

TEST_F(GcTest, WriteBarrierRemembersYoungObjectsStoredIntoOlderContainers) {
  GC_SetNewObjectGeneration(1);
  KKObjectBase* old1 = NewStruct();
  GC_SetNewObjectGeneration(4);
  KKObjectBase* old4 = NewStruct();
  GC_SetNewObjectGeneration(0);
  KKObjectBase* young1 = NewStruct();
  KKObjectBase* young4 = NewStruct();
  KKObjectBase* holder = NewStruct();
  KKObjectBase* held = NewStruct();

  Link(old1, kIdA, young1);
  Link(old4, kIdA, young4);
  Link(holder, kIdA, held);
  EXPECT_TRUE(Remembered(0, young1));
  EXPECT_TRUE(Remembered(0, young4));
  EXPECT_FALSE(Remembered(0, held));
  // The older container joins the sets of the generations in between.
  for (int32_t g = 1; g <= 3; ++g) EXPECT_TRUE(Remembered(g, old4)) << g;
  EXPECT_FALSE(Remembered(4, old4));
  for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) EXPECT_FALSE(Remembered(g, old1)) << g;

  Collect(0);
  EXPECT_TRUE(Listed(young1));
  EXPECT_TRUE(Listed(young4));
  EXPECT_FALSE(Listed(holder));
  EXPECT_FALSE(Listed(held));
  EXPECT_TRUE(Listed(old1));  // generation 1 is not collected by a generation-0 collection
}

TEST_F(GcTest, IncrementalMarkingResumesAndKeepsObjectsMovedIntoMarkedContainers) {
  GC_SetClock(SlowClock);
  KKObjectBase* root = NewStruct();
  g_GCGenerations[0].AddToSet(root);
  KKObjectBase* tail = root;
  for (int i = 0; i < 200; ++i) {
    KKObjectBase* next = NewStruct();
    Link(tail, kIdNext, next);
    tail = next;
  }
  KKObjectBase* moved = NewStruct();
  KKObjectBase* moved_unannounced = NewStruct();
  Link(tail, kIdA, moved);
  Link(tail, kIdB, moved_unannounced);
  // Free indices inside what will be the collection's range.
  std::vector<KKObjectBase*> fillers;
  for (int i = 0; i < 64; ++i) fillers.push_back(NewStruct());
  for (int i = 0; i < 64; i += 2) fillers[i]->Recycle(true);

  Collect(0, false);
  ASSERT_TRUE(g_GC.in_progress);
  EXPECT_EQ(root->mark_stamp, g_GC.cycle_stamp);
  EXPECT_LT(tail->mark_stamp, g_GC.cycle_stamp);

  // Objects made meanwhile stay out of the reserved range.
  for (int i = 0; i < 300; ++i) {
    int32_t index = NewStruct()->list_index;
    ASSERT_TRUE(index < g_GC.range_low || index >= g_GC.range_high) << index;
  }

  // Scripts move both objects from the unmarked tail into the marked root;
  // only the first store goes through the barrier.
  Link(root, kIdA, moved);
  RValue_Free(tail->FindSlot(kIdA));
  RValue* raw = root->GetMemberSlotForWrite(kIdB);
  raw->kind = KIND_OBJECT;
  raw->obj = moved_unannounced;
  RValue_Free(tail->FindSlot(kIdB));

  int calls = 1;
  while (g_GC.in_progress) {
    Collect(0, false);
    ASSERT_LT(++calls, 100);
  }
  EXPECT_GT(calls, 2);
  EXPECT_TRUE(Listed(moved));
  EXPECT_TRUE(Listed(tail));
  EXPECT_FALSE(Listed(moved_unannounced));
  RValue_SetUndefined(raw);
}

struct PromotionCase {
  int32_t top;
  int32_t young_after;  // generation of a surviving generation-0 object
  int32_t old_after;    // generation of a surviving generation-1 object
};

class GcPromotionTest : public GcTest, public ::testing::WithParamInterface<PromotionCase> {};

TEST_P(GcPromotionTest, SurvivorsAgeAndSlideDownOnlyFromTopGenerationTwo) {
  const PromotionCase& p = GetParam();
  KKObjectBase* root = NewStruct();
  NewStruct();
  KKObjectBase* young = NewStruct();
  NewStruct();
  GC_SetNewObjectGeneration(1);
  KKObjectBase* old = NewStruct();
  GC_SetNewObjectGeneration(0);
  NewStruct();
  KKObjectBase* remembered = NewStruct();
  g_GCGenerations[p.top].AddToSet(root);
  Link(root, kIdA, young);
  Link(root, kIdB, old);
  Link(root, kIdC, remembered);
  g_GCGenerations[0].AddToSet(remembered);
  int32_t first = root->list_index;

  Collect(p.top);
  EXPECT_EQ(young->generation, p.young_after);
  EXPECT_EQ(remembered->generation, p.young_after);
  EXPECT_EQ(old->generation, p.old_after);
  if (p.top >= 2) {
    // Compacted in list order, and generation 0's set moved up with its objects.
    EXPECT_EQ(young->list_index, first + 1);
    EXPECT_EQ(old->list_index, first + 2);
    EXPECT_EQ(remembered->list_index, first + 3);
    EXPECT_FALSE(Remembered(0, remembered));
    EXPECT_TRUE(Remembered(1, remembered));
  } else {
    EXPECT_TRUE(Remembered(0, remembered));
  }
}

INSTANTIATE_TEST_SUITE_P(TopGenerations, GcPromotionTest,
                         ::testing::Values(PromotionCase{0, 0, 1}, PromotionCase{1, 0, 1},
                                           PromotionCase{2, 1, 1}, PromotionCase{3, 1, 2}));

TEST_F(GcTest, MarkingTwiceInOneCycleQueuesNothingTheSecondTime) {
  KKObjectBase* o = NewStruct();
  Link(o, kIdA, NewStruct());
  ++g_GC.cycle_stamp;
  uint32_t bits[8] = {};
  int32_t queued = g_GCMarkList.count;
  EXPECT_TRUE(o->Mark(bits, 256));
  EXPECT_EQ(g_GCMarkList.count, queued + 1);
  EXPECT_FALSE(o->Mark(bits, 256));
  EXPECT_EQ(g_GCMarkList.count, queued + 1);
  EXPECT_NE(bits[o->list_index >> 5] & (1u << (o->list_index & 31)), 0u);
}

TEST_F(GcTest, ObjectsReferencedOftenAreMarkedOnceAndOlderOnesAreLeftAlone) {
  GC_SetNewObjectGeneration(1);
  KKObjectBase* old = NewStruct();
  GC_SetNewObjectGeneration(0);
  KKObjectBase* root = NewStruct();
  KKObjectBase* shared = NewStruct();
  g_GCGenerations[0].AddToSet(root);
  Link(root, kIdA, shared);
  Link(root, kIdB, shared);
  Link(root, kIdC, old);
  Link(shared, kIdA, root);
  Link(shared, kIdB, old);
  int32_t old_stamp = old->mark_stamp;

  Collect(0);
  EXPECT_EQ(g_GCGenerations[0].touched, 2);
  EXPECT_EQ(root->mark_stamp, g_GC.cycle_stamp);
  EXPECT_EQ(shared->mark_stamp, g_GC.cycle_stamp);
  EXPECT_EQ(old->mark_stamp, old_stamp);
  EXPECT_TRUE(Listed(old));
  for (const KKObjectBase* o : {old, root, shared}) EXPECT_EQ(o->flags & OBJECT_FLAG_QUEUED, 0);

  // A collection up to generation 1 reaches it through the same members.
  g_GCGenerations[1].AddToSet(root);
  Collect(1);
  EXPECT_EQ(g_GCGenerations[1].touched, 3);
  EXPECT_EQ(old->mark_stamp, g_GC.cycle_stamp);
}

// A container older than the collection's top generation that sits in that
// generation's set is marked as a forced root: it keeps its younger members,
// and its members as old as itself stay unmarked.
TEST_F(GcTest, OlderContainersAreMarkedAsRootsOnlyInTheSetsTheyJoined) {
  struct Case {
    int32_t container_generation;
    int32_t top;
    bool container_is_root;
  };
  const Case cases[] = {{1, 0, false}, {4, 0, false}, {2, 1, true},
                        {4, 1, true},  {3, 2, true},  {4, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "container " << c.container_generation << ", top " << c.top);
    DropEverything();
    GC_SetNewObjectGeneration(c.container_generation);
    KKObjectBase* container = NewStruct();
    KKObjectBase* old_member = NewStruct();
    GC_SetNewObjectGeneration(0);
    KKObjectBase* young = NewStruct();
    KKObjectBase* unreachable = NewStruct();
    Link(container, kIdA, young);
    Link(container, kIdB, old_member);
    const int32_t container_stamp = container->mark_stamp;
    const int32_t old_stamp = old_member->mark_stamp;

    Collect(c.top);
    EXPECT_TRUE(Listed(young));
    EXPECT_FALSE(Listed(unreachable));
    EXPECT_EQ(young->mark_stamp, g_GC.cycle_stamp);
    EXPECT_EQ(container->mark_stamp,
              c.container_is_root ? g_GC.cycle_stamp : container_stamp);
    EXPECT_EQ(old_member->mark_stamp, old_stamp);
    EXPECT_EQ(g_GCGenerations[c.top].touched, c.container_is_root ? 2 : 1);
  }
}

TEST_F(GcTest, OwnerStackPopsNeverBelowEmpty) {
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  EXPECT_EQ(GCOwner_Top(), nullptr);
  GCOwner_Push(a);
  GCOwner_Push(b);
  EXPECT_EQ(GCOwner_Top(), b);
  GCOwner_PopOne();
  EXPECT_EQ(GCOwner_Top(), a);
  GCOwner_Pop(5);
  EXPECT_EQ(GCOwner_Top(), nullptr);
  GCOwner_PopOne();
  GCOwner_Push(b);
  EXPECT_EQ(GCOwner_Top(), b);
  GCOwner_Pop(1);
}

}  // namespace
