// The phy_* variables on a body: every row read in a known state and every
// settable row assigned (room units through the scale 0.1, degrees, speeds
// per step at the room's 60 steps a second), the contact rows inside and
// outside a collision event, and where the whole-runner table does not
// reach: before any room exists, a static body given a velocity, and speeds
// per step at the frame rate of the newer runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_variables.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"
#include "tests/physics/physics_game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace physics_game;

class PhysicsVariablesTest : public PhysicsGameTest {
 protected:
  void SetUp() override {
    PhysicsGameTest::SetUp();
    datafile::Object ball_object = PhysicsObject("obj_ball", 0, {{0, 0}, {8, 0}}, 1.0f);
    ball_object.events[EVENT_COLLISION].push_back({1, kCollision});
    ASSERT_TRUE(Load({ball_object,
                      PhysicsObject("obj_floor", 1, {{-80, -10}, {80, -10}, {80, 10}, {-80, 10}},
                                    0.0f)},
                     {PhysicsRoom({At(0, 100001, 30, 20), At(1, 100002, 80, 110)}, 60)}));
    StartGame();
    ball = Find(100001);
    floor = Find(100002);
    ASSERT_NE(ball->physics_body, nullptr);
    ASSERT_NE(floor->physics_body, nullptr);
  }
  void TearDown() override {
    g_GameHeaderFlags.newer_runtime = false;
    FrameTimer_SetFPS(&g_FrameTimer, 0);
    PhysicsGameTest::TearDown();
  }
  static CInstance* Find(int32_t id) {
    for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
      if (i->id == id) return i;
    }
    return nullptr;
  }
  static bool Set(CInstance* i, PhysicsVariable v, double x) {
    RValue value = test_support::Real(x);
    return PhysicsVariable_Set(v, i, WHOLE_VALUE_INDEX, &value);
  }
  static double Get(CInstance* i, PhysicsVariable v) {
    RValue out = test_support::Unset();
    PhysicsVariable_Get(v, i, WHOLE_VALUE_INDEX, &out);
    return RValue_Kind(&out) == KIND_NUMBER ? out.real : -12345;
  }

  CInstance* ball = nullptr;
  CInstance* floor = nullptr;
};

constexpr float kPi = 3.1415927f;

