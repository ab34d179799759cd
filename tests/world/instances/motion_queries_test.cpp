// The motion builtins and the position queries on instances without masks
// (boxes of one pixel, which overlap nothing): how far each moves or
// snaps, what the queries give back, the place the query leaves self in,
// the distances and which instances a query puts into the collision tree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/target_services.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/path.h"
#include "runner/world/instances/path_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Each test starts from a fresh room whose only instance is self, an obj_mover at the origin with
// no sprite set, and with only the collision and motion builtin families registered, so any row
// the tests call must come from those two families.
class MotionQueriesTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    AddObject(1, "obj_mover");
    AddObject(2, "obj_other");
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room;
    Code_Function_Free();
    Function_Collision_Register();
    Function_Motion_Register();
    self = room.AddInstanceAtDepth(0, 0, 0, 1);
  }
  void TearDown() override {
    Code_Function_Free();
    g_pObjectContainer = nullptr;
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_ErrorPending = false;
    CollectedTest::TearDown();
  }
  // A result that is not a number comes back as -99, which no expectation in these tests uses, so
  // a row that answers with the wrong kind fails the comparison.
  double Call(const char* name, std::initializer_list<RValue> values) {
    BuiltinArgs args(values);
    RValue result = CallRowWith(self, self, name, args);
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
    RValue_Free(&result);
    return v;
  }
  // The bounding box is recomputed after every move because the place queries read it; the check
  // of bbox_left after instance_place depends on Place having set it to 5.
  void Place(float x, float y) {
    self->SetPosition(x, y);
    self->ComputeBoundingBox(true);
  }

  CRoom room;
  CInstance* self = nullptr;
};

// motion_set(0, 3) gives hspeed 3; motion_add(90, 2) then adds 2 upward, and since y grows
// downward that is vspeed -2; moving towards (0, 10) from the origin points straight down,
// direction 270, at speed 4.
TEST_F(MotionQueriesTest, MotionRowsSetTheVector) {
  Call("motion_set", {Real(0), Real(3)});
  Call("motion_add", {Real(90), Real(2)});
  EXPECT_FLOAT_EQ(self->hspeed, 3.0f);
  EXPECT_FLOAT_EQ(self->vspeed, -2.0f) << "direction 90 lowers vspeed";
  Call("move_towards_point", {Real(0), Real(10), Real(4)});
  EXPECT_FLOAT_EQ(self->direction, 270.0f);
  EXPECT_FLOAT_EQ(self->vspeed, 4.0f);
}

// With a room 640 wide, -1 comes back to 639 and 641 to 1, while 640 and 0 stay put, so only
// positions strictly outside 0..640 wrap.
TEST_F(MotionQueriesTest, MovesSnapWrapAndStepInFreeSpace) {
  struct Wrap {
    float from, to;
  } wraps[] = {{-1, 639}, {641, 1}, {640, 640}, {0, 0}};
  for (const Wrap& w : wraps) {
    Place(w.from, 5);
    Call("move_wrap", {Bool(true), Bool(false), Real(0)});
    EXPECT_EQ(self->x, w.to) << w.from;
    EXPECT_EQ(self->y, 5.0f);
  }
  // 37 / 16 is 2.3125 and goes to grid step 2, so x becomes 32; a vertical grid of 0 leaves y at
  // 50.
  Place(37, 50);
  Call("move_snap", {Real(16), Real(0)});
  EXPECT_EQ(self->x, 32.0f);
  EXPECT_EQ(self->y, 50.0f);
  Place(40, 50);
  Call("move_snap", {Real(16), Real(20)});
  EXPECT_EQ(self->x, 32.0f) << "2.5 grid steps go to the even one";

  // With nothing in the room to touch, move_contact_all walks the full 1000 pixels at direction 0;
  // a max distance of 2.6 then moves 3 pixels left, from 1000 to 997.
  Place(0, 0);
  Call("move_contact_all", {Real(0), Real(0)});
  EXPECT_EQ(self->x, 1000.0f) << "maxdist 0 moves up to 1000 pixels";
  Call("move_contact_solid", {Real(180), Real(2.6)});
  EXPECT_EQ(self->x, 997.0f);
  Call("move_outside_all", {Real(0), Real(50)});
  EXPECT_EQ(self->x, 997.0f) << "already free";

  // motion_set(4, 5) sets direction 4 and speed 5; with nothing to bounce off, the direction is
  // unchanged.
  Call("motion_set", {Real(4), Real(5)});
  Call("move_bounce_all", {Bool(true)});
  EXPECT_FLOAT_EQ(self->direction, 4.0f) << "moving freely keeps its direction";

  // Every random position lies on the 32-pixel grid and inside the room's width.
  for (int k = 0; k < 20; ++k) {
    Call("move_random", {Real(32), Real(0)});
    EXPECT_EQ(std::fmod(self->x, 32.0f), 0.0f);
    EXPECT_GE(self->x, 0.0f);
    EXPECT_LT(self->x, 640.0f);
  }
  // With a zero-sized room the random range is empty and x takes its low end, 0.
  room.width = 0;
  room.height = 0;
  Call("move_random", {Real(0), Real(0)});
  EXPECT_EQ(self->x, 0.0f) << "an empty range has its low end";
}

