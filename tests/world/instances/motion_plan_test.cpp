// Linear and potential-field planning through their rows: where a step
// puts the instance, what it answers, the paths the simulations leave and
// the settings' lower bound. Instances carry a 16 x 16 box mask centred on
// their position; the wall is solid.
#include "runner/world/instances/motion_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/path.h"
#include "runner/world/instances/path_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

bool BoxSprite(int32_t sprite, InstanceSprite* out) {
  if (sprite != 0) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}
bool No(int32_t, const MaskPlacement&, int32_t, int32_t) { return false; }
bool NoArea(int32_t, const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) { return false; }
bool NoOverlap(int32_t, const MaskPlacement&, int32_t, const MaskPlacement&) { return false; }

class MotionPlanTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    AddObject(1, "obj_mover");
    AddObject(2, "obj_wall")->flags |= OBJECT_CLASS_SOLID;
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room;
    saved_sprites = g_InstanceSpriteServices;
    g_InstanceSpriteServices = {BoxSprite,
                                No,
                                NoArea,
                                NoArea,
                                NoArea,
                                NoOverlap,
                                [](int32_t, float*, int32_t*) { return false; },
                                [](int32_t) -> KKObjectBase* { return nullptr; },
                                [](int32_t) { return false; }};
    Code_Function_Free();
    Function_MotionPlan_Register();
    self = Add(1, 0, 0);
    Path_InitTable();
    path = Path_Add();
  }
  void TearDown() override {
    Path_FreeAll();
    MotionPlan_Reset();
    Code_Function_Free();
    g_InstanceSpriteServices = saved_sprites;
    g_pObjectContainer = nullptr;
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_ErrorPending = false;
    CollectedTest::TearDown();
  }
  CInstance* Add(int32_t object, float x, float y) {
    CInstance* i = room.AddInstanceAtDepth(x, y, 0, object);
    i->SetSpriteIndex(0);
    i->ComputeBoundingBox(true);
    return i;
  }
  double Call(const char* name, std::initializer_list<RValue> values) {
    BuiltinArgs args(values);
    RValue result = CallRowWith(self, self, name, args);
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
    RValue_Free(&result);
    return v;
  }
  void Place(float x, float y, float direction) {
    self->SetPosition(x, y);
    self->SetDirection(direction);
  }
  std::vector<float> PathXs() {
    std::vector<float> xs;
    const CPath* p = Path_Get(path);
    for (int32_t i = 0; i < p->GetPointCount(); ++i) xs.push_back(p->GetPoint(i).x);
    return xs;
  }

  InstanceSpriteServices saved_sprites;
  CRoom room;
  CInstance* self = nullptr;
  int32_t path = -1;
};

TEST_F(MotionPlanTest, StepsMoveAndAnswer) {
  Add(2, 100, 0);
  struct Case {
    const char* row;
    float x, y, goal_x, goal_y, step;
    double reached;
    float end_x, end_y;
  } cases[] = {
      {"mp_linear_step", 0, 0, 3, 4, 10, 1, 3, 4},        // goal within reach
      {"mp_linear_step", 0, 0, 30, 40, 10, 0, 6, 8},      // one step toward it
      {"mp_linear_step", 90, 0, 100, 0, 20, 1, 90, 0},    // blocked goal: stays, still 1
      {"mp_linear_step", 7, 7, 7, 7, 0, 1, 7, 7},         // on the goal
      {"mp_potential_step", 7, 7, 7, 7, 5, 1, 7, 7},
      {"mp_potential_step", 0, 0, 3, 4, 10, 1, 3, 4},
      {"mp_potential_step", 0, 0, 0, 40, 10, 0, 0, 10},   // straight at the goal when free
  };
  for (const Case& c : cases) {
    Place(c.x, c.y, 270);
    EXPECT_EQ(Call(c.row, {Real(c.goal_x), Real(c.goal_y), Real(c.step), Bool(false)}), c.reached)
        << c.row << " to " << c.goal_x << "," << c.goal_y;
    // Steps by direction go through cos and sin: near, not exact.
    EXPECT_NEAR(self->x, c.end_x, 1e-4) << c.row;
    EXPECT_NEAR(self->y, c.end_y, 1e-4) << c.row;
  }
}

TEST_F(MotionPlanTest, PotentialStepTurnsAtMostTheLimit) {
  // A wall ahead: whatever the step does, it turns by at most 30.
  for (float wall_x : {40.0f, 45.0f, 50.0f}) {
    CInstance* wall = Add(2, wall_x, 0);
    Place(0, 0, 0);
    EXPECT_EQ(Call("mp_potential_step", {Real(200), Real(0), Real(10), Bool(false)}), 0);
    EXPECT_LE(std::min(self->direction, 360.0f - self->direction), 30.0f) << wall_x;
    wall->SetPosition(1000, 1000);
    wall->ComputeBoundingBox(true);
  }

  // No free direction at all: it turns by 30 on the spot.
  CInstance* wall = Add(2, 0, 0);
  wall->SetImageXScale(40);
  wall->SetImageYScale(40);
  wall->ComputeBoundingBox(true);
  Place(5, 5, 10);
  EXPECT_EQ(Call("mp_potential_step", {Real(200), Real(5), Real(10), Bool(false)}), 0);
  EXPECT_FLOAT_EQ(self->x, 5);
  EXPECT_FLOAT_EQ(self->direction, 40);
}

TEST_F(MotionPlanTest, PathsSimulateAndPutTheInstanceBack) {
  Add(2, 100, 0);
  Place(0, 0, 90);
  // The straight line meets the wall: the path stops before it.
  EXPECT_EQ(Call("mp_linear_path", {Real(path), Real(200), Real(0), Real(10), Bool(false)}), 0);
  EXPECT_EQ(PathXs(), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_FLOAT_EQ(self->x, 0);
  EXPECT_FLOAT_EQ(self->direction, 90);
  EXPECT_EQ(Call("mp_linear_path", {Real(path), Real(0), Real(25), Real(10), Bool(false)}), 1);
  EXPECT_EQ(Path_Get(path)->GetPointCount(), 4);

  // The potential field goes around it.
  EXPECT_EQ(Call("mp_potential_path",
                 {Real(path), Real(200), Real(0), Real(10), Real(4), Bool(false)}), 1);
  EXPECT_FLOAT_EQ(PathXs().back(), 200);
  EXPECT_FLOAT_EQ(self->x, 0);
  // A factor below 1 gives 0 and leaves the path.
  const int32_t before = Path_Get(path)->GetPointCount();
  EXPECT_EQ(Call("mp_potential_path",
                 {Real(path), Real(200), Real(0), Real(10), Real(0.5), Bool(false)}), 0);
  EXPECT_EQ(Path_Get(path)->GetPointCount(), before);
  // A path that does not exist is a runtime error.
  EXPECT_EQ(RaisedMessage([&] {
              Call("mp_linear_path", {Real(path + 7), Real(0), Real(0), Real(10), Bool(false)});
            }),
            "Trying to assign to a non-existing path.");
}

TEST_F(MotionPlanTest, SettingsBelowOneBecomeOne) {
  Call("mp_potential_settings", {Real(0), Real(-4), Real(0.5), Bool(false)});
  EXPECT_EQ(g_PotentialSettings.max_rotation, 1.0f);
  EXPECT_EQ(g_PotentialSettings.rotation_step, 1.0f);
  EXPECT_EQ(g_PotentialSettings.ahead, 1.0f);
  EXPECT_FALSE(g_PotentialSettings.on_spot);
}

}  // namespace
