// The world's frame step: its sub-steps, the write-back of bodies to
// instances, pausing, and the collision categories made from the objects'
// collision events.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "tests/physics/physics_game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace physics_game;

// Global because the step hook is a plain function pointer with no context; each test case clears
// it before its update.
std::vector<float> g_steps;
void RecordStep(b2World*, float dt, int32_t velocity, int32_t position) {
  // Every sub-step must use 10 velocity and 10 position iterations.
  EXPECT_EQ(velocity, 10);
  EXPECT_EQ(position, 10);
  g_steps.push_back(dt);
}

struct SubStepCase {
  int32_t update_speed;
  int32_t room_speed;
  std::vector<float> steps;
};

TEST(PhysicsWorldSubSteps, StepsAtTheWorldsOwnRate) {
  // Each room frame covers 1/room_speed seconds, cut into steps of 1/update_speed with any
  // remainder as a last short step. At 60 in a 45 room: 1/45 = 1/60 + (1/3)/60. At 30 in a 60
  // room, 1/60 is shorter than one 1/30 step, so it is the only step. A zero on either side gives
  // no step.
  const SubStepCase cases[] = {
      {60, 30, {1.0f / 60, 1.0f / 60}},
      {60, 45, {1.0f / 60, (1.0f / 3) / 60}},
      {30, 60, {1.0f / 60}},
      {0, 30, {}},
      {60, 0, {}},
  };
  // Swaps the library's step function for the recorder and restores it on scope exit, even when an
  // ASSERT leaves early, so later tests step real worlds.
  struct Recording {
    CPhysicsWorld::StepFunction library = CPhysicsWorld::step_function;
    Recording() { CPhysicsWorld::step_function = RecordStep; }
    ~Recording() { CPhysicsWorld::step_function = library; }
  } recording;
  for (const SubStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.update_speed << " at " << c.room_speed);
    CPhysicsWorld world(0.1f, c.update_speed);
    g_steps.clear();
    world.Update(c.room_speed, false);
    ASSERT_EQ(g_steps.size(), c.steps.size());
    for (size_t k = 0; k < c.steps.size(); ++k) EXPECT_NEAR(g_steps[k], c.steps[k], 1e-7f);
  }
}

class PhysicsWorldTest : public PhysicsGameTest {
 protected:
  // A box template bound to the instance; the fixture id.
  static int32_t BindBox(CInstance* instance, float density, float ox = 0.0f, float oy = 0.0f,
                         bool keep_offset = false) {
    // The template is a 1 by 1 m box; density 0 gives the static body that the path test needs.
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(0.5f, 0.5f);
    box->definition.density = density;
    const int32_t id = World()->BindFixture(box, instance, ox, oy, keep_offset);
    // The template is deleted right after binding, so the bound body must keep its own copy of the
    // fixture.
    PhysicsFixture_Delete(box->id);
    return id;
  }
  static CPhysicsWorld* World() { return g_CurrentRoom->physics_world; }
  static CInstance* Find(int32_t id) {
    for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
      if (i->id == id) return i;
    }
    return nullptr;
  }
};

TEST_F(PhysicsWorldTest, ARoomThatUsesPhysicsRunsWithAWorldOfItsSettings) {
  ASSERT_TRUE(Load({PlainObject("obj_plain")}, {PhysicsRoom({At(0, 100001, 100, 50)})}));
  StartGame();
  ASSERT_NE(g_CurrentRoom, nullptr);
  CPhysicsWorld* world = World();
  ASSERT_NE(world, nullptr);
  EXPECT_FLOAT_EQ(world->scale, 0.1f);
  ASSERT_TRUE(g_GameHeaderFlags.newer_runtime);
  EXPECT_EQ(world->update_speed, int32_t(g_GameHeader.frames_per_second))
      << "the newer runtime steps at the game's frame rate";
  EXPECT_EQ(world->world->GetGravity(), b2Vec2(0.0f, 10.0f));
  // The room table's world stays untouched by running, because the active room steps its own copy.
  EXPECT_NE(world, Room_Get(0)->physics_world) << "the running room has a copy";
}

