// Fixture templates and binding: ids, shapes, the convexity check, body
// types, the values refused before they reach the library, and what forces,
// impulses and velocities do to a bound body.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "tests/physics/physics_game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace physics_game;

// Id of the first placed instance; StartRoom numbers the rest upward from it.
constexpr int32_t kFirstId = 100001;

class PhysicsFixtureTest : public PhysicsGameTest {
 protected:
  // Places instances of an object without physics data, 50 pixels apart from x 100, so any body
  // comes only from a bind made in the test.
  void StartRoom(int32_t instances = 1) {
    std::vector<datafile::RoomInstanceEntry> entries;
    for (int32_t k = 0; k < instances; ++k) {
      entries.push_back(At(0, kFirstId + k, 100 + 50 * k, 50));
    }
    ASSERT_TRUE(Load({PlainObject("obj_plain")}, {PhysicsRoom(entries)}));
    StartGame();
    ASSERT_NE(World(), nullptr);
  }
  static CPhysicsWorld* World() { return g_CurrentRoom->physics_world; }
  // Finds instance k by id kFirstId + k, or returns nullptr.
  static CInstance* Instance(int32_t k = 0) {
    for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
      if (i->id == kFirstId + k) return i;
    }
    return nullptr;
  }
  // A 1 by 1 box template of the given density; at density 2 the body's mass is 8 below, so the
  // box covers 4 square metres.
  static CPhysicsFixture* Box(float density) {
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(1.0f, 1.0f);
    box->definition.density = density;
    return box;
  }
};

TEST_F(PhysicsFixtureTest, TemplatesCountFromOneAndFixturesFromZero) {
  StartRoom();
  CPhysicsFixture* box = Box(1.0f);
  // Template ids start at 1; this is the first made in the test.
  EXPECT_EQ(box->id, 1);
  EXPECT_EQ(PhysicsFixture_Find(1), box);
  // Each bind onto the same body returns the next fixture index on it, from 0.
  EXPECT_EQ(World()->BindFixture(box, Instance(), 0, 0, false), 0);
  EXPECT_EQ(World()->BindFixture(box, Instance(), 0, 0, false), 1);
  // Deleting succeeds once; a second delete of id 1 finds nothing.
  EXPECT_TRUE(PhysicsFixture_Delete(1));
  EXPECT_FALSE(PhysicsFixture_Delete(1));
  EXPECT_EQ(Instance()->physics_body->body->GetFixtureList()->GetNext() != nullptr, true)
      << "the body keeps its fixtures after the template goes";
}

// A template bound to an object's instances: each live one gets a body,
// the result is the last fixture's id.
TEST_F(PhysicsFixtureTest, BindingToATargetBindsEachLiveInstance) {
  StartRoom(3);
  // The deleted flag alone makes BindToTarget skip the instance.
  Instance(1)->instance_flags |= INSTANCE_FLAG_DELETED;
  CPhysicsFixture* box = Box(1.0f);
  // Target 0 is the object index; each live instance gets its first fixture, so the last id is 0.
  EXPECT_EQ(PhysicsFixture_BindToTarget(Instance(0), box->id, 0, 0, 0), 0);
  EXPECT_NE(Instance(0)->physics_body, nullptr);
  EXPECT_EQ(Instance(1)->physics_body, nullptr);
  EXPECT_NE(Instance(2)->physics_body, nullptr);
  // Target -1 binds only the calling instance, whose body already has fixture 0, so this one is 1.
  EXPECT_EQ(PhysicsFixture_BindToTarget(Instance(0), box->id, -1, 0, 0), 1) << "self";
  const std::string message = test_support::RaisedMessage(
      [] { PhysicsFixture_BindToTarget(Instance(0), 99, 0, 0, 0); });
  EXPECT_NE(message.find("The physics fixture does not exist"), std::string::npos) << message;
}

TEST_F(PhysicsFixtureTest, BodyTypeFollowsDensityAndTheKinematicFlag) {
  struct Case {
    float density;
    bool kinematic;
    b2BodyType type;
  };
  // Density 0 gives static, or kinematic with the flag; a positive density gives dynamic whatever
  // the flag.
  const Case cases[] = {{0.0f, false, b2_staticBody},
                        {0.0f, true, b2_kinematicBody},
                        {0.5f, true, b2_dynamicBody},
                        {0.5f, false, b2_dynamicBody}};
  // One instance per case, since a body that has fixtures keeps its type on later binds.
  StartRoom(4);
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    CPhysicsFixture* box = Box(cases[k].density);
    box->kinematic = cases[k].kinematic;
    ASSERT_EQ(World()->BindFixture(box, Instance(k), 0, 0, false), 0);
    EXPECT_EQ(Instance(k)->physics_body->body->GetType(), cases[k].type);
  }
}

