// Contacts gathered during the sub-steps and the collision events raised
// from them after the write-back, on writer-built physics rooms run by the
// frame step.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/physics/physics_contacts.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"
#include "tests/physics/physics_game_fixture.h"

namespace {

using namespace physics_game;

// Object indices follow the order of the list BallAndFloor returns; the ids are the instance ids
// placed in the rooms.
constexpr int32_t kBall = 0, kFloor = 1;
constexpr int32_t kBallId = 100001, kFloorId = 100002;

// A ball of radius 10 pixels resting on a static floor 200 wide whose top
// is at y 190; the ball has a collision event with the floor.
std::vector<std::optional<datafile::Object>> BallAndFloor(bool sensor_ball = false) {
  // A circle centred on the origin with radius 10 pixels and density 1: a dynamic ball.
  datafile::Object ball = PhysicsObject("obj_ball", 0, {{0, 0}, {10, 0}}, 1.0f);
  ball.sensor = sensor_ball;
  ball.events[EVENT_COLLISION].push_back({kFloor, kCollision});
  datafile::Object floor =
      PhysicsObject("obj_floor", 1, {{-100, -10}, {100, -10}, {100, 10}, {-100, 10}}, 0.0f);
  return {ball, floor};
}

class PhysicsContactsTest : public PhysicsGameTest {
 protected:
  static CPhysicsWorld* World() { return g_CurrentRoom->physics_world; }
  static void Frames(int32_t n) {
    for (int32_t k = 0; k < n; ++k) Run_Frame();
  }
};

// What the collision hook saw; third starts true and bystander_points at -1, so the asserted false
// and 0 show the hook ran.
struct Seen {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, nx = 0, ny = 0;
  bool third = true;
  int32_t bystander_points = -1;
};
// Globals because the hooks are plain function pointers, so their lambdas cannot capture.
Seen g_seen;
CInstance* g_bystander = nullptr;

// Update speed twice the frame rate: one record a frame holding a manifold
// of one point from each sub-step.
TEST_F(PhysicsContactsTest, ARestingCircleShowsOnePointPerSubStep) {
  // The ball's bottom at 179 + 10 = 189 is a pixel above the floor top, so it comes to rest during
  // the 30 settling frames; the second floor at x 500 touches nothing.
  ASSERT_TRUE(Load(BallAndFloor(), {PhysicsRoom({At(kBall, kBallId, 100, 179),
                                                 At(kFloor, kFloorId, 100, 200),
                                                 At(kFloor, 100003, 500, 200)})}));
  StartGame();
  CPhysicsWorld* world = World();
  ASSERT_NE(world, nullptr);
  // Doubling the update speed gives two sub-steps a frame, each adding one point to the ball's
  // record.
  world->update_speed *= 2;
  Frames(30);
  // Drops the hits from settling so only the next frame's events count.
  g_hits.clear();
  g_bystander = nullptr;
  for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
    if (i->id == 100003) g_bystander = i;
  }
  g_hooks[kCollision] = [](CInstance* self, CInstance*) {
    PhysicsContact_GetPoint(self, 0, &g_seen.x0, &g_seen.y0);
    PhysicsContact_GetPoint(self, 1, &g_seen.x1, &g_seen.y1);
    PhysicsContact_GetNormal(self, 1, &g_seen.nx, &g_seen.ny);
    float x = 0, y = 0;
    // Index 2 is past the two gathered points, so the call returns false.
    g_seen.third = PhysicsContact_GetPoint(self, 2, &x, &y);
    g_seen.bystander_points = PhysicsContact_GetPointCount(g_bystander);
  };
  Frames(1);
  ASSERT_EQ(g_hits.size(), 1u);
  EXPECT_EQ(g_hits[0].self, kBallId);
  EXPECT_EQ(g_hits[0].other, kFloorId);
  EXPECT_EQ(g_hits[0].points, 2);
  // Points are in pixels: at the floor top, under the ball's centre x of 100.
  EXPECT_NEAR(g_seen.y0, 190.0f, 0.5f);
  EXPECT_NEAR(g_seen.y1, 190.0f, 0.5f);
  EXPECT_NEAR(g_seen.x0, 100.0f, 0.5f);
  // The normal is vertical; only its length is checked.
  EXPECT_NEAR(std::fabs(g_seen.ny), 1.0f, 1e-4f);
  EXPECT_FALSE(g_seen.third);
  EXPECT_EQ(g_seen.bystander_points, 0);
  // The current contact is cleared once dispatch ends, so outside an event the point count is 0.
  EXPECT_EQ(world->current_contact, nullptr);
  EXPECT_EQ(PhysicsContact_GetPointCount(g_CurrentRoom->active.head), 0)
      << "nothing outside the events";
}