// Offset (10, 0) at angle a: the instance sits at the origin plus the
// rotated offset; a zero offset is the origin exactly.
TEST_F(PhysicsWorldTest, WriteBackPlacesInstancesAtTheRotatedOffset) {
  // The first instance gets offset (10, 0) in room units with keep_offset; the second gets none.
  ASSERT_TRUE(Load({PlainObject("obj_plain")},
                   {PhysicsRoom({At(0, 100001, 100, 50), At(0, 100002, 300, 70)})}));
  StartGame();
  CInstance* offset = Find(100001);
  CInstance* plain = Find(100002);
  ASSERT_EQ(BindBox(offset, 0.0f, 10.0f, 0.0f, true), 0);
  ASSERT_EQ(BindBox(plain, 0.0f), 0);
  const float a = 0.7f;
  offset->physics_body->body->SetTransform(b2Vec2(12.0f, 3.0f), a);
  plain->physics_body->body->SetTransform(b2Vec2(12.3f, 4.7f), a);
  World()->SyncInstances();
  // Origin 12 m at scale 0.1 is 120, plus the offset rotated by 0.7 rad. The image angle is the
  // body's angle in degrees with its sign flipped.
  EXPECT_FLOAT_EQ(offset->x, 120.0f + 10.0f * std::cos(a));
  EXPECT_FLOAT_EQ(offset->y, 30.0f + 10.0f * std::sin(a));
  EXPECT_FLOAT_EQ(offset->image_angle, a * -180.0f / 3.1415927f);
  // Exact equality: the write-back must give the same float as (1 / scale) * metres, and an equal
  // but differently rounded formula could fail here.
  EXPECT_EQ(plain->x, (1.0f / 0.1f) * 12.3f);
  EXPECT_EQ(plain->y, (1.0f / 0.1f) * 4.7f);
}

TEST_F(PhysicsWorldTest, KeepOffsetPutsTheOriginAwayFromTheInstance) {
  ASSERT_TRUE(Load({PlainObject("obj_plain")}, {PhysicsRoom({At(0, 100001, 100, 50)})}));
  StartGame();
  CInstance* instance = Find(100001);
  ASSERT_EQ(BindBox(instance, 1.0f, -5.0f, -5.0f, true), 0);
  const b2Vec2 origin = instance->physics_body->body->GetPosition();
  // The origin is the instance minus the offset: (100 + 5, 50 + 5) * 0.1 = (10.5, 5.5). The
  // write-back at angle 0 adds the offset back to give (100, 50).
  EXPECT_FLOAT_EQ(origin.x, 10.5f);
  EXPECT_FLOAT_EQ(origin.y, 5.5f);
  World()->SyncInstances();
  EXPECT_FLOAT_EQ(instance->x, 100.0f);
  EXPECT_FLOAT_EQ(instance->y, 50.0f);
}

TEST_F(PhysicsWorldTest, APausedWorldKeepsItsBodiesAndInstances) {
  ASSERT_TRUE(Load({PlainObject("obj_plain")}, {PhysicsRoom({At(0, 100001, 100, 50)})}));
  StartGame();
  CInstance* instance = Find(100001);
  ASSERT_EQ(BindBox(instance, 1.0f), 0);
  World()->paused = true;
  Run_Frame();
  // 50 * 0.1 = 5 m, and a paused frame changes neither side.
  EXPECT_EQ(instance->y, 50.0f);
  EXPECT_EQ(instance->physics_body->body->GetPosition().y, 5.0f);
  World()->paused = false;
  Run_Frame();
  EXPECT_GT(instance->y, 50.0f) << "falls once the world runs";
  // previous_y holds the position from before the step that moved the body.
  EXPECT_FLOAT_EQ(instance->physics_body->previous_y, 5.0f);
}

// While paused, an instance on a path still moves and takes its static
// body along; a dynamic body stays where it was.
TEST_F(PhysicsWorldTest, PathInstancesMoveInAPausedWorld) {
  datafile::PathRecord line;
  line.name = "pth_line";
  line.points = {{0, 0, 100}, {100, 0, 100}};
  ASSERT_TRUE(Load({PlainObject("obj_plain")},
                   {PhysicsRoom({At(0, 100001, 100, 50), At(0, 100002, 300, 50)})}, {line}));
  StartGame();
  CInstance* walker = Find(100001);
  CInstance* faller = Find(100002);
  ASSERT_EQ(BindBox(walker, 0.0f), 0);
  ASSERT_EQ(BindBox(faller, 1.0f), 0);
  World()->paused = true;
  // Speed 4 along a horizontal path: two frames move the walker 8, from 100 to 108, and its body
  // follows at 10.8 m.
  walker->StartPath(0, 4.0f, 1.0f, 0.0f, true, 0);
  Run_Frame();
  Run_Frame();
  EXPECT_FLOAT_EQ(walker->x, 108.0f);
  EXPECT_FLOAT_EQ(walker->physics_body->body->GetPosition().x, 108.0f * 0.1f);
  EXPECT_EQ(faller->y, 50.0f);
  EXPECT_EQ(faller->physics_body->body->GetPosition().y, 5.0f);
}

TEST_F(PhysicsWorldTest, AnInstanceDestroyedBeforeTheStepLosesItsBody) {
  ASSERT_TRUE(Load({PlainObject("obj_plain")}, {PhysicsRoom({At(0, 100001, 100, 50)})}));
  StartGame();
  CInstance* instance = Find(100001);
  ASSERT_EQ(BindBox(instance, 1.0f), 0);
  instance->instance_flags |= INSTANCE_FLAG_DELETED;
  // PrepareStep, before any stepping, removes the body of an instance flagged deleted and clears
  // its pointer; it was the world's only body.
  World()->PrepareStep();
  EXPECT_EQ(instance->physics_body, nullptr);
  EXPECT_EQ(World()->world->GetBodyCount(), 0);
}

