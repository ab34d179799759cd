// The per-event object lists and the collision pairs built from the object
// fixture's event maps.
#include "runner/world/instances/object_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "object_file_fixture.h"

namespace {

using namespace object_file;

using Indices = std::vector<int32_t>;

// Copies the first count entries of the list for that event into a vector, so whole lists compare
// in one expectation.
Indices Listed(int32_t type, int32_t number) {
  const EventObjectList& list = g_EventObjectLists[type][number];
  return Indices(list.objects, list.objects + list.count);
}

// A list holds, in index order, every class whose event map has the key after inheritance; A has
// alarm 13 and draw 78 handlers, yet those lists come back empty because they lie past the lists
// that are kept.
TEST_F(ObjectFileTest, EventListsHoldEveryClassWithAHandlerOwnOrInherited) {
  ASSERT_TRUE(Load()) << output.text;
  ObjectLists_Rebuild();
  const Indices family = {kA, kB, kB1, kB2, kB3, kC};
  const Indices b_family = {kB, kB1, kB2, kB3};
  struct Case {
    int32_t type, number;
    Indices objects;
  };
  const Case cases[] = {
      {EVENT_CREATE, 0, family},
      {EVENT_PRE_CREATE, 0, b_family},
      {EVENT_STEP, 0, family},
      {EVENT_STEP, 1, {kB2, kB3}},
      {EVENT_STEP, 2, b_family},
      {EVENT_ALARM, 11, family},
      {EVENT_ALARM, 12, {}},
      {EVENT_ALARM, 13, {}},  // past the alarm lists
      {EVENT_DRAW, 77, family},
      {EVENT_DRAW, 78, {}},  // past the draw lists
      {EVENT_OTHER, 4, family},
      {EVENT_OTHER, 10, {kR}},
      {EVENT_COLLISION, kB, {}},  // collisions have no lists
      {EVENT_CLEANUP, 0, {}},     // nor does clean-up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Listed(c.type, c.number), c.objects) << c.type << ", " << c.number;
  }

  // A rebuild starts the lists again.
  Object(kB2)->RemoveInheritedEvents();
  ObjectLists_Rebuild();
  EXPECT_EQ(Listed(EVENT_STEP, 0), (Indices{kA, kB, kB1, kB3, kC}));

  // Every class with a collision handler, own or inherited, is flagged for collisions; R has none.
  for (int32_t i : family) EXPECT_NE(Object(i)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u) << i;
  EXPECT_EQ(Object(kR)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);

  // Freeing releases the list storage and the pair array.
  ObjectLists_Free();
  EXPECT_EQ(g_EventObjectLists[EVENT_STEP][0].capacity, 0);
  EXPECT_EQ(g_CollisionPairList.pairs, nullptr);
}

// Object 2's physics flag alone is enough to build pairs though it collides with nothing; the
// mutual collision of 1 and 3 is kept as one active pair with the lower index first.
TEST_F(ObjectFileTest, CollisionPairsAreStoredOnceWhenPhysicsOrTheFeatureAsks) {
  // 1 collides with 3 and 3 with 1; 0 and 2 collide with nothing.
  auto objects = [](bool physics) {
    std::vector<std::optional<datafile::Object>> o = {Named("zero"), Named("one"), Named("two"),
                                                      Named("three")};
    o[1]->events[EVENT_COLLISION] = {{3, kAStep}};
    o[3]->events[EVENT_COLLISION] = {{1, kBStep}};
    o[2]->physics = physics;
    return o;
  };
  // Only bit 57 of the feature mask is cleared; every other feature stays set.
  constexpr uint64_t kNoPairsFeature = ~(uint64_t(1) << 57);
  struct Case {
    bool physics;
    uint64_t feature_mask;
    int32_t pairs;
  };
  for (const Case& c : {Case{false, kNoPairsFeature, 0}, Case{true, kNoPairsFeature, 1},
                        Case{false, ~uint64_t(0), 1}}) {
    SCOPED_TRACE(c.pairs);
    image = Image(17, objects(c.physics), c.feature_mask);
    ASSERT_TRUE(BothPasses()) << output.text;
    ObjectLists_Rebuild();
    EXPECT_NE(Object(1)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);
    EXPECT_NE(Object(3)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);
    EXPECT_EQ(Object(2)->flags & OBJECT_CLASS_IN_COLLISIONS, 0u);
    ASSERT_EQ(g_CollisionPairList.count, c.pairs);
    if (c.pairs == 1) {
      const CollisionPair& p = g_CollisionPairList.pairs[0];
      EXPECT_EQ(p.index_a, 1);
      EXPECT_EQ(p.index_b, 3);
      EXPECT_EQ(p.object_a, Object(1));
      EXPECT_EQ(p.object_b, Object(3));
      EXPECT_EQ(p.active, 1);
    }
    // Each case loads its own image, so the previous load is freed first.
    Unload();
  }
}

}  // namespace