TEST_F(PhysicsContactsTest, ASensorRaisesItsEventsInTheFirstFrameOnly) {
  // A static sensor circle overlapping a dynamic block, both at (100, 100), with gravity 0 so
  // neither moves: the overlap lasts every frame.
  datafile::Object sensor = PhysicsObject("obj_sensor", 0, {{0, 0}, {10, 0}}, 0.0f);
  sensor.sensor = true;
  sensor.events[EVENT_COLLISION].push_back({1, kCollision});
  datafile::Object block =
      PhysicsObject("obj_block", 1, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, 1.0f);
  datafile::RoomRecord room = PhysicsRoom({At(0, kBallId, 100, 100), At(1, kFloorId, 100, 100)});
  room.gravity_y = 0.0f;
  ASSERT_TRUE(Load({sensor, block}, {room}));
  StartGame();
  Frames(1);
  ASSERT_EQ(g_hits.size(), 1u);
  EXPECT_EQ(g_hits[0].self, kBallId);
  Frames(3);
  EXPECT_EQ(g_hits.size(), 1u);
}

TEST_F(PhysicsContactsTest, ANinthReportInOneFrameIsWarnedAndDropped) {
  ASSERT_TRUE(Load(BallAndFloor(), {PhysicsRoom({At(kBall, kBallId, 100, 179),
                                                 At(kFloor, kFloorId, 100, 200)})}));
  StartGame();
  Frames(30);
  g_hits.clear();
  debug_output.text.clear();
  // Ten sub-steps in one frame: the record keeps 8 points and each of the two extra ones writes
  // one warning.
  World()->update_speed *= 10;
  Frames(1);
  ASSERT_EQ(g_hits.size(), 1u);
  EXPECT_EQ(g_hits[0].points, 8);
  EXPECT_EQ(debug_output.text,
            "WARNING: Too many manifolds in collision\nWARNING: Too many manifolds in collision\n");
}

TEST_F(PhysicsContactsTest, ARemovedFixtureRaisesNoEvent) {
  ASSERT_TRUE(Load(BallAndFloor(), {PhysicsRoom({At(kBall, kBallId, 100, 179),
                                                 At(kFloor, kFloorId, 100, 200)})}));
  StartGame();
  Frames(30);
  CPhysicsWorld* world = World();
  b2Contact* touching = nullptr;
  // Keeps the last touching contact; with one ball on one floor only that pair touches.
  for (b2Contact* c = world->world->GetContactList(); c != nullptr; c = c->GetNext()) {
    if (c->IsTouching()) touching = c;
  }
  ASSERT_NE(touching, nullptr);
  // Gathering by hand, then forgetting fixture A, shows the removal empties the record before
  // dispatch, leaving count 0.
  world->contacts.Gather(touching);
  world->contacts.ForgetFixture(touching->GetFixtureA());
  g_hits.clear();
  world->DispatchCollisionEvents();
  EXPECT_TRUE(g_hits.empty());
  EXPECT_EQ(world->contacts.count, 0);
}

}  // namespace
