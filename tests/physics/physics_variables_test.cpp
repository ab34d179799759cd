// The phy_* variables where the whole-runner table does not reach: before
// any room exists, a static body given a velocity, and speeds per step at
// the frame rate of the newer runtime.
#include <gtest/gtest.h>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_variables.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "tests/physics/physics_game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace physics_game;

class PhysicsVariablesTest : public PhysicsGameTest {
 protected:
  void SetUp() override {
    PhysicsGameTest::SetUp();
    ASSERT_TRUE(Load({PhysicsObject("obj_ball", 0, {{0, 0}, {8, 0}}, 1.0f),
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
