// The deferred step: depth changes reorder the active list in the older
// runtime and go to the layer system in the layer mode; object changes
// relink; every list is empty afterwards.
#include "runner/world/rooms/pending_instances.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_manager.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;
using Instances = std::vector<CInstance*>;

// Walks the list from its head through room_next, giving the room's order.
Instances Order(const RoomInstanceList& list) {
  Instances out;
  for (CInstance* i = list.head; i != nullptr; i = i->room_next) out.push_back(i);
  return out;
}

class PendingTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    AddObject(1, "obj_one");
    // obj_two's depth -4 is what the object-change test expects an instance to take on.
    AddObject(2, "obj_two")->depth = -4;
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    // Points the current room at this fixture's room, so code working through g_CurrentRoom sees
    // the instances made here.
    g_CurrentRoom = &room;
  }
  void TearDown() override {
    g_pObjectContainer = nullptr;  // the collector frees it
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    CollectedTest::TearDown();
  }

  CRoom room;
};

TEST_F(PendingTest, DepthChangesReorderTheListOrGoToTheLayers) {
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    g_GameHeaderFlags.newer_runtime = newer;
    CInstance* a = room.AddInstanceAtDepth(0, 0, 0, 1);
    CInstance* b = room.AddInstanceAtDepth(0, 0, 0, 1);
    CInstance* c = room.AddInstanceAtDepth(0, 0, 0, 1);
    CInstance* off = room.AddInstanceAtDepth(0, 0, 0, 1);
    off->SetDeactivated(true);
    // Moves off onto the deactivated list before the depth step, so that step meets a deactivated
    // instance.
    room.ApplyActivationChanges();
    a->depth = 10;
    c->depth = -1;
    off->depth = -5;
    for (CInstance* i : {a, c, off}) DeferredInstanceList_AppendDepthChange(i);
    ProcessPendingInstances();
    if (newer) {
      // Here the active list keeps creation order; each changed instance, off included, goes on a
      // layer whose depth equals its new depth, and b stays at depth 0.
      EXPECT_EQ(Order(room.active), (Instances{a, b, c})) << "the layers order the drawing";
      for (CInstance* i : {a, c, off}) {
        const CLayer* layer = LayerManager_GetLayerById(&room, i->layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(float(layer->depth), i->depth) << "on a layer of its new depth";
      }
      EXPECT_EQ(LayerManager_GetLayerById(&room, b->layer)->depth, 0);
    } else {
      // The older runtime orders by rising depth: c at -1, b at 0, a at 10.
      EXPECT_EQ(Order(room.active), (Instances{c, b, a}));
      EXPECT_EQ(Order(room.deactivated), Instances{off}) << "a deactivated instance stays";
    }
    EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, 0);
    // Both lists are emptied so the next pass creates its instances from scratch.
    room.DestroyActiveInstances();
    room.DestroyDeactivatedInstances();
  }
}

TEST_F(PendingTest, ObjectChangesRelinkAndActivationChangesMove) {
  g_GameHeaderFlags.newer_runtime = false;
  CInstance* a = room.AddInstanceAtDepth(0, 0, 0, 1);
  CInstance* b = room.AddInstanceAtDepth(0, 0, 0, 1);
  // Queues b for an object change and sets its pending flag, which processing clears.
  b->ChangeObject(2);
  a->SetDeactivated(true);
  // The queued activation change moves a to the deactivated list during processing.
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, a);
  ProcessPendingInstances();
  EXPECT_EQ(Order(room.active), Instances{b});
  EXPECT_EQ(Order(room.deactivated), Instances{a});
  EXPECT_EQ(b->instance_flags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING, 0u);
  EXPECT_EQ(Object_FindByIndex(2)->instances.count, 1);
  // Object 1 lists no instances, so a, now deactivated, is counted under neither object.
  EXPECT_EQ(Object_FindByIndex(1)->instances.count, 0);
  EXPECT_EQ(b->depth, -4) << "the older runtime takes the new class's depth";
  for (const DeferredInstanceList* list :
       {&g_DeferredInstanceLists.activation_changes, &g_DeferredInstanceLists.object_changes,
        &g_DeferredInstanceLists.depth_changes}) {
    EXPECT_EQ(list->count, 0);
  }
}

// Each list holds an instance once however often it changes, and takes it
// again after every way of leaving: applied, cleared, or taken out as the
// instance goes.
TEST_F(PendingTest, AnInstanceIsListedOnceUntilItLeavesTheList) {
  g_GameHeaderFlags.newer_runtime = false;
  CInstance* a = room.AddInstanceAtDepth(0, 0, 0, 1);
  const DeferredInstanceList& depths = g_DeferredInstanceLists.depth_changes;
  const DeferredInstanceList& objects = g_DeferredInstanceLists.object_changes;
  // Queues a depth change and an object change twice each; each list still holds a once.
  auto change_twice = [a] {
    for (int32_t k = 0; k < 2; ++k) {
      DeferredInstanceList_AppendDepthChange(a);
      a->ChangeObject(2);
    }
  };
  // The three ways an instance leaves the lists: processing them, clearing them, or removing this
  // one instance.
  const std::pair<const char*, void (*)(CInstance*)> leaves[] = {
      {"applied", [](CInstance*) { ProcessPendingInstances(); }},
      {"cleared", [](CInstance*) { DeferredInstanceLists_Clear(); }},
      {"taken out", [](CInstance* i) { RemoveFromPendingLists(i); }},
  };
  for (const auto& [how, leave] : leaves) {
    SCOPED_TRACE(how);
    change_twice();
    EXPECT_EQ(depths.count, 1);
    EXPECT_EQ(objects.count, 1);
    leave(a);
    EXPECT_EQ(depths.count, 0);
    EXPECT_EQ(objects.count, 0);
    change_twice();
    EXPECT_EQ(depths.count, 1) << "listed again after it left";
    EXPECT_EQ(objects.count, 1) << "listed again after it left";
    // Empties the lists so the next way starts from none.
    DeferredInstanceLists_Clear();
  }
}

}  // namespace