// path_end stops the path by setting path_index to -1 while the instance keeps its path_timeline.
TEST_F(MotionQueriesTest, PathEndStopsThePath) {
  ASSERT_GE(Path_Add(), 0);
  CPath* path = Path_Get(0);
  path->AddPoint(0, 0, 100);
  path->AddPoint(100, 0, 100);
  Call("path_start", {Real(0), Real(2), Real(0), Bool(false)});
  ASSERT_NE(self->path_timeline, nullptr);
  EXPECT_EQ(self->path_timeline->path_index, 0);
  Call("path_end", {});
  EXPECT_EQ(self->path_timeline->path_index, -1);
}

// Without masks nothing can overlap, so instance_place answers -4, the meetings answer 0 and the
// free and empty checks answer 1; after each query self is back at (5, 6) with its box as before.
TEST_F(MotionQueriesTest, PlaceQueriesFindNothingWithoutMasksAndPutSelfBack) {
  CInstance* other = room.AddInstanceAtDepth(0, 0, 0, 2);
  Place(5, 6);
  EXPECT_EQ(Call("instance_place", {Real(0), Real(0), Real(2)}), -4.0);
  EXPECT_EQ(self->x, 5.0f);
  EXPECT_EQ(self->y, 6.0f);
  EXPECT_EQ(self->bbox_left, 5);
  EXPECT_EQ(Call("place_meeting", {Real(0), Real(0), Real(TARGET_NOONE)}), 0.0);
  EXPECT_EQ(Call("place_meeting", {Real(0), Real(0), Real(other->id)}), 0.0);
  EXPECT_EQ(Call("place_empty", {Real(0), Real(0)}), 1.0);
  EXPECT_EQ(Call("place_free", {Real(0), Real(0)}), 1.0);
  EXPECT_EQ(self->x, 5.0f);

  // With no current self, instance_place raises a runtime error instead of querying.
  BuiltinArgs args({Real(0), Real(0), Real(2)});
  EXPECT_EQ(RaisedMessage([&] { CallRowWith(nullptr, nullptr, "instance_place", args); }),
            "current self is not an instance");
}

// The list already holds -1, which stays first; an ordered fill sorts by distance from (0, 0):
// near at 5, middle at 10, far at 30; an unordered fill appends in the order given.
TEST_F(MotionQueriesTest, ListFormsAppendIdsInFoundOrderOrByDistance) {
  CInstance* far = room.AddInstanceAtDepth(30, 0, 0, 2);
  CInstance* near = room.AddInstanceAtDepth(3, 4, 0, 2);
  CInstance* middle = room.AddInstanceAtDepth(0, 10, 0, 2);
  const int32_t handle = DsList_Create();
  CDS_List* list = DsList_Get(handle);
  RValue kept;
  RValue_SetReal(&kept, -1);
  list->Add(&kept);
  Instance_FillListFromQuery({far, near, middle}, list, 0, 0, true);
  Instance_FillListFromQuery({far, near}, list, 0, 0, false);
  std::vector<double> ids;
  for (int32_t k = 0; k < list->Size(); ++k) ids.push_back(list->At(k)->real);
  EXPECT_EQ(ids, (std::vector<double>{-1, double(near->id), double(middle->id), double(far->id),
                                      double(far->id), double(near->id)}));

  // Finding nothing, instance_place_list answers 0 and leaves the six entries alone; a handle with
  // no list behind it raises an error.
  EXPECT_EQ(Call("instance_place_list", {Real(0), Real(0), Real(2), Real(handle), Bool(true)}),
            0.0);
  EXPECT_EQ(list->Size(), 6);
  EXPECT_EQ(RaisedMessage([&] {
              Call("instance_place_list", {Real(0), Real(0), Real(2), Real(handle + 9), Bool(true)});
            }),
            "Data structure with index does not exist.");
}

