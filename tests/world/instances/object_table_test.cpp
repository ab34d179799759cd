// The object table read from a writer-built OBJT chunk: classes and their
// layouts by format version, parents, own, inherited and expanded events,
// the internal object, and the chunks that are refused.
#include "runner/world/instances/object_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "object_file_fixture.h"

namespace {

using namespace object_file;

// Walks the image from offset 8, past the outer header, one chunk at a time: a 4-byte tag, a
// 4-byte length, then the body; it returns the body's offset, or 0 when the tag is missing.
uint64_t ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  for (uint64_t at = 8; at + 8 <= image.size(); at += 8 + data_test::WordAt(image, at + 4)) {
    if (std::memcmp(&image[at], tag, 4) == 0) return at + 8;
  }
  return 0;
}

// Version 5 records have no physics fields; version 8 reads physics but not friction, awake or
// kinematic, which take 0.2, true and false; version 9 and later read all three.
TEST_F(ObjectFileTest, ClassesInEveryRecordLayout) {
  struct Case {
    uint8_t version;
    bool physics;
    int32_t points;
    float friction;
    bool awake, kinematic;
  };
  const Case cases[] = {
      {5, false, 0, 0.0f, false, false},
      {8, true, 2, 0.2f, true, false},
      {9, true, 2, 0.875f, false, true},
      {17, true, 2, 0.875f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    ASSERT_TRUE(Load(c.version)) << output.text;
    const CObjectClass* a = Object(kA);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "obj_A");
    EXPECT_EQ(a->sprite_index, 4);
    EXPECT_EQ(a->mask_index, 7);
    EXPECT_EQ(a->depth, -5);
    // A is visible and solid; B is persistent and, having visible false, lacks the visible flag;
    // both have their collision handlers expanded.
    EXPECT_EQ(a->flags, OBJECT_CLASS_IN_TREE | OBJECT_CLASS_VISIBLE | OBJECT_CLASS_SOLID |
                            OBJECT_CLASS_COLLISIONS_EXPANDED);
    EXPECT_EQ(Object(kB)->flags, OBJECT_CLASS_IN_TREE | OBJECT_CLASS_PERSISTENT |
                                     OBJECT_CLASS_COLLISIONS_EXPANDED);
    EXPECT_EQ(a->uses_physics, c.physics);
    EXPECT_EQ(a->physics_point_count, c.points);
    EXPECT_EQ(a->physics_friction, c.friction);
    EXPECT_EQ(a->physics_awake, c.awake);
    EXPECT_EQ(a->physics_kinematic, c.kinematic);
    if (c.physics) {
      EXPECT_TRUE(a->physics_sensor);
      EXPECT_EQ(a->physics_shape, 2);
      EXPECT_EQ(a->physics_density, 0.75f);
      EXPECT_EQ(a->physics_restitution, 0.25f);
      EXPECT_EQ(a->physics_group, 3);
      EXPECT_EQ(a->physics_linear_damping, 0.5f);
      EXPECT_EQ(a->physics_angular_damping, 0.625f);
      EXPECT_EQ(a->physics_points[2], 3.0f);
      EXPECT_EQ(a->physics_points[3], 4.0f);
    }
    // The event table follows the points in every layout.
    EXPECT_EQ(RowOf(kB1, 0, 0), kACreate);

    EXPECT_EQ(Object(kB)->parent, a);
    EXPECT_EQ(Object(kB1)->parent, Object(kB));
    EXPECT_EQ(Object(kB3)->parent, Object(kB2));
    EXPECT_EQ(Object(kC)->parent, a);
    EXPECT_EQ(Object(kR)->parent, nullptr);
    // B's children are B1 and B2; B3 counts under B2 only.
    EXPECT_EQ(Object(kB)->children.Count(), 2);
    EXPECT_FALSE(Object_Exists(kHole));
    EXPECT_STREQ(Object_GetName(kHole), "<undefined>");

    // The internal object goes in the slot after the last one read, index 8, which makes the count
    // 9; its name carries that index.
    EXPECT_EQ(Object_InternalIndex(), kSlots);
    EXPECT_EQ(Object_Count(), kSlots + 1);
    EXPECT_STREQ(Object_GetName(kSlots), "__KKInternalObject__8");
    EXPECT_EQ(Object_FindByName("obj_B2"), kB2);
    EXPECT_NE(output.text.find("Collision Event time(microsecs)="), std::string::npos);

    Unload();
  }
}

