// Bodies built from the objects' physics data when a physics room starts:
// polygons kept clockwise on mirrored instances, circles scaled, and the
// data that builds no body.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"
#include "tests/physics/physics_game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace physics_game;

// Adds two helpers over the loaded game: an id lookup in the current room's active list, and the
// body-local vertex bounds, in metres, of a body made from one polygon.
class InstancePhysicsTest : public PhysicsGameTest {
 protected:
  // Walks the active list through room_next and returns nullptr when no active instance has the
  // id, so callers that dereference the result depend on the instance having been placed.
  static CInstance* Find(int32_t id) {
    for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
      if (i->id == id) return i;
    }
    return nullptr;
  }
  // The bounds of the polygon's vertices in the body.
  static b2AABB Bounds(const CInstance* instance) {
    // Only the first fixture is read and its shape is taken as a polygon, so the helper fits
    // bodies built from a single polygon fixture.
    b2Fixture* fixture = instance->physics_body->body->GetFixtureList();
    const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    // Seeding both corners with vertex 0 lets the loop start at 1 and needs no sentinel values.
    b2AABB box{polygon->m_vertices[0], polygon->m_vertices[0]};
    for (int32_t k = 1; k < polygon->m_count; ++k) {
      box.lowerBound = b2Min(box.lowerBound, polygon->m_vertices[k]);
      box.upperBound = b2Max(box.upperBound, polygon->m_vertices[k]);
    }
    return box;
  }
};

// A right-angled polygon to the right of and below its origin; mirrored in
// x it lies to the left, its winding kept by reversing the points.
TEST_F(InstancePhysicsTest, PolygonBodiesFollowTheInstancesScale) {
  // Shape kind 2 takes the points as given: a 20 by 10 pixel rectangle, which at the room's 0.1
  // metres a pixel spans 2 by 1 metres.
  datafile::Object wedge =
      PhysicsObject("obj_wedge", 2, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, 1.0f);
  datafile::RoomInstanceEntry plain = At(0, 100001, 100, 50);
  datafile::RoomInstanceEntry mirrored = At(0, 100002, 300, 50);
  mirrored.xscale = -1.0f;
  datafile::RoomInstanceEntry flipped = At(0, 100003, 500, 50);
  flipped.xscale = -2.0f;
  flipped.yscale = -1.0f;
  ASSERT_TRUE(Load({wedge}, {PhysicsRoom({plain, mirrored, flipped})}));
  StartGame();
  for (int32_t id : {100001, 100002, 100003}) ASSERT_NE(Find(id)->physics_body, nullptr) << id;
  // Unscaled, the vertices run from x 0 to 20 pixels, that is 0 to 2 metres.
  const b2AABB a = Bounds(Find(100001));
  EXPECT_NEAR(a.lowerBound.x, 0.0f, 1e-5f);
  EXPECT_NEAR(a.upperBound.x, 2.0f, 1e-5f);
  // An x scale of -1 mirrors them to -2 to 0 metres.
  const b2AABB b = Bounds(Find(100002));
  EXPECT_NEAR(b.lowerBound.x, -2.0f, 1e-5f);
  EXPECT_NEAR(b.upperBound.x, 0.0f, 1e-5f);
  // Scales -2 and -1 give x from -4 to 0 metres (20 px × 2 × 0.1) and y from -1 to 0 metres (10 px
  // × 1 × 0.1).
  const b2AABB c = Bounds(Find(100003));
  EXPECT_NEAR(c.lowerBound.x, -4.0f, 1e-5f);
  EXPECT_NEAR(c.lowerBound.y, -1.0f, 1e-5f);
  // Density 1 makes a dynamic body even on a mirrored instance.
  EXPECT_EQ(Find(100002)->physics_body->body->GetType(), b2_dynamicBody);
  EXPECT_EQ(g_CurrentRoom->physics_world->world->GetBodyCount(), 3);
}

TEST_F(InstancePhysicsTest, CircleBodiesScaleTheirRadiusAndOffset) {
  // Shape kind 0; the checks below take the offset from the first point (4, 2) and the radius from
  // the 10 of the second point.
  datafile::Object ball = PhysicsObject("obj_ball", 0, {{4, 2}, {10, 0}}, 1.0f);
  datafile::RoomInstanceEntry doubled = At(0, 100001, 100, 50);
  doubled.xscale = doubled.yscale = 2.0f;
  ASSERT_TRUE(Load({ball}, {PhysicsRoom({doubled})}));
  StartGame();
  CPhysicsObject* object = Find(100001)->physics_body;
  ASSERT_NE(object, nullptr);
  const b2Shape* shape = object->body->GetFixtureList()->GetShape();
  // Radius: scale 2 × 0.1 metres a pixel × 10 pixels = 2 metres.
  EXPECT_FLOAT_EQ(shape->m_radius, 2.0f * 0.1f * 10.0f);
  // The offsets are the first point scaled and negated: -(4 × 2) and -(2 × 2) pixels.
  EXPECT_FLOAT_EQ(object->offset_x, -8.0f);
  EXPECT_FLOAT_EQ(object->offset_y, -4.0f);
  // The body sits at the instance x less the offset, 100 + 8 = 108 pixels, which is 10.8 metres.
  EXPECT_FLOAT_EQ(object->body->GetPosition().x, (100.0f + 8.0f) * 0.1f);

  CInstance* instance = Find(100001);
  // Scales of 2 in x and 1 in y are the unequal case the circle check reports.
  instance->image_yscale = 1.0f;
  const bool reported =
      test_support::ReportsError([instance] { instance->RecreatePhysicsBody(g_CurrentRoom); });
  EXPECT_TRUE(reported);
  ASSERT_NE(instance->physics_body, nullptr);
  // The rebuilt radius at scale 1 is 1 × 0.1 × 10 = 1 metre.
  EXPECT_FLOAT_EQ(instance->physics_body->body->GetFixtureList()->GetShape()->m_radius, 1.0f)
      << "a scale of 1 once the error returns";
  EXPECT_EQ(g_CurrentRoom->physics_world->world->GetBodyCount(), 1) << "the old body went";
  const std::string message =
      test_support::RaisedMessage([instance] { instance->RecreatePhysicsBody(g_CurrentRoom); });
  // find must return 0: the message starts with this text, which ends with the object's name.
  EXPECT_EQ(message.find("Image scale for physics object using circle collision should not vary "
                         "across axes: obj_ball"),
            0u)
      << message;
}