// An instance id is queried directly without entering the tree, an id that names nothing gives
// nothing, and an object index fills the tree with that object's instances, marks the class and
// hands it back; self, of another object, stays out.
TEST_F(MotionQueriesTest, QueriesPutTheInstancesTheyNameIntoTheTree) {
  CInstance* other = room.AddInstanceAtDepth(3, 3, 0, 2);
  CObjectClass* none = nullptr;
  EXPECT_EQ(CollisionTree_PrepareQuery(other->id, &none), COLLISION_QUERY_DIRECT);
  EXPECT_EQ(CollisionTree_PrepareQuery(77, &none), COLLISION_QUERY_NOTHING);
  EXPECT_EQ(other->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  EXPECT_EQ(CollisionTree_PrepareQuery(2, &none), COLLISION_QUERY_TREE);
  EXPECT_EQ(none, Object_FindByIndex(2));
  EXPECT_NE(other->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
  EXPECT_NE(none->flags & OBJECT_CLASS_KEPT_IN_TREE, 0u);
  EXPECT_EQ(self->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);

  EXPECT_EQ(CollisionTree_PrepareQuery(TARGET_ALL, &none), COLLISION_QUERY_TREE);
  EXPECT_TRUE(g_CollisionTreeHoldsAll);
  EXPECT_EQ(self->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u) << "it has no mask";
}

// 32.0004 and 31.9995 count as on the 16-pixel grid but 32.002 does not, and y 47.5 fails; a grid
// of 0 always answers 1.
TEST_F(MotionQueriesTest, SnappingAndDistances) {
  struct Snap {
    float x, y;
    double result;
  } snaps[] = {{32.0004f, 48, 1}, {32.002f, 48, 0}, {31.9995f, 48, 1}, {32, 47.5f, 0}};
  for (const Snap& s : snaps) {
    Place(s.x, s.y);
    EXPECT_EQ(Call("place_snapped", {Real(16), Real(16)}), s.result) << s.x << "," << s.y;
  }
  EXPECT_EQ(Call("place_snapped", {Real(0), Real(0)}), 1.0);

  // With no instance of object 2, distance_to_object gives 1000000; from (10, 10) to (13, 14) the
  // distance is the 3-4-5 triangle's 5.
  Place(10, 10);
  EXPECT_EQ(Call("distance_to_object", {Real(2)}), 1000000.0) << "no other instance";
  EXPECT_EQ(Call("distance_to_point", {Real(13), Real(14)}), 5.0);
  EXPECT_EQ(Call("distance_to_point", {Real(10), Real(10)}), 0.0);

  // Both instances have one-pixel boxes, so the nearer one at (13, 14) gives 5 as well; the far
  // one matters only for the 4e9 gap below, which lies beyond the int32 range.
  CInstance* far = room.AddInstanceAtDepth(2.0e9f, 10, 0, 2);
  CInstance* near = room.AddInstanceAtDepth(13, 14, 0, 2);
  EXPECT_EQ(Call("distance_to_object", {Real(2)}), 5.0);
  Place(-2.0e9f, 10);
  EXPECT_EQ(Instance_BoxDistance(far, self), 4.0e9f) << "no 32-bit overflow";
  // Once near is destroyed, its box distance is the same 1000000 as when there is no instance.
  near->Destroy();
  EXPECT_EQ(Instance_BoxDistance(near, self), 1000000.0f);
}

}  // namespace