// Two objects with events only with each other: the first touches nothing
// until the second has bound, then each mask holds the other's bit.
TEST_F(PhysicsWorldTest, PartnersTouchOnceBothHaveBound) {
  ASSERT_TRUE(Load({PlainObject("obj_a", {1}), PlainObject("obj_b"), PlainObject("obj_c")},
                   {PhysicsRoom({At(0, 100001, 100, 50), At(1, 100002, 100, 60),
                                 At(2, 100003, 100, 70)})}));
  StartGame();
  CInstance* a = Find(100001);
  CInstance* b = Find(100002);
  ASSERT_EQ(BindBox(a, 1.0f), 0);
  b2Fixture* fa = a->physics_body->body->GetFixtureList();
  EXPECT_EQ(PhysicsFixture_Category(fa), 1u);
  // Before b is bound, a's partner has no category bit yet, so a touches nothing.
  EXPECT_EQ(PhysicsFixture_Mask(fa), 0u);
  ASSERT_EQ(BindBox(b, 1.0f), 0);
  b2Fixture* fb = b->physics_body->body->GetFixtureList();
  EXPECT_EQ(PhysicsFixture_Category(fb), 2u);
  // Binding b also rewrites the mask of a's existing fixture, and b's mask holds a's bit although
  // only a declared the event.
  EXPECT_EQ(PhysicsFixture_Mask(fa), 2u);
  EXPECT_EQ(PhysicsFixture_Mask(fb), 1u);
  CPhysicsContactFilter filter;
  EXPECT_TRUE(filter.ShouldCollide(fa, fb));
  ASSERT_EQ(BindBox(Find(100003), 1.0f), 0);
  b2Fixture* fc = Find(100003)->physics_body->body->GetFixtureList();
  EXPECT_EQ(PhysicsFixture_Category(fc), 0u) << "no collision event, no category";
  EXPECT_FALSE(filter.ShouldCollide(fa, fc));
}

// Categories from the pair table: a child with as many partners as its
// parent shares the parent's slot; an object without partners has none.
TEST_F(PhysicsWorldTest, CategoriesFollowThePairsAndTheParentChain) {
  datafile::Object parent = PlainObject("obj_parent", {2});
  datafile::Object child = PlainObject("obj_child", {2});
  child.parent = 0;
  datafile::Object wall = PlainObject("obj_wall");
  datafile::Object loner = PlainObject("obj_loner");
  ASSERT_TRUE(Load({parent, child, wall, loner}, {PhysicsRoom({})}));
  StartGame();
  CPhysicsWorld* world = World();
  struct Case {
    int32_t object;
    int32_t slot;
  };
  // The child is asked for first, yet its slot is keyed by the parent, which then reads the same
  // slot. The wall takes the next slot and the loner gets -1.
  const Case cases[] = {{1, 0}, {0, 0}, {2, 1}, {3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(world->GetCategoryForObject(c.object), c.slot);
  }
  EXPECT_EQ(world->categories[0].object, 0) << "the parent stands for its child";
  EXPECT_EQ(world->categories[0].mask, 2u);
  EXPECT_EQ(world->categories[1].mask, 1u);
}

TEST_F(PhysicsWorldTest, TheThirtyThirdCategoryIsRefused) {
  std::vector<std::optional<datafile::Object>> objects;
  std::vector<int32_t> all;
  // The hub has collision events with all 33 objects, itself included, so each one needs a
  // category.
  for (int32_t k = 0; k < 33; ++k) all.push_back(k);
  objects.push_back(PlainObject("obj_hub", all));
  for (int32_t k = 1; k < 33; ++k) objects.push_back(PlainObject("obj_" + std::to_string(k)));
  ASSERT_TRUE(Load(objects, {PhysicsRoom({})}));
  StartGame();
  CPhysicsWorld* world = World();
  // Slots 0 to 31 go out in query order; the 33rd query is refused.
  for (int32_t k = 0; k < 32; ++k) ASSERT_EQ(world->GetCategoryForObject(k), k);
  const std::string message =
      test_support::RaisedMessage([world] { world->GetCategoryForObject(32); });
  EXPECT_NE(message.find("Unable to assign a collision category for object obj_32.\nConsider "
                         "using parenting to reduce collision overheads where possible."),
            std::string::npos)
      << message;
  // When the error is reported rather than raised, the call still returns -1.
  EXPECT_TRUE(
      test_support::ReportsError([world] { EXPECT_EQ(world->GetCategoryForObject(32), -1); }));
}

}  // namespace