// The prepare step's count of 9 includes the internal object.
TEST_F(ObjectFileTest, ThePrepareStepCountsTheObjects) {
  ASSERT_TRUE(Load()) << output.text;
  test_support::RecordingConsole trace(SilentConsole);
  ASSERT_TRUE(PrepareGame());
  EXPECT_NE(trace.text.find("Object_Prepare() \nPreparing 9 objects:\n"), std::string::npos)
      << trace.text;
}

// A class's own handler wins; an inherited one points at the ancestor's record and keeps that
// ancestor as its owner.
TEST_F(ObjectFileTest, OwnHandlersWinAndInheritedOnesKeepTheirOwner) {
  ASSERT_TRUE(Load()) << output.text;
  EXPECT_EQ(RowOf(kB, 3, 0), kBStep);
  EXPECT_EQ(Object(kB)->FindEvent(3, 0)->owner, kB);
  EXPECT_EQ(RowOf(kB1, 3, 0), kBStep) << "the nearest ancestor wins";
  EXPECT_EQ(Object(kB1)->FindEvent(0, 0)->owner, kA) << "from the grandparent";
  EXPECT_EQ(Object(kB1)->FindEvent(0, 0), Object(kA)->FindEvent(0, 0)) << "one shared record";
  EXPECT_EQ(Object(kB1)->FindOwnEvent(0, 0), nullptr);
  EXPECT_NE(Object(kB)->FindOwnEvent(3, 0), nullptr);
  EXPECT_EQ(RowOf(kC, 3, 0), kAStep);
  // B2 lists two handlers for (3, 1); the later one is kept, and B3 inherits it.
  EXPECT_EQ(RowOf(kB3, 3, 1), kB2BeginStepLater) << "a later entry replaces an earlier one";
  EXPECT_TRUE(Object(kB3)->HasEvent(14, 0));
  EXPECT_FALSE(Object(kR)->HasEvent(3, 0));
  EXPECT_EQ(Object(kHole), nullptr);
}

// A handler for a target class also serves the target's descendants, unless a handler for a nearer
// class exists: A's handler for B2 beats its handler for B for both B2 and B3.
TEST_F(ObjectFileTest, CollisionHandlersServeTheTargetsDescendants) {
  ASSERT_TRUE(Load()) << output.text;
  // A collides with B and, by its own handler, with B2; B3 descends from B2.
  for (int32_t holder : {kA, kC, kB}) {
    SCOPED_TRACE(holder);
    EXPECT_EQ(RowOf(holder, 4, kB), kACollidesB);
    EXPECT_EQ(RowOf(holder, 4, kB1), kACollidesB);
    EXPECT_EQ(RowOf(holder, 4, kB2), kACollidesB2);
    EXPECT_EQ(RowOf(holder, 4, kB3), kACollidesB2);
    EXPECT_EQ(RowOf(holder, 4, kR), -1);
  }
  // B2 collides with A: A's children B (already inherited) and C.
  EXPECT_EQ(RowOf(kB2, 4, kA), kB2CollidesA);
  EXPECT_EQ(RowOf(kB2, 4, kC), kB2CollidesA);
  // For B, B2 keeps the handler it inherited from A rather than the one expanded from its own
  // collision with A.
  EXPECT_EQ(RowOf(kB2, 4, kB), kACollidesB);
}

