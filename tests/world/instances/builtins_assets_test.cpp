// The path, timeline and object rows of the resource family.
#include "runner/world/instances/builtins_assets.h"

#include <gtest/gtest.h>

#include "runner/core/script/code_function.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/world/instances/object_file_fixture.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;
using test_support::TextOf;

// Paths and timelines are registered per test and freed in TearDown; the object rows use a
// separate fixture.
class AssetRowsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Function_Path_Register();
    Function_TimeLine_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }
};

// The three points are (0, 0), (10, 1) and (20, 2), each at speed 50. Out-of-range indices read
// defaults: x is 0 and speed is 1.
TEST_F(AssetRowsTest, PathPointsOutsideTheListAndInsertBounds) {
  const double path = CallReal("path_add");
  for (int32_t i = 0; i < 3; ++i) {
    RValue r = CallRow("path_add_point", {Real(path), Real(i * 10), Real(i), Real(50)});
    RValue_Free(&r);
  }
  EXPECT_EQ(CallReal("path_get_point_x", {Real(path), Real(-1)}), 0);
  EXPECT_EQ(CallReal("path_get_point_speed", {Real(path), Real(99)}), 1);
  EXPECT_EQ(CallReal("path_get_point_x", {Real(path), Real(2)}), 20);
  // At the count the point is appended; one further nothing happens.
  RValue r = CallRow("path_insert_point", {Real(path), Real(3), Real(30), Real(3), Real(50)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("path_get_number", {Real(path)}), 4);
  r = CallRow("path_insert_point", {Real(path), Real(5), Real(40), Real(4), Real(50)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("path_get_number", {Real(path)}), 4);
  // Appending a path to itself doubles its points.
  r = CallRow("path_append", {Real(path), Real(path)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("path_get_number", {Real(path)}), 8);
  EXPECT_EQ(CallReal("path_get_point_x", {Real(path), Real(7)}), 30);

  // Path 9 was never made, so these rows return -1 instead of raising an error. path_get_closed
  // returns 0 instead.
  for (const char* row : {"path_get_number", "path_get_length", "path_get_kind"}) {
    EXPECT_EQ(CallReal(row, {Real(9)}), -1) << row;
  }
  EXPECT_EQ(CallReal("path_get_point_x", {Real(9), Real(0)}), -1);
  EXPECT_EQ(CallReal("path_get_closed", {Real(9)}), 0);
  const struct {
    const char* row;
    double target, source;
    const char* message;
  } errors[] = {
      {"path_append", 9, path, "Appending to non-existing path."},
      {"path_append", path, 9, "Appending a non-existing path."},
      {"path_assign", path, 9, "Error assigning a path."},
  };
  // Each case raises its error, whether the missing path is the target or the source.
  for (const auto& e : errors) {
    EXPECT_EQ(RaisedMessage([&] { [[maybe_unused]] RValue x = CallRow(e.row, {Real(e.target), Real(e.source)}); }),
              e.message);
  }
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue x = CallRow("path_delete", {Real(9)}); }),
            "Trying to delete non-existing path.");
}

TEST_F(AssetRowsTest, TimelineMomentsByTime) {
  const double timeline = CallReal("timeline_add");
  EXPECT_EQ(CallReal("timeline_size", {Real(timeline)}), 0);
  EXPECT_EQ(CallReal("timeline_max_moment", {Real(timeline)}), 0);
  for (double script : {100001.0, 100002.0}) {
    // Both scripts go to moment 5, so they share one moment rather than making two.
    RValue r = CallRow("timeline_moment_add_script", {Real(timeline), Real(5), Real(script)});
    RValue_Free(&r);
  }
  RValue r = CallRow("timeline_moment_add_script", {Real(timeline), Real(2), Real(100003)});
  RValue_Free(&r);
  // Moments sort by time, so moment 2 sits at index 0 and moment 5 at index 1. Moment 5's function
  // reads as the later script, 100002.
  const CTimeLine* line = TimeLine_Get(int32_t(timeline));
  ASSERT_EQ(line->GetMomentCount(), 2);
  EXPECT_EQ(TimeLineMoment_Function(line->GetMomentEvent(1)), 100002);
  EXPECT_EQ(CallReal("timeline_max_moment", {Real(timeline)}), 5);
  r = CallRow("timeline_moment_clear", {Real(timeline), Real(5)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("timeline_size", {Real(timeline)}), 1);
  // Timeline 7 does not exist, so the size rows return -1; only delete raises an error.
  EXPECT_EQ(CallReal("timeline_size", {Real(7)}), -1);
  EXPECT_EQ(CallReal("timeline_max_moment", {Real(7)}), -1);
  EXPECT_EQ(CallReal("timeline_delete", {Real(timeline)}), 1);
  EXPECT_EQ(RaisedMessage([&] { [[maybe_unused]] RValue x = CallRow("timeline_delete", {Real(timeline)}); }),
            "Trying to delete non-existing timeline.");
}

using namespace object_file;

class ObjectRowsTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    // These rows need the fixture's loaded classes, with their parent chains and event tables.
    ASSERT_TRUE(Load()) << output.text;
    Function_Object_Register();
  }
};