TEST_F(PhysicsFixtureTest, PolygonPointsMustTurnClockwiseOnScreen) {
  struct Case {
    std::vector<b2Vec2> points;
    int32_t refused_at;  // -1: every point taken
  };
  // Screen y points down, so (0,0), (10,0), (10,10) turns clockwise on screen; swapping the last
  // two turns the other way and the third point is refused; collinear points pass this check.
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, -1},
      {{{0, 0}, {10, 10}, {10, 0}}, 2},
      {{{0, 0}, {5, 0}, {10, 0}}, -1},
  };
  StartRoom();
  for (const Case& c : cases) {
    CPhysicsFixture* polygon = PhysicsFixture_Create();
    polygon->SetPolygonShape();
    for (int32_t k = 0; k < int32_t(c.points.size()); ++k) {
      SCOPED_TRACE(testing::Message() << "template " << polygon->id << " point " << k);
      bool added = false;
      const bool reported = test_support::ReportsError(
          [&] { added = polygon->AddPoint(c.points[k].x, c.points[k].y); });
      EXPECT_EQ(reported, k == c.refused_at);
      EXPECT_EQ(added, k != c.refused_at);
    }
    // point_count includes the refused point.
    EXPECT_EQ(polygon->point_count, int32_t(c.points.size())) << "a refused point stays";
  }
  // StartRoom makes no templates and the loop made ids 1 to 3, so this is fixture 4.
  const std::string message = test_support::RaisedMessage([] {
    CPhysicsFixture* polygon = PhysicsFixture_Create();
    polygon->SetPolygonShape();
    polygon->AddPoint(0, 0);
    polygon->AddPoint(10, 10);
    polygon->AddPoint(10, 0);
  });
  EXPECT_NE(
      message.find("ERROR: The polygon shape for fixture 4 is concave or ordered anti-clockwise"),
      std::string::npos)
      << message;
}

TEST_F(PhysicsFixtureTest, APolygonHoldsEightPointsAndAChainGrowsByHalves) {
  StartRoom();
  CPhysicsFixture* polygon = PhysicsFixture_Create();
  polygon->SetPolygonShape();
  for (int32_t k = 0; k < 8; ++k) {
    // Angles step by 45 degrees; with y down these unit-circle points turn clockwise on screen.
    const float a = float(k) * 2.0f * 3.1415927f / 8.0f;
    ASSERT_TRUE(polygon->AddPoint(std::cos(a), std::sin(a))) << k;
  }
  // A ninth point is refused and the count stays 8.
  EXPECT_FALSE(polygon->AddPoint(0.0f, 0.0f));
  EXPECT_EQ(polygon->point_count, 8);

  CPhysicsFixture* chain = PhysicsFixture_Create();
  chain->SetChainShape(false);
  // Capacity starts at 8 and grows by half when full: 8 to 12 at the ninth point, 12 to 18 at the
  // thirteenth, 18 to 27 at the nineteenth.
  const std::pair<int32_t, int32_t> capacities[] = {{8, 8}, {9, 12}, {13, 18}, {19, 27}};
  int32_t added = 0;
  for (const auto& [count, capacity] : capacities) {
    while (added < count) ASSERT_TRUE(chain->AddPoint(float(added++), 0.0f));
    EXPECT_EQ(chain->point_capacity, capacity) << count;
  }
  CPhysicsFixture* circle = PhysicsFixture_Create();
  circle->SetCircleShape(1.0f);
  // A circle takes no points.
  EXPECT_FALSE(circle->AddPoint(0, 0));
  CPhysicsFixture* none = PhysicsFixture_Create();
  // A template with no shape set reports an error as well as refusing the point.
  EXPECT_TRUE(test_support::ReportsError([none] { EXPECT_FALSE(none->AddPoint(0, 0)); }));
}