TEST_F(InstancePhysicsTest, DataThatMakesNoBody) {
  // Kind 1 with no points only writes a debug line, without a runtime error.
  datafile::Object no_points = PhysicsObject("obj_empty", 1, {}, 1.0f);
  // A circle with a single point is a reported error.
  datafile::Object one_point = PhysicsObject("obj_dot", 0, {{1, 1}}, 1.0f);
  datafile::Object no_sprite = PhysicsObject("obj_unseen", 0, {{0, 0}, {5, 0}}, 1.0f);
  // The fixture's sprite lookup knows only sprite 0, so sprite 3 yields no body and no error.
  no_sprite.sprite = 3;
  datafile::Object nan_points =
      PhysicsObject("obj_nan", 2, {{0, 0}, {NAN, 0}, {20, 10}}, 1.0f);
  ASSERT_TRUE(Load({no_points, one_point, no_sprite, nan_points}, {PhysicsRoom({})}));
  StartGame();
  CRoom* room = g_CurrentRoom;
  // The last argument picks the object by its index in the Load list, here obj_empty.
  CInstance* empty = room->AddInstanceAtDepth(10, 10, 0, 0);
  EXPECT_EQ(empty->physics_body, nullptr);
  EXPECT_NE(debug_output.text.find("Physics data with no vertices found, ignoring\n"),
            std::string::npos);
  EXPECT_TRUE(test_support::ReportsError([room] {
    EXPECT_EQ(room->AddInstanceAtDepth(10, 10, 0, 1)->physics_body, nullptr);
  }));
  EXPECT_EQ(room->AddInstanceAtDepth(10, 10, 0, 2)->physics_body, nullptr);
  EXPECT_TRUE(test_support::ReportsError([room] {
    EXPECT_EQ(room->AddInstanceAtDepth(10, 10, 0, 3)->physics_body, nullptr);
  }));
  // None of the four attempts left a body in the world.
  EXPECT_EQ(room->physics_world->world->GetBodyCount(), 0);
}

TEST_F(InstancePhysicsTest, AnInstanceMadeInTheRoomFallsWithTheFrameStep) {
  // Density 1 gives a dynamic box, and the room's gravity of 10 pulls it down.
  datafile::Object box = PhysicsObject("obj_box", 1, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 1.0f);
  ASSERT_TRUE(Load({box}, {PhysicsRoom({})}));
  StartGame();
  CInstance* made = g_CurrentRoom->AddInstanceAtDepth(100, 50, 0, 0);
  ASSERT_NE(made->physics_body, nullptr);
  Run_Frame();
  // One frame's step and write-back move y down the screen; nothing pushes sideways, so x stays
  // exactly 100.
  EXPECT_GT(made->y, 50.0f);
  EXPECT_EQ(made->x, 100.0f);
}

// Room end releases the bodies of the active instances, and looks for them
// only while bodies exist: the count must follow each body made and gone.
TEST_F(InstancePhysicsTest, AKeptRoomsEndReleasesTheBodyOfTheInstanceItCarries) {
  datafile::Object box = PhysicsObject("obj_box", 1, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 1.0f);
  // Persistent so the instance is carried into the next room.
  box.persistent = true;
  datafile::RoomRecord kept = PhysicsRoom({At(0, 100001, 100, 50), At(0, 100002, 200, 50)});
  kept.persistent = true;
  // A room without the physics flag, so it has no world for the carried body.
  datafile::RoomRecord plain;
  plain.name = "rm_plain";
  // The global count may already be non-zero, so every check is made against this baseline.
  const int32_t before = g_PhysicsBodyCount;
  ASSERT_TRUE(Load({box}, {kept, plain}));
  StartGame();
  CInstance* carried = Find(100001);
  ASSERT_NE(carried->physics_body, nullptr);
  EXPECT_EQ(g_PhysicsBodyCount, before + 2);
  // Recreating destroys one body and makes one, leaving the count two above the baseline.
  carried->RecreatePhysicsBody(g_CurrentRoom);
  EXPECT_EQ(g_PhysicsBodyCount, before + 2) << "one body gone, one made";

  // Room 1 is rm_plain; the carried instance arrives without a body and the count returns to the
  // baseline.
  SwitchRoom(1);
  ASSERT_EQ(Find(100001), carried);
  EXPECT_EQ(carried->physics_body, nullptr) << "left with the kept room's world";
  EXPECT_EQ(g_PhysicsBodyCount, before);
}

}  // namespace