// IsChildOf is strict: a class is never a child of itself, and siblings are not related.
TEST_F(ObjectFileTest, AncestryAndTheCollisionTreeMark) {
  ASSERT_TRUE(Load()) << output.text;
  EXPECT_TRUE(Object(kB3)->IsChildOf(kA));
  EXPECT_TRUE(Object(kB3)->IsChildOf(kB2));
  EXPECT_FALSE(Object(kB3)->IsChildOf(kB3));
  EXPECT_FALSE(Object(kA)->IsChildOf(kA));
  EXPECT_FALSE(Object(kC)->IsChildOf(kB));

  // Marking spreads down through the descendants but stops at a class already marked: with B still
  // marked, marking A reaches C and leaves B2 unmarked.
  Object(kB)->MarkInCollisionTree();
  for (int32_t i : {kB, kB1, kB2, kB3}) EXPECT_NE(Object(i)->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
  EXPECT_EQ(Object(kA)->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
  Object(kB2)->flags &= ~OBJECT_CLASS_KEPT_IN_TREE;
  Object(kA)->MarkInCollisionTree();
  EXPECT_NE(Object(kC)->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
  EXPECT_EQ(Object(kB2)->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u) << "stops at a marked class";
}

// After the removal B2 holds its own (3, 1), its own (4, A) and the (4, C) key that expansion gave
// it; inheriting again brings the step handler back.
TEST_F(ObjectFileTest, RemovingInheritedHandlersLeavesTheOwnOnes) {
  ASSERT_TRUE(Load()) << output.text;
  CObjectClass* b2 = Object(kB2);
  ASSERT_GT(b2->events.Count(), 10);
  b2->RemoveInheritedEvents();
  // Its own two and the key its collision with A gave it for C.
  EXPECT_EQ(b2->events.Count(), 3);
  EXPECT_EQ(RowOf(kB2, 3, 1), kB2BeginStepLater);
  EXPECT_EQ(RowOf(kB2, 4, kA), kB2CollidesA);
  EXPECT_EQ(RowOf(kB2, 4, kC), kB2CollidesA);
  EXPECT_EQ(RowOf(kB2, 3, 0), -1);
  b2->InheritParentEvents();
  EXPECT_EQ(RowOf(kB2, 3, 0), kBStep);
}

// An instance of B1 counts in A's all_instances list; clearing empties every list but leaves the
// instance's class pointer.
TEST_F(ObjectFileTest, DeletingAClassAndClearingTheLists) {
  ASSERT_TRUE(Load()) << output.text;
  auto* a = new CInstance(0, 0, 100001, kB1, true);
  InstanceTable_Insert(a);
  EXPECT_EQ(Object(kA)->all_instances.count, 1);
  Object_ClearAllInstanceLists();
  EXPECT_EQ(Object(kB1)->instances.count, 0);
  EXPECT_EQ(Object(kA)->all_instances.count, 0);
  EXPECT_EQ(a->object_class, Object(kB1)) << "the instances are not touched";
  a->object_class = nullptr;

  // Deleting an index with no class, 99, also answers true; deleting B2 orphans B3 and drops B to
  // one child.
  EXPECT_TRUE(Object_Delete(kB2));
  EXPECT_TRUE(Object_Delete(99));
  EXPECT_FALSE(Object_Exists(kB2));
  EXPECT_EQ(Object(kB3)->parent, nullptr);
  EXPECT_EQ(Object(kB)->children.Count(), 1);
}

// The empty name is not found and its slot's name reads as nullptr; the internal object takes slot
// 513, after the last.
TEST_F(ObjectFileTest, NamesAreFoundInBucketOrder) {
  std::vector<std::optional<datafile::Object>> objects(513);
  objects[1] = Named("twin");
  objects[2] = Named("single");
  objects[3] = Named("");
  objects[512] = Named("twin");
  image = Image(17, objects);
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(Object_FindByName("twin"), 512) << "bucket 0 comes before bucket 1";
  EXPECT_EQ(Object_FindByName("single"), 2);
  EXPECT_EQ(Object_FindByName(""), -1);
  EXPECT_EQ(Object_GetName(3), nullptr);
  EXPECT_EQ(Object_InternalIndex(), 513);
}

// Each case breaks the chunk through the writer's objects or by patching bytes, and the load must
// fail with a message naming OBJT and the fault.
TEST_F(ObjectFileTest, MalformedChunksAreRefusedNamingTheChunk) {
  struct Case {
    const char* what;
    void (*change_objects)(std::vector<std::optional<datafile::Object>>* objects);
    // Patches the image: the OBJT body offset given.
    void (*change_image)(std::vector<uint8_t>* image, uint64_t body);
    const char* fault;
  };
  // The OBJT body starts with the count and then one record offset per object: object k's at body
  // + 4 + 4k; the first word of a record is its name offset.
  const Case cases[] = {
      {"a parent cycle", [](auto* o) { (*o)[kA]->parent = kB3; }, nullptr, "form a cycle"},
      {"its own parent", [](auto* o) { (*o)[kR]->parent = kR; }, nullptr, "form a cycle"},
      {"code outside the table",
       [](auto* o) { (*o)[kC]->events[3].push_back({0, kRowCount}); }, nullptr,
       "event code entry outside the code table"},
      {"a count past the chunk", nullptr,
       [](auto* i, uint64_t body) { data_test::SetWordAt(*i, body, 1000000); },
       "count larger than the chunk"},
      {"a record past the image", nullptr,
       [](auto* i, uint64_t body) { data_test::SetWordAt(*i, body + 4, uint32_t(i->size()) - 4); },
       "object 0: record outside the data file"},
      {"a name past the image", nullptr,
       [](auto* i, uint64_t body) {
         // Object 0's name offset is pointed far past the image's end.
         data_test::SetWordAt(*i, data_test::WordAt(*i, body + 4), 0x7FFFFFFF);
       },
       "object 0: name outside the data file"},
      {"too many physics points", nullptr,
       [](auto* i, uint64_t body) {
         // The word at record + 64 holds the physics point count; a huge value runs the points
         // past the file.
         data_test::SetWordAt(*i, data_test::WordAt(*i, body + 4) + 64, 0x10000000);
       },
       "physics points outside the data file"},
      {"a record shared by two objects", nullptr,
       [](auto* i, uint64_t body) {
         // The hole's empty slot gets object 0's record offset.
         data_test::SetWordAt(*i, body + 4 + 4 * kHole, data_test::WordAt(*i, body + 4));
       },
       "two objects share one record"},
      {"lists sharing their entries",
       [](auto* o) {
         // R's 100 step entries, named by all 15 of its event-type offsets, add up to 1500
         // entries, more than the file can hold.
         for (int32_t k = 0; k < 100; ++k) (*o)[kR]->events[3].push_back({k, kRUser0});
       },
       [](auto* i, uint64_t body) {
         // Every event type of R names its step list of 100 entries.
         const uint32_t table = data_test::WordAt(*i, body + 4 + 4 * kR) + 80;
         const uint32_t steps = data_test::WordAt(*i, table + 4 + 4 * 3);
         for (int32_t t = 0; t < 15; ++t) data_test::SetWordAt(*i, table + 4 + 4 * t, steps);
       },
       "more event entries than the data file holds"},
      {"an event list at 0", nullptr,
       [](auto* i, uint64_t body) {
         // Object R has no physics points: its table follows offset 80.
         data_test::SetWordAt(*i, data_test::WordAt(*i, body + 4 + 4 * kR) + 84, 0);
       },
       "event list offset 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto objects = Objects();
    if (c.change_objects != nullptr) c.change_objects(&objects);
    image = Image(17, objects);
    // The patch gets the body offset found in the finished image; clearing the output lets the
    // message search see only this load.
    if (c.change_image != nullptr) c.change_image(&image, ChunkBody(image, "OBJT"));
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find("chunk OBJT"), std::string::npos) << output.text;
    EXPECT_NE(output.text.find(c.fault), std::string::npos) << output.text;
    Unload();
  }
}

// Without a link record the handlers load with no code, and row 5000 passes because there is no
// code table to check it against.
TEST_F(ObjectFileTest, WithoutCodeTheHandlersHaveNoBody) {
  LinkRecord_Free();
  auto objects = Objects();
  objects[kC]->events[3].push_back({0, 5000});  // no code table to check against
  image = Image(17, objects);
  ASSERT_TRUE(BothPasses()) << output.text;
  const ObjectEvent* handler = Object(kA)->FindEvent(0, 0);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->code, nullptr);
  EXPECT_EQ(handler->owner, kA);
}

}  // namespace