TEST_F(ObjectRowsTest, AncestorsFollowParentIndices) {
  const struct {
    int32_t object, ancestor;
    double is;
  } cases[] = {{kB3, kB3, 0}, {kB3, kB2, 1}, {kB3, kA, 1}, {kB3, kC, 0},
               {kA, -1, 1},   {kHole, -1, 0}, {kC, kB, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(c.object), Real(c.ancestor)}), c.is)
        << c.object << " " << c.ancestor;
  }
}

TEST_F(ObjectRowsTest, ParentChangesRefuseCyclesAndKeepTheClassWhole) {
  // The refused changes below must leave both the parent index and kB3's handler count as they
  // were.
  const int32_t handlers = Object(kB3)->events.Count();
  // kB is kB3's grandparent: making kB3 its parent would close a cycle.
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue r = CallRow("object_set_parent", {Real(kB), Real(kB3)}); }),
            "Creating a cycle in the parent relation.");
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue r = CallRow("object_set_parent", {Real(kB), Real(kHole)}); }),
            "Setting a non-existing parent.");
  EXPECT_EQ(Object(kB)->parent_index, kA);
  EXPECT_EQ(Object(kB3)->events.Count(), handlers);
  // Setting an object as its own parent raises no error and leaves the parent as kA.
  RValue r = CallRow("object_set_parent", {Real(kB), Real(kB)});
  RValue_Free(&r);
  EXPECT_EQ(Object(kB)->parent_index, kA);

  // kB2's chain reaches kB, so reparenting kC under kB2 makes kB its ancestor. Both parent_index
  // and the parent pointer follow the change.
  r = CallRow("object_set_parent", {Real(kC), Real(kB2)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("object_get_parent", {Real(kC)}), kB2);
  EXPECT_EQ(CallReal("object_is_ancestor", {Real(kC), Real(kB)}), 1);
  EXPECT_EQ(Object(kC)->parent, Object(kB2));
  // A parent of -1 clears the link, so kA is no longer kC's ancestor.
  r = CallRow("object_set_parent", {Real(kC), Real(-1)});
  RValue_Free(&r);
  EXPECT_EQ(Object(kC)->parent, nullptr);
  EXPECT_EQ(CallReal("object_is_ancestor", {Real(kC), Real(kA)}), 0);
}

TEST_F(ObjectRowsTest, FieldsOfMissingAndDeletedClasses) {
  RValue r = CallRow("object_set_solid", {Real(kR), Real(1)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("object_get_solid", {Real(kR)}), 1);
  r = CallRow("object_set_sprite", {Real(kR), Real(4)});
  RValue_Free(&r);
  EXPECT_EQ(CallReal("object_get_sprite", {Real(kR)}), 4);
  // Once the class is deleted, its getters read -1 for the sprite and 0 for solid, and a second
  // delete raises an error.
  EXPECT_EQ(CallReal("object_delete", {Real(kR)}), 1);
  EXPECT_EQ(CallReal("object_get_sprite", {Real(kR)}), -1);
  EXPECT_EQ(CallReal("object_get_solid", {Real(kR)}), 0);
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue x = CallRow("object_delete", {Real(kR)}); }),
            "Trying to delete non-existing object.");
  const double added = CallReal("object_add");
  RValue name = CallRow("object_get_name", {Real(added)});
  // An added object is named by a fixed prefix followed by its index.
  EXPECT_EQ(TextOf(name), "__KKInternalObject__" + std::to_string(int(added)));
  RValue_Free(&name);
}

}  // namespace