// Values the library's checks would abort the process on are refused with
// a runtime error, and no body is made.
TEST_F(PhysicsFixtureTest, ValuesTheLibraryWouldAbortOnAreRefused) {
  struct Case {
    const char* what;
    void (*make)(CPhysicsFixture* fixture, CInstance* instance);
  };
  // Each case prepares a fresh template, or for the last the instance, so that the bind must be
  // refused.
  const Case cases[] = {
      {"two polygon points",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetPolygonShape();
         f->AddPoint(0, 0);
         f->AddPoint(1, 0);
       }},
      {"collinear polygon",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetPolygonShape();
         f->AddPoint(0, 0);
         f->AddPoint(1, 0);
         f->AddPoint(2, 0);
       }},
      {"one chain point",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetChainShape(false);
         f->AddPoint(0, 0);
       }},
      {"two loop points",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetChainShape(true);
         f->AddPoint(0, 0);
         f->AddPoint(1, 0);
       }},
      {"negative damping",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetCircleShape(1.0f);
         f->linear_damping = -1.0f;
       }},
      {"negative density",
       [](CPhysicsFixture* f, CInstance*) {
         f->SetCircleShape(1.0f);
         f->definition.density = -1.0f;
       }},
      {"not-a-number position",
       [](CPhysicsFixture* f, CInstance* i) {
         f->SetCircleShape(1.0f);
         i->x = std::numeric_limits<float>::quiet_NaN();
       }},
  };
  StartRoom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    CInstance* instance = Instance();
    // The NaN case writes into the shared instance, so x is saved and put back after every case.
    const float x = instance->x;
    int32_t id = 0;
    const bool reported = test_support::ReportsError([&] {
      c.make(fixture, instance);
      id = World()->BindFixture(fixture, instance, 0, 0, false);
    });
    instance->x = x;
    EXPECT_TRUE(reported);
    // A refused bind returns -1 and leaves no body on the instance and none in the world.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(instance->physics_body, nullptr);
    EXPECT_EQ(World()->world->GetBodyCount(), 0);
  }
  CPhysicsFixture* chain = PhysicsFixture_Create();
  chain->SetChainShape(false);
  chain->AddPoint(0, 0);
  chain->AddPoint(1, 0);
  // Three points make an open chain that passes the checks; the same chain template can bind
  // again.
  chain->AddPoint(2, 1);
  EXPECT_EQ(World()->BindFixture(chain, Instance(), 0, 0, false), 0) << "a sound chain binds";
  EXPECT_EQ(World()->BindFixture(chain, Instance(), 0, 0, false), 1) << "and binds again";
}

TEST_F(PhysicsFixtureTest, DebugModeReportsTheLibrarysCheckText) {
  StartRoom();
  // With the hook installed, a refused bind's message carries the library's assertion text.
  PhysicsWorld_InstallAssertHook();
  CPhysicsFixture* polygon = PhysicsFixture_Create();
  polygon->SetPolygonShape();
  // The collinear polygon from the cases above.
  polygon->AddPoint(0, 0);
  polygon->AddPoint(1, 0);
  polygon->AddPoint(2, 0);
  const std::string message =
      test_support::RaisedMessage([&] { World()->BindFixture(polygon, Instance(), 0, 0, false); });
  EXPECT_NE(message.find("3 <= count && count <= b2_maxPolygonVertices "), std::string::npos)
      << message;
  // After removal the bind is still refused, but without the library text.
  PhysicsWorld_RemoveAssertHook();
  const std::string quiet =
      test_support::RaisedMessage([&] { World()->BindFixture(polygon, Instance(), 0, 0, false); });
  EXPECT_EQ(quiet.find("b2_maxPolygonVertices"), std::string::npos) << "silent without the hook";
}

