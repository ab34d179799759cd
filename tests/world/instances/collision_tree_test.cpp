// The collision tree over the object fixture: the no-sprite box, which
// instances get entries and queue places, entries that follow their boxes,
// and the collision pass collecting each pair once.
#include "runner/world/instances/collision_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "object_file_fixture.h"
#include "runner/world/instances/collision_events.h"
#include "runner/world/instances/rtree.h"

namespace {

using namespace object_file;

class CollisionTreeTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    ASSERT_TRUE(Load()) << output.text;
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
  }

  CInstance* Add(int32_t object_index) { return room.AddInstanceAtDepth(0, 0, 0, object_index); }

  // Gives the instance a box and enters it as a box change would.
  static void Place(CInstance* i, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const RTreeBox old = CollisionTree_OrderedBox(i);
    i->bbox_left = left;
    i->bbox_top = top;
    i->bbox_right = right;
    i->bbox_bottom = bottom;
    CollisionTree_UpdateEntry(i, old);
  }

  static std::vector<CInstance*> Found(const RTreeBox& box) {
    std::vector<CInstance*> found;
    CollisionTree_Get()->Search(
        box,
        [](CInstance* i, void* context) {
          static_cast<std::vector<CInstance*>*>(context)->push_back(i);
          return true;
        },
        &found);
    return found;
  }

  static std::vector<CInstance*> CheckQueue() {
    std::vector<CInstance*> queued;
    for (CInstance* i = CollisionCheckQueue_Head(); i != nullptr; i = CollisionCheckQueue_Next(i)) {
      queued.push_back(i);
    }
    return queued;
  }

  CRoom room;
};

TEST_F(CollisionTreeTest, WithoutASpriteTheBoxIsThePixelAtThePosition) {
  CInstance* i = Add(kR);
  struct Case {
    float x, y;
    int32_t left, top;
  };
  const Case cases[] = {{10.7f, 3.2f, 10, 3}, {-2.5f, -0.5f, -2, 0}, {NAN, 3e10f, 0, 0}};
  for (const Case& c : cases) {
    i->SetPosition(c.x, c.y);
    ASSERT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    i->ComputeBoundingBox(true);
    EXPECT_EQ(i->bbox_left, c.left);
    EXPECT_EQ(i->bbox_right, c.left);
    EXPECT_EQ(i->bbox_top, c.top);
    EXPECT_EQ(i->bbox_bottom, c.top);
    EXPECT_EQ(i->instance_flags & (INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE_BOX), 0u);
  }
  // No mask sprite: not in the tree.
  EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
}

TEST_F(CollisionTreeTest, WhoGetsAnEntryAndAQueuePlace) {
  // A collides with B and B2, B2 with A: those classes take part. R does
  // not, unless an instance is solid or a query put all in the tree.
  CInstance* a = Add(kA);
  CInstance* r = Add(kR);
  CInstance* solid_r = Add(kR);
  solid_r->instance_flags |= INSTANCE_FLAG_SOLID;
  EXPECT_NE(Object(kA)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);
  EXPECT_EQ(Object(kR)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);

  // Made in the room: queued for a check when its class takes part.
  EXPECT_EQ(CheckQueue(), (std::vector<CInstance*>{a}));
  a->SetPosition(5, 5);
  r->SetPosition(5, 5);
  solid_r->SetPosition(5, 5);
  EXPECT_TRUE(BBoxUpdateQueue_Holds(a));
  EXPECT_FALSE(BBoxUpdateQueue_Holds(r));
  EXPECT_TRUE(BBoxUpdateQueue_Holds(solid_r));
  // The solid instance's class takes no part in collisions: not checked.
  EXPECT_EQ(CheckQueue(), (std::vector<CInstance*>{a}));

  Place(a, 0, 0, 10, 10);
  Place(r, 0, 0, 10, 10);
  Place(solid_r, 10, 10, 0, 0);
  EXPECT_NE(a->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  EXPECT_EQ(r->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  EXPECT_EQ(Found({10, 10, 10, 10}).size(), 2u);
  g_CollisionTreeHoldsAll = true;
  Place(r, 0, 0, 10, 11);
  EXPECT_EQ(Found({10, 11, 10, 11}), (std::vector<CInstance*>{r}));

  // An entry follows its box; a box changed behind the tree's back is
  // still found on removal.
  Place(a, 100, 100, 110, 110);
  EXPECT_TRUE(Found({0, 0, 10, 10}).size() == 2u);
  a->bbox_left = a->bbox_right = a->bbox_top = a->bbox_bottom = 500;
  CollisionTree_RemoveInstance(a);
  EXPECT_EQ(Found({0, 0, 1000, 1000}).size(), 2u);
  EXPECT_EQ(a->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  EXPECT_FALSE(BBoxUpdateQueue_Holds(a));
  EXPECT_TRUE(CheckQueue().empty());

  // A deactivated instance without an entry gets none.
  a->SetDeactivated(true);
  Place(a, 0, 0, 1, 1);
  EXPECT_EQ(a->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
}

TEST_F(CollisionTreeTest, APassCollectsEachPairOnceAndEmptiesTheQueue) {
  CInstance* a = Add(kA);
  CInstance* b = Add(kB);
  CInstance* b1 = Add(kB1);
  CInstance* r = Add(kR);
  CInstance* gone = Add(kA);
  g_CollisionTreeHoldsAll = true;
  Place(a, 0, 0, 10, 10);
  // Touching boxes are candidates.
  Place(b, 10, 10, 20, 20);
  Place(b1, 5, 5, 6, 6);
  // R has no collision event with A either way: no pair.
  Place(r, 0, 0, 10, 10);
  Place(gone, 1000, 1000, 1010, 1010);
  gone->SetDeactivated(true);
  const int32_t pass = g_CollisionPass;

  HandleCollisionEvents();
  std::vector<std::pair<CInstance*, CInstance*>> pairs;
  for (int32_t k = 0; k < g_CollisionEventPairs.count; ++k) {
    pairs.push_back({g_CollisionEventPairs.pairs[k].instance, g_CollisionEventPairs.pairs[k].other});
  }
  // The queue is walked from its head, the latest queued first; a pair
  // whose candidate searched earlier in the pass is not found again. The
  // deactivated instance searched nothing. Without mask sprites no pair
  // overlaps exactly, so no events run.
  EXPECT_EQ(pairs, (std::vector<std::pair<CInstance*, CInstance*>>{{b1, a}, {b, a}}));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(g_CollisionPass, pass + 1);
  EXPECT_EQ(a->collision_pass, pass);
  EXPECT_EQ(gone->collision_pass, -1);
  EXPECT_TRUE(CheckQueue().empty());

  // Nothing queued: no pairs.
  HandleCollisionEvents();
  EXPECT_EQ(g_CollisionEventPairs.count, 0);

  // Without a tree the queue is emptied unsearched.
  a->SetPosition(50, 50);
  ASSERT_EQ(CheckQueue(), (std::vector<CInstance*>{a}));
  CollisionTree_Drop();
  HandleCollisionEvents();
  EXPECT_TRUE(CheckQueue().empty());
  EXPECT_EQ(a->collision_pass, pass);
}

}  // namespace
