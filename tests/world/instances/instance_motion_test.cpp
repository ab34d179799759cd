// Instance motion: the two velocity forms kept in step with snapping,
// friction and gravity, and following a path to its end actions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/world/instances/instance.h"
#include "runner/world/instances/path_table.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

class MotionTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_CurrentRoom = &room;
    // Object -1 gives an instance with no class, so only the motion code acts on it.
    instance = room.AddInstanceAtDepth(0, 0, 0, -1);
  }

  // A straight open path from (0, 0) along x, of the given length.
  static int32_t Line(float length) {
    const int32_t index = Path_Add();
    CPath* path = Path_Get(index);
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(length, 0, 100);
    return index;
  }

  // One motion step as the motion stage makes it.
  bool Step() {
    instance->ApplyFrictionGravity();
    const bool ended = instance->FollowPath();
    instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    return ended;
  }

  CRoom room;
  CInstance* instance = nullptr;
};

TEST_F(MotionTest, EachFormDerivesTheOtherWithSnapping) {
  struct Case {
    const char* name;
    void (*set)(CInstance*);
    float direction, speed, hspeed, vspeed;
  };
  // y grows downwards, so a positive vspeed is direction 270. -90 wraps to 270. 3.00004 and
  // -4.00003 give a length just over 5, which snaps to 5 and direction 53.13, while the components
  // are kept as set. A vspeed of 0.000001 gives a direction just below 360 that snaps to 0.
  const Case cases[] = {
      {"down", [](CInstance* i) { i->SetVSpeed(5); }, 270, 5, 0, 5},
      {"left", [](CInstance* i) { i->SetHSpeed(-3); }, 180, 3, -3, 0},
      {"up by direction", [](CInstance* i) {
         i->SetSpeed(2);
         i->SetDirection(90);
       }, 90, 2, 0, -2},
      {"a direction past a turn", [](CInstance* i) {
         i->SetSpeed(1);
         i->SetDirection(-90);
       }, 270, 1, 0, 1},
      {"almost whole values snap", [](CInstance* i) {
         i->SetHSpeed(3.00004f);
         i->SetVSpeed(-4.00003f);
       }, 53.12994f, 5, 3.00004f, -4.00003f},
      {"a push", [](CInstance* i) { i->AddMotion(0, 2); }, 0, 2, 2, 0},
      {"a tiny turn snaps to 0, not 360", [](CInstance* i) {
         i->SetHSpeed(1);
         i->SetVSpeed(0.000001f);
       }, 0, 1, 1, 0.000001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* i = room.AddInstanceAtDepth(0, 0, 0, -1);
    // The flag is cleared first, so the check after the setter proves the setter marked the box.
    i->instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    c.set(i);
    EXPECT_NEAR(i->direction, c.direction, 1e-3);
    EXPECT_EQ(i->speed, c.speed);
    EXPECT_EQ(i->hspeed, c.hspeed);
    EXPECT_EQ(i->vspeed, c.vspeed);
    EXPECT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
  }
}

TEST_F(MotionTest, FrictionStopsAtZeroAndGravityPushes) {
  // Friction 0.5 on speed 0.3 stops at 0 rather than going to -0.2.
  instance->SetSpeed(0.3f);
  instance->friction = 0.5f;
  instance->ApplyFrictionGravity();
  EXPECT_EQ(instance->speed, 0.0f);
  EXPECT_EQ(instance->hspeed, 0.0f);

  // A negative speed is pulled towards 0 as well: -2 plus 0.5 gives -1.5.
  instance->SetSpeed(-2);
  instance->ApplyFrictionGravity();
  EXPECT_EQ(instance->speed, -1.5f);
  EXPECT_EQ(instance->hspeed, -1.5f);

  instance->friction = 0;
  instance->SetSpeed(0);
  // Two steps give vspeed 0.5 and then 1.0, so y is 0.5 and then 1.5.
  instance->gravity = 0.5f;
  Step();
  Step();
  EXPECT_EQ(instance->vspeed, 1.0f);
  EXPECT_EQ(instance->direction, 270.0f);
  EXPECT_EQ(instance->y, 1.5f);
}

TEST_F(MotionTest, EndActionsOfAPath) {
  const int32_t line = Line(8);
  struct Case {
    const char* name;
    int32_t action;
    // x after each of five steps at speed 4 (two steps to the end)
    std::vector<float> xs;
    std::vector<bool> ended;
    int32_t index_after;
  };
  // The path is 8 long at speed 4, so it ends at step 2. Restart returns to x 100 at each end.
  // Continue carries on from 108 by another 8 per lap. Reverse turns back at 108. Stop, and any
  // unknown action, clears the path index to -1.
  const Case cases[] = {
      {"stop", 0, {104, 108, 108, 108, 108}, {false, true, false, false, false}, -1},
      {"restart", 1, {104, 100, 104, 100, 104}, {false, true, false, true, false}, line},
      {"continue", 2, {104, 108, 112, 116, 120}, {false, true, false, true, false}, line},
      {"reverse", 3, {104, 108, 104, 100, 104}, {false, true, false, true, false}, line},
      {"any other value stops", 9, {104, 108, 108, 108, 108}, {false, true, false, false, false},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    instance->SetPosition(100, 50);
    // The relative placement starts the path at the current position, which is why every x begins
    // at 100.
    instance->StartPath(line, 4, 1, 0, true, c.action);
    std::vector<float> xs;
    std::vector<bool> ended;
    for (int32_t k = 0; k < 5; ++k) {
      ended.push_back(Step());
      xs.push_back(instance->x);
      EXPECT_EQ(instance->y, 50.0f);
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(instance->path_timeline->path_index, c.index_after);
  }
}

TEST_F(MotionTest, FollowingAPathLeavesNoSpeedButTheHeading) {
  const int32_t line = Line(100);
  instance->SetPosition(10, 10);
  // Relative placement at (10, 10) with orientation 90 and scale 2.
  instance->StartPath(line, 5, 2, 90, true, 0);
  Step();
  // Orientation 90 turns the path upwards; at scale 2 the same speed
  // covers half as much of the path, drawn twice as large.
  EXPECT_EQ(instance->x, 10.0f);
  // One step at speed 5 moves the instance up by 5 pixels, from y 10 to 5.
  EXPECT_EQ(instance->y, 5.0f);
  EXPECT_EQ(instance->speed, 0.0f);
  EXPECT_EQ(instance->hspeed, 0.0f);
  EXPECT_NEAR(instance->direction, 90.0f, 1e-4);

  // A path speed of 0 moves nothing and ends only at an end.
  instance->SetPathSpeed(0);
  EXPECT_FALSE(Step());
  EXPECT_EQ(instance->y, 5.0f);

  // Absolute placement with a negative speed starts at the last point.
  instance->StartPath(line, -5, 1, 0, false, 0);
  // Absolute placement sets the position to the path's last point, (100, 0), with position 1.
  EXPECT_EQ(instance->x, 100.0f);
  EXPECT_EQ(instance->y, 0.0f);
  EXPECT_EQ(instance->path_timeline->path_position, 1.0f);
  Step();
  // Speed -5 runs the path backwards, from x 100 to 95.
  EXPECT_EQ(instance->x, 95.0f);
}

TEST_F(MotionTest, PathsThatCannotBeFollowed) {
  const int32_t dot = Path_Add();
  Path_Get(dot)->AddPoint(5, 5, 100);
  const int32_t line = Line(10);
  struct Case {
    int32_t path;
    float scale;
    int32_t index_after;
  };
  // A one-point path, a path index that names no path and a negative scale each clear the index to
  // -1. Scale 0.5 keeps the path.
  const Case cases[] = {{-1, 1, -1}, {-7, 1, -7}, {dot, 1, -1}, {99, 1, -1}, {line, -1, -1},
                        {line, 0.5f, line}};
  for (const Case& c : cases) {
    instance->SetPosition(3, 4);
    instance->StartPath(c.path, 1, c.scale, 0, true, 0);
    EXPECT_EQ(instance->path_timeline->path_index, c.index_after) << c.path;
    if (c.index_after < 0) {
      EXPECT_FALSE(instance->FollowPath());
      EXPECT_EQ(instance->x, 3.0f);
    }
  }
  // Positions are clamped.
  instance->SetPathPosition(3);
  EXPECT_EQ(instance->path_timeline->path_position, 1.0f);
  instance->SetPathPositionPrevious(-3);
  EXPECT_EQ(instance->path_timeline->path_position_previous, 0.0f);
}

}  // namespace