// An offset bind without keep-offset moves the shape inside the body:
// (10, 0) at image_angle 90 and scale 0.1 is (0, -1) metres.
TEST_F(PhysicsFixtureTest, AnOffsetBindMovesTheShapeRotated) {
  StartRoom();
  Instance()->image_angle = 90.0f;
  CPhysicsFixture* circle = PhysicsFixture_Create();
  circle->SetCircleShape(0.5f);
  ASSERT_EQ(World()->BindFixture(circle, Instance(), 10.0f, 0.0f, false), 0);
  b2Body* body = Instance()->physics_body->body;
  // The body is placed at the instance, (100, 50) pixels, that is (10, 5) metres.
  EXPECT_FLOAT_EQ(body->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(body->GetPosition().y, 5.0f);
  const auto* shape = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
  // The offset (10, 0) pixels is (1, 0) metres, rotated by the 90 degree image angle to (0, -1).
  EXPECT_NEAR(shape->m_p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(shape->m_p.y, -1.0f, 1e-6f);
  // The shape's centre is put back on the template, so later binds start from (0, 0).
  EXPECT_EQ(static_cast<const b2CircleShape*>(circle->definition.shape)->m_p, b2Vec2(0, 0))
      << "the template is restored";
}

TEST_F(PhysicsFixtureTest, ForcesAndImpulsesChangeVelocitiesAsTheLibraryComputes) {
  StartRoom(2);
  // Density 2 makes instance 0 dynamic; density 0 makes instance 1 static.
  ASSERT_EQ(World()->BindFixture(Box(2.0f), Instance(0), 0, 0, false), 0);
  ASSERT_EQ(World()->BindFixture(Box(0.0f), Instance(1), 0, 0, false), 0);
  CPhysicsObject* object = Instance(0)->physics_body;
  b2Body* body = object->body;
  const float mass = body->GetMass();
  const float inertia = body->GetInertia();
  ASSERT_FLOAT_EQ(mass, 8.0f);
  const b2Vec2 centre = body->GetWorldCenter();

  // Impulse (0, 4) one metre right of the centre: linear change 4 / 8 = 0.5, angular change 1 × 4
  // / inertia.
  object->ApplyImpulse(centre.x + 1.0f, centre.y, 0.0f, 4.0f);
  EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 4.0f / mass);
  EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 4.0f / inertia);

  // Adds 2 to the angular impulse so far: 4 + 2 = 6 over inertia.
  object->ApplyAngularImpulse(2.0f);
  EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 6.0f / inertia);

  // Force (3, 0) at y - 1 from the centre gives torque (0, -1) × (3, 0) = 3; with the 1.5 torque
  // the step's angular change is dt × 4.5 / inertia.
  object->ApplyForce(centre.x, centre.y - 1.0f, 3.0f, 0.0f);
  object->ApplyTorque(1.5f);
  b2World* world = World()->world;
  b2Vec2 before = body->GetLinearVelocity();
  const float spin = body->GetAngularVelocity();
  // Gravity off so the step's velocity change comes only from the applied force and torque.
  world->SetGravity(b2Vec2(0, 0));
  const float dt = 0.5f;
  world->Step(dt, 10, 10);
  // Linear change: 0.5 × 3 / 8.
  EXPECT_NEAR(body->GetLinearVelocity().x - before.x, dt * 3.0f / mass, 1e-5f);
  EXPECT_NEAR(body->GetAngularVelocity() - spin, dt * (3.0f * 1.0f + 1.5f) / inertia, 1e-4f);

  // Turning the body 90 degrees rotates the local impulse (8, 0) to world (0, 8), which on mass 8
  // gives velocity (0, 1).
  body->SetTransform(body->GetPosition(), 3.1415927f / 2.0f);
  body->SetLinearVelocity(b2Vec2(0, 0));
  object->ApplyLocalImpulse(0.0f, 0.0f, 8.0f, 0.0f);
  EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-5f);
  EXPECT_NEAR(body->GetLinearVelocity().y, 1.0f, 1e-5f) << "the impulse turns with the body";

  CPhysicsObject* fixed = Instance(1)->physics_body;
  // Impulses on the static box are ignored.
  fixed->ApplyImpulse(0, 0, 5, 5);
  fixed->ApplyAngularImpulse(5);
  EXPECT_EQ(fixed->body->GetLinearVelocity(), b2Vec2(0, 0)) << "only dynamic bodies move";
}

TEST_F(PhysicsFixtureTest, ALinearVelocityMakesAStaticBodyKinematic) {
  StartRoom();
  ASSERT_EQ(World()->BindFixture(Box(0.0f), Instance(), 0, 0, false), 0);
  CPhysicsObject* object = Instance()->physics_body;
  // On a static body the angular velocity is dropped and the type kept.
  object->SetAngularVelocity(90.0f);
  EXPECT_EQ(object->body->GetType(), b2_staticBody);
  EXPECT_EQ(object->body->GetAngularVelocity(), 0.0f);
  // A linear velocity turns the body kinematic so that it can move.
  object->SetLinearVelocity(1.0f, 2.0f);
  EXPECT_EQ(object->body->GetType(), b2_kinematicBody);
  EXPECT_EQ(object->body->GetLinearVelocity(), b2Vec2(1.0f, 2.0f));
  object->SetAngularVelocity(90.0f);
  // Angular velocity is given in degrees: 90 becomes π/2 radians.
  EXPECT_FLOAT_EQ(object->body->GetAngularVelocity(), 3.1415927f / 2.0f);
}

TEST_F(PhysicsFixtureTest, RemovingTheOnlyFixtureKeepsTheBodyForTheNextBind) {
  StartRoom();
  ASSERT_EQ(World()->BindFixture(Box(0.0f), Instance(), 0, 0, false), 0);
  CPhysicsObject* object = Instance()->physics_body;
  b2Body* body = object->body;
  // The fixture is removed once; index 0 is then gone.
  EXPECT_TRUE(object->RemoveFixture(0));
  EXPECT_FALSE(object->RemoveFixture(0));
  EXPECT_EQ(body->GetFixtureList(), nullptr);
  // Fixture indices are not reused, so the next bind is 1, on the same body.
  EXPECT_EQ(World()->BindFixture(Box(1.0f), Instance(), 0, 0, false), 1);
  EXPECT_EQ(Instance()->physics_body->body, body);
  EXPECT_EQ(body->GetType(), b2_dynamicBody) << "a body without fixtures takes the new type";
  // Once the body has a fixture, a density-0 bind no longer changes its type.
  EXPECT_EQ(World()->BindFixture(Box(0.0f), Instance(), 0, 0, false), 2);
  EXPECT_EQ(body->GetType(), b2_dynamicBody);
  EXPECT_FLOAT_EQ(object->GetDensity(1), 1.0f);
  // The removed fixture 0 reads as density 0.
  EXPECT_EQ(object->GetDensity(0), 0.0f);
}

}  // namespace