void ExpectClose(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// A body at (3, 2) m turned a quarter, its centre of mass at (0.3, 0.4) m
// in the body and so at (2.6, 2.3) m in the world, moving at (3, -4) m/s.
TEST_F(PhysicsVariablesTest, EveryRowReadsTheBodyInItsUnits) {
  b2Body* body = ball->physics_body->body;
  body->SetTransform(b2Vec2(3.0f, 2.0f), kPi / 2);
  // The inertia given is about the body's origin: 1.5 = 1 about the centre
  // of mass plus 2 x 0.5^2.
  const b2MassData mass = {2.0f, b2Vec2(0.3f, 0.4f), 1.5f};
  body->SetMassData(&mass);
  body->SetLinearVelocity(b2Vec2(3.0f, -4.0f));
  body->SetAngularVelocity(kPi);
  body->SetAngularDamping(0.25f);
  body->SetLinearDamping(0.5f);
  body->SetBullet(true);
  body->SetAwake(true);
  ball->physics_body->previous_x = 1.5f;
  ball->physics_body->previous_y = 2.5f;
  struct Case {
    PhysicsVariable variable;
    double reads;
  };
  const Case cases[] = {
      {PHY_ACTIVE, 1},
      {PHY_ROTATION, 90},
      {PHY_ANGULAR_DAMPING, 0.25},
      {PHY_ANGULAR_VELOCITY, 180},
      {PHY_LINEAR_VELOCITY_X, 30},
      {PHY_LINEAR_VELOCITY_Y, -40},
      {PHY_POSITION_X, 30},
      {PHY_POSITION_Y, 20},
      {PHY_SPEED_X, 0.5},  // 3 m/s / 0.1 / 60 steps a second
      {PHY_SPEED_Y, -4.0 / 6},
      {PHY_LINEAR_DAMPING, 0.5},
      {PHY_BULLET, 1},
      {PHY_FIXED_ROTATION, 0},
      {PHY_MASS, 2},
      {PHY_INERTIA, 1.5},
      {PHY_COM_X, 26},
      {PHY_COM_Y, 23},
      {PHY_SPEED, 5.0 / 6},
      {PHY_DYNAMIC, 1},
      {PHY_KINEMATIC, 0},
      {PHY_SLEEPING, 0},
      {PHY_POSITION_XPREVIOUS, 15},
      {PHY_POSITION_YPREVIOUS, 25},
  };
  for (const Case& c : cases) {
    ExpectClose(Get(ball, c.variable), c.reads, PhysicsVariable_Name(c.variable));
  }
}

// The value assigned, what the body holds after it (metres, radians, m/s,
// a flag) and what the row reads back.
TEST_F(PhysicsVariablesTest, EverySettableRowConvertsWhatItIsGiven) {
  struct Case {
    PhysicsVariable variable;
    double value;
    float (*held)(const b2Body& body);
    double body_holds;
    double reads;
  };
  const Case cases[] = {
      {PHY_POSITION_X, 50, [](const b2Body& b) { return b.GetPosition().x; }, 5, 50},
      {PHY_POSITION_Y, 70, [](const b2Body& b) { return b.GetPosition().y; }, 7, 70},
      {PHY_LINEAR_VELOCITY_X, 30, [](const b2Body& b) { return b.GetLinearVelocity().x; }, 3, 30},
      {PHY_LINEAR_VELOCITY_Y, -20, [](const b2Body& b) { return b.GetLinearVelocity().y; }, -2,
       -20},
      {PHY_SPEED_X, 2, [](const b2Body& b) { return b.GetLinearVelocity().x; }, 12, 2},
      {PHY_SPEED_Y, -1.5, [](const b2Body& b) { return b.GetLinearVelocity().y; }, -9, -1.5},
      {PHY_ROTATION, 90, [](const b2Body& b) { return b.GetAngle(); }, kPi / 2, 90},
      {PHY_ANGULAR_VELOCITY, 180, [](const b2Body& b) { return b.GetAngularVelocity(); }, kPi,
       180},
      {PHY_ANGULAR_DAMPING, 0.25, [](const b2Body& b) { return b.GetAngularDamping(); }, 0.25,
       0.25},
      {PHY_LINEAR_DAMPING, 0.5, [](const b2Body& b) { return b.GetLinearDamping(); }, 0.5, 0.5},
      {PHY_BULLET, 0.51, [](const b2Body& b) { return b.IsBullet() ? 1.0f : 0.0f; }, 1, 1},
      {PHY_BULLET, 0.5, [](const b2Body& b) { return b.IsBullet() ? 1.0f : 0.0f; }, 0, 0},
      {PHY_FIXED_ROTATION, 1, [](const b2Body& b) { return b.IsFixedRotation() ? 1.0f : 0.0f; },
       1, 1},
      {PHY_ACTIVE, 0, [](const b2Body& b) { return b.IsEnabled() ? 1.0f : 0.0f; }, 0, 0},
  };
  for (const Case& c : cases) {
    const char* name = PhysicsVariable_Name(c.variable);
    EXPECT_TRUE(Set(ball, c.variable, c.value)) << name;
    ExpectClose(c.held(*ball->physics_body->body), c.body_holds, name);
    ExpectClose(Get(ball, c.variable), c.reads, name);
  }
}

// The ball falls onto the floor, whose top is at y 100: the contact's
// points lie there, under the ball, with a vertical normal.
TEST_F(PhysicsVariablesTest, TheContactRowsReadTheCurrentContactOnly) {
  EXPECT_EQ(Get(ball, PHY_COLLISION_POINTS), 0);
  RValue unset = test_support::Unset();
  PhysicsVariable_Get(PHY_COLLISION_X, ball, 0, &unset);
  EXPECT_EQ(RValue_Kind(&unset), KIND_UNSET) << "outside a collision event";
  struct Seen {
    double points = 0, x = 0, y = 0, normal_x = 0, normal_y = 0;
  };
  static Seen seen;
  seen = Seen{};
  g_hooks[kCollision] = [](CInstance* self, CInstance*) {
    seen.points = Get(self, PHY_COLLISION_POINTS);
    const auto at = [self](PhysicsVariable v) {
      RValue out = test_support::Unset();
      PhysicsVariable_Get(v, self, 0, &out);
      return out.real;
    };
    seen.x = at(PHY_COLLISION_X);
    seen.y = at(PHY_COLLISION_Y);
    seen.normal_x = at(PHY_COL_NORMAL_X);
    seen.normal_y = at(PHY_COL_NORMAL_Y);
  };
  for (int32_t frame = 0; frame < 200 && g_hits.empty(); ++frame) Run_Frame();
  ASSERT_FALSE(g_hits.empty());
  EXPECT_GE(seen.points, 1);
  EXPECT_NEAR(seen.x, 30, 1);
  EXPECT_NEAR(seen.y, 100, 1);
  EXPECT_NEAR(seen.normal_x, 0, 1e-3);
  EXPECT_NEAR(std::fabs(seen.normal_y), 1, 1e-3);
}

// Rows in room units do nothing before the first room; the others still
// reach the body.
TEST_F(PhysicsVariablesTest, BeforeAnyRoomOnlyTheRowsInRoomUnitsDoNothing) {
  CRoom* room = g_CurrentRoom;
  g_CurrentRoom = nullptr;
  EXPECT_TRUE(Set(ball, PHY_POSITION_X, 500));
  EXPECT_TRUE(Set(ball, PHY_ROTATION, 90));
  g_CurrentRoom = room;
  EXPECT_FLOAT_EQ(ball->physics_body->body->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(ball->physics_body->body->GetAngle(), 1.5707964f);
}

TEST_F(PhysicsVariablesTest, AStaticBodyGivenAVelocityTurnsKinematic) {
  EXPECT_EQ(Get(floor, PHY_DYNAMIC), 0);
  EXPECT_EQ(Get(floor, PHY_KINEMATIC), 0);
  EXPECT_TRUE(Set(floor, PHY_LINEAR_VELOCITY_X, 10));
  EXPECT_EQ(Get(floor, PHY_KINEMATIC), 1);
  EXPECT_FLOAT_EQ(floor->physics_body->body->GetLinearVelocity().x, 1.0f);
  // An angular velocity only wakes a static body.
  floor->physics_body->body->SetType(b2_staticBody);
  EXPECT_TRUE(Set(floor, PHY_ANGULAR_VELOCITY, 90));
  EXPECT_EQ(floor->physics_body->body->GetAngularVelocity(), 0.0f);
}

// The newer runtime counts steps at the frame timer's rate, not the room's.
TEST_F(PhysicsVariablesTest, SpeedsPerStepFollowTheFrameRateInTheNewerRuntime) {
  g_GameHeaderFlags.newer_runtime = true;
  FrameTimer_SetFPS(&g_FrameTimer, 50);
  const double fps = 50;
  EXPECT_TRUE(Set(ball, PHY_SPEED_X, 2));
  EXPECT_NEAR(ball->physics_body->body->GetLinearVelocity().x, fps * 0.2, 1e-4);
  EXPECT_NEAR(Get(ball, PHY_SPEED_X), 2, 1e-5);
  EXPECT_NEAR(Get(ball, PHY_LINEAR_VELOCITY_X), fps * 2, 1e-3);
}

}  // namespace
