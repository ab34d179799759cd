// The whole runner on a writer-built game with a physics room: the phy_*
// variables read and written from a body's Step and Collision events (room
// units, degrees, per-step speeds, read-only rows, the messages for an
// instance without a body and a room without a world), and numbers that are
// not finite refused by every builtin and setter that would hand them to a
// body, fixture, joint or particle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/variable_access.h"
#include "runner/data/link_record.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

using namespace test_support;

constexpr int32_t kBall = 100001, kFloor = 100002, kPlain = 100003, kPlainElsewhere = 100004;
constexpr float kPi = 3.1415927f;

// What the test does in the ball's Step (with the frame number; true ends
// the game), in its Collision event with the floor, and in the Step of the
// plain instance of the room without physics.
std::function<bool(CInstance* ball, int32_t frame)> g_ball_step;
std::function<void(CInstance* ball, CInstance* floor)> g_collision;
std::function<void(CInstance* plain)> g_elsewhere;
int32_t g_frame = 0;

enum Row : int32_t { kBallStep, kBallCollision, kPlainStep, kRowCount };

RValue& OnBallStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = g_frame++;
  if ((g_ball_step && g_ball_step(self, frame)) || frame == 600) Command_GameEnd();
  return result;
}

RValue& OnBallCollision(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  if (g_collision) g_collision(self, other);
  return result;
}

RValue& OnPlainStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  if (self->id != kPlainElsewhere) return result;
  if (g_elsewhere) g_elsewhere(self);
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_ball_Step_0", OnBallStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_ball_Collision_1", OnBallCollision, nullptr},
    CompiledCodeRow{"vsl_Object_obj_plain_Step_0", OnPlainStep, nullptr}};

// A builtin variable read as compiled code reads it; the caller releases it.
RValue Read(CInstance* self, const char* name, int32_t index = WHOLE_VALUE_INDEX) {
  RValue out = Unset();
  const int32_t row = Variable_BuiltIn_Find(name);
  EXPECT_GE(row, 0) << name;
  Variable_GetValueDirect(self, row, index, &out, false, false);
  return out;
}

double ReadNumber(CInstance* self, const char* name, int32_t index = WHOLE_VALUE_INDEX) {
  RValue out = Read(self, name, index);
  const double x = RValue_Kind(&out) == KIND_NUMBER ? out.real : NAN;
  RValue_Free(&out);
  return x;
}

uint32_t ReadKind(CInstance* self, const char* name, int32_t index = WHOLE_VALUE_INDEX) {
  RValue out = Read(self, name, index);
  const uint32_t kind = RValue_Kind(&out);
  RValue_Free(&out);
  return kind;
}

// The runtime error of the assignment, or "".
std::string Write(CInstance* self, const char* name, double value) {
  return RaisedMessage([&] {
    const RValue v = Real(value);
    Variable_SetValueDirect(self, Variable_BuiltIn_Find(name), WHOLE_VALUE_INDEX, &v);
  });
}

// The number the builtin returns (NaN for anything else), called with self
// as the calling instance. The arguments are numbers, which own nothing.
double CallNumber(CInstance* self, const char* name, const std::vector<double>& values) {
  std::vector<RValue> args;
  for (double v : values) args.push_back(Real(v));
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(self, self, result, int32_t(args.size()), RowOf(name), pointers.data());
  const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : NAN;
  RValue_Free(&result);
  return x;
}

// The runtime error of the builtin, or "".
std::string ErrorOf(CInstance* self, const char* name, const std::vector<double>& values) {
  return RaisedMessage([&] { CallNumber(self, name, values); });
}

std::string NoBodyMessage(const char* object) {
  return std::string("Can not set the physics property for object \"") + object +
         "\", as physics have not been enabled for this object.";
}
constexpr const char* kNoWorldMessage =
    "Can not set any physics properties as physics has not been in this room.";

constexpr const char* kAllVariables[] = {
    "phy_rotation",           "phy_position_x",         "phy_position_y",
    "phy_angular_velocity",   "phy_linear_velocity_x",  "phy_linear_velocity_y",
    "phy_speed_x",            "phy_speed_y",            "phy_angular_damping",
    "phy_linear_damping",     "phy_bullet",             "phy_fixed_rotation",
    "phy_active",             "phy_mass",               "phy_inertia",
    "phy_com_x",              "phy_com_y",              "phy_speed",
    "phy_dynamic",            "phy_kinematic",          "phy_sleeping",
    "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
    "phy_collision_x",        "phy_collision_y",        "phy_col_normal_x",
    "phy_col_normal_y",
};

bool IsContactRow(const std::string& name) {
  return name.find("collision") != std::string::npos || name.find("col_normal") != std::string::npos;
}

// The rows in room units, which need the room's world.
bool IsRoomRow(const std::string& name) {
  for (const char* part : {"position", "linear_velocity", "speed", "com_"}) {
    if (name.find(part) != std::string::npos) return true;
  }
  return IsContactRow(name);
}

class RunnerPhysicsVariablesTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_frame = 0;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    g_ball_step = nullptr;
    g_collision = nullptr;
    g_elsewhere = nullptr;
    WholeRunnerTest::TearDown();
  }

  // A ball (a circle of radius 8 pixels, density 1) at (80, 20) over a
  // static floor whose top is at y 100, and a plain instance without a
  // body; ten pixels to the metre, gravity 10, 60 steps a second. Room 1
  // has no physics and one plain instance.
  std::string WriteGame() {
    datafile::PackerImage dot{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF)};
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(160, 120, kPlainElsewhere);
    header.room_order = {0, 1};
    w.Gen8(header);
    const std::vector<datafile::Label> entries = WritePage(w, {dot});
    datafile::WriteSprt(w, {BoxSprite("spr_dot", 8, entries[0])});
    datafile::Object ball = PhysicsObject("obj_ball", 0, 0, {{0, 0}, {8, 0}}, 1.0f);
    ball.events[EVENT_STEP].push_back({0, kBallStep});
    ball.events[EVENT_COLLISION].push_back({1, kBallCollision});
    const std::vector<std::pair<float, float>> box = {{-80, -10}, {80, -10}, {80, 10}, {-80, 10}};
    w.Objt({ball, PhysicsObject("obj_floor", 0, 1, box, 0.0f),
            ObjectOf("obj_plain", {{EVENT_STEP, 0, kPlainStep}})});
    datafile::RoomRecord room;
    room.name = "rm_physics";
    room.width = 160;
    room.height = 120;
    room.speed = 60;
    room.physics = true;
    room.gravity_y = 10.0f;
    room.pixels_to_metres = 0.1f;
    room.instances = {Placed(kBall, 0, 80, 20), Placed(kFloor, 1, 80, 110), Placed(kPlain, 2)};
    datafile::RoomRecord plain_room;
    plain_room.name = "rm_plain";
    plain_room.width = 160;
    plain_room.height = 120;
    plain_room.speed = 60;
    plain_room.instances = {Placed(kPlainElsewhere, 2)};
    w.Room({room, plain_room});
    return WriteGameFile("physics.win", w.Finish());
  }
};

// One assignment and the reads after it: the body's own value (metres,
// radians, flags) and the variable read back.
struct WriteCase {
  const char* name;
  double value;
  std::function<double(const b2Body*)> body;
  double body_expected;
  double read_expected;
};

// A read-only row: its value, and its assignment refused.
struct ReadCase {
  const char* name;
  double expected;
};

TEST_F(RunnerPhysicsVariablesTest, EveryVariableReadsAndWritesTheBodyInRoomUnits) {
  const float kMass = kPi * 0.8f * 0.8f;
  const std::vector<WriteCase> writes = {
      {"phy_position_x", 50, [](const b2Body* b) { return b->GetPosition().x; }, 5, 50},
      {"phy_position_y", 30, [](const b2Body* b) { return b->GetPosition().y; }, 3, 30},
      {"phy_rotation", 90, [](const b2Body* b) { return b->GetAngle(); }, 90 * kPi / 180, 90},
      {"phy_angular_velocity", 45, [](const b2Body* b) { return b->GetAngularVelocity(); },
       45 * kPi / 180, 45},
      {"phy_linear_velocity_x", 60, [](const b2Body* b) { return b->GetLinearVelocity().x; }, 6,
       60},
      {"phy_linear_velocity_y", -30, [](const b2Body* b) { return b->GetLinearVelocity().y; }, -3,
       -30},
      // Per step at 60 steps a second: 2 pixels a step is 12 metres a second.
      {"phy_speed_x", 2, [](const b2Body* b) { return b->GetLinearVelocity().x; }, 12, 2},
      {"phy_speed_y", 1, [](const b2Body* b) { return b->GetLinearVelocity().y; }, 6, 1},
      {"phy_angular_damping", 0.5, [](const b2Body* b) { return b->GetAngularDamping(); }, 0.5,
       0.5},
      {"phy_linear_damping", 0.25, [](const b2Body* b) { return b->GetLinearDamping(); }, 0.25,
       0.25},
      {"phy_bullet", 0.51, [](const b2Body* b) { return b->IsBullet() ? 1.0 : 0.0; }, 1, 1},
      {"phy_active", 0, [](const b2Body* b) { return b->IsEnabled() ? 1.0 : 0.0; }, 0, 0},
  };
  const std::vector<ReadCase> reads = {
      {"phy_mass", kMass},
      // About the origin, which is the circle's centre: m r^2 / 2.
      {"phy_inertia", kMass * 0.32f},
      {"phy_com_x", 50},
      {"phy_com_y", 30},
      {"phy_speed", std::sqrt(5.0)},
      {"phy_dynamic", 1},
      {"phy_kinematic", 0},
      {"phy_sleeping", 0},
      // Where the body was made: no step has run yet.
      {"phy_position_xprevious", 80},
      {"phy_position_yprevious", 20},
      {"phy_collision_points", 0},
  };
  bool stepped = false, collided = false, elsewhere = false;
  g_ball_step = [&](CInstance* ball, int32_t frame) {
    if (frame != 0) return false;
    stepped = true;
    const b2Body* body = ball->physics_body->body;
    for (const WriteCase& c : writes) {
      EXPECT_EQ(Write(ball, c.name, c.value), "") << c.name;
      EXPECT_NEAR(c.body(body), c.body_expected, 1e-4) << c.name;
      EXPECT_NEAR(ReadNumber(ball, c.name), c.read_expected, 1e-4) << c.name;
    }
    for (const ReadCase& c : reads) {
      EXPECT_NEAR(ReadNumber(ball, c.name), c.expected, 1e-4) << c.name;
      EXPECT_NE(Write(ball, c.name, 1).find("unable to set built in variable"), std::string::npos)
          << c.name;
    }
    // Outside a collision event no contact has points.
    EXPECT_EQ(ReadKind(ball, "phy_collision_x", 0), KIND_UNSET);
    // Flags are set above one half; fixed rotation drops the spin.
    EXPECT_EQ(Write(ball, "phy_bullet", 0.5), "");
    EXPECT_EQ(ReadNumber(ball, "phy_bullet"), 0);
    EXPECT_EQ(Write(ball, "phy_active", 1), "");
    EXPECT_EQ(Write(ball, "phy_fixed_rotation", 1), "");
    EXPECT_TRUE(body->IsFixedRotation());
    EXPECT_EQ(ReadNumber(ball, "phy_fixed_rotation"), 1);
    EXPECT_EQ(ReadNumber(ball, "phy_angular_velocity"), 0);
    // Dropped from rest onto the floor.
    EXPECT_EQ(Write(ball, "phy_speed_x", 0), "");
    EXPECT_EQ(Write(ball, "phy_linear_velocity_y", 0), "");
    // An instance without a body: undefined, contacts without points, and
    // assignments refused naming its object, also in rows in room units.
    CInstance* plain = Instance_FindByID(kPlain);
    for (const char* name : kAllVariables) {
      const uint32_t expected = name == std::string("phy_collision_points") ? KIND_NUMBER
                                : IsContactRow(name)                       ? KIND_UNSET
                                                                           : KIND_UNDEFINED;
      EXPECT_EQ(ReadKind(plain, name, 0), expected) << name;
    }
    EXPECT_EQ(ReadNumber(plain, "phy_collision_points"), 0);
    EXPECT_EQ(Write(plain, "phy_rotation", 1), NoBodyMessage("obj_plain"));
    EXPECT_EQ(Write(plain, "phy_position_x", 1), NoBodyMessage("obj_plain"));
    return false;
  };
  g_collision = [&](CInstance* ball, CInstance* floor) {
    if (collided) return;
    collided = true;
    const int32_t points = int32_t(ReadNumber(ball, "phy_collision_points"));
    EXPECT_GE(points, 1);
    EXPECT_EQ(ReadNumber(floor, "phy_collision_points"), points) << "the other reads it too";
    EXPECT_EQ(ReadNumber(Instance_FindByID(kPlain), "phy_collision_points"), 0);
    for (int32_t n = 0; n < points; ++n) {
      // Where the ball meets the floor's top, the normal along y.
      EXPECT_NEAR(ReadNumber(ball, "phy_collision_x", n), ball->x, 1.0) << n;
      EXPECT_NEAR(ReadNumber(ball, "phy_collision_y", n), 100, 1.0) << n;
      EXPECT_NEAR(ReadNumber(ball, "phy_col_normal_x", n), 0, 1e-3) << n;
      EXPECT_NEAR(std::fabs(ReadNumber(floor, "phy_col_normal_y", n)), 1, 1e-3) << n;
    }
    for (const char* name :
         {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"}) {
      EXPECT_EQ(ReadKind(ball, name, points), KIND_UNSET) << name;
      EXPECT_EQ(ReadKind(ball, name, -1), KIND_UNSET) << name;
    }
    EXPECT_NEAR(ball->x, 50, 0.5) << "the ball fell straight from where it was put";
    Command_RoomGoto(1, 0);
  };
  // A room without a world: every row in room units reads undefined and
  // refuses with the room's message, whether or not there is a body.
  g_elsewhere = [&](CInstance* plain) {
    elsewhere = true;
    for (const char* name : kAllVariables) {
      if (!IsRoomRow(name)) continue;
      EXPECT_EQ(ReadKind(plain, name, 0), KIND_UNDEFINED) << name;
    }
    EXPECT_EQ(Write(plain, "phy_position_x", 1), kNoWorldMessage);
    EXPECT_EQ(Write(plain, "phy_speed_y", 1), kNoWorldMessage);
    EXPECT_EQ(Write(plain, "phy_rotation", 1), NoBodyMessage("obj_plain"));
  };
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(collided);
  EXPECT_TRUE(elsewhere);
}

// --- Numbers that are not finite ------------------------------------------------

// What a refused call must leave alone: every body's state, the gravity,
// the joints, the particles, and the templates' numbers.
struct WorldState {
  std::vector<float> numbers;
  bool operator==(const WorldState&) const = default;
};

WorldState Snapshot(const std::vector<int32_t>& templates) {
  WorldState state;
  auto& n = state.numbers;
  CPhysicsWorld* world = PhysicsWorld_Current();
  for (b2Body* b = world->world->GetBodyList(); b != nullptr; b = b->GetNext()) {
    n.insert(n.end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                       b->GetLinearVelocity().x, b->GetLinearVelocity().y,
                       b->GetAngularVelocity(), b->GetMass(), b->GetInertia(),
                       b->GetLinearDamping(), b->GetAngularDamping(), float(b->IsAwake())});
    for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      n.insert(n.end(), {f->GetDensity(), f->GetFriction(), f->GetRestitution()});
    }
  }
  n.insert(n.end(), {world->world->GetGravity().x, world->world->GetGravity().y,
                     float(world->world->GetJointCount()), float(world->particles.Count()),
                     world->particles.radius, world->particles.density});
  for (int32_t id : templates) {
    const CPhysicsFixture* t = PhysicsFixture_Find(id);
    const b2FixtureDef& d = t->definition;
    n.insert(n.end(), {d.density, d.friction, d.restitution, t->linear_damping,
                       t->angular_damping, float(t->point_count), d.shape->m_radius});
  }
  return state;
}

struct RefusedCall {
  const char* name;  // a builtin, or a phy_* variable
  std::vector<double> args;
};

bool AllBodiesFinite() {
  for (b2Body* b = PhysicsWorld_Current()->world->GetBodyList(); b != nullptr; b = b->GetNext()) {
    if (!std::isfinite(b->GetPosition().x) || !std::isfinite(b->GetPosition().y) ||
        !std::isfinite(b->GetAngle())) {
      return false;
    }
  }
  return true;
}

TEST_F(RunnerPhysicsVariablesTest, NumbersThatAreNotFiniteAreRefusedAndTheWorldStaysAsItWas) {
  const double nan = NAN, inf = INFINITY;
  bool refused = false;
  g_ball_step = [&](CInstance* ball, int32_t frame) {
    if (frame == 120) {
      EXPECT_TRUE(AllBodiesFinite());
      EXPECT_NEAR(ball->y, 92, 2) << "the ball landed on the floor";
      return true;
    }
    if (frame != 0) return false;
    refused = true;
    const double joint = CallNumber(ball, "physics_joint_revolute_create",
                                    {kBall, kFloor, 80, 20, 0, 0, 0, 0, 0, 0, 0});
    const double other_joint = CallNumber(ball, "physics_joint_revolute_create",
                                          {kBall, kFloor, 80, 30, 0, 0, 0, 0, 0, 0, 0});
    const double box = CallNumber(ball, "physics_fixture_create", {});
    CallNumber(ball, "physics_fixture_set_box_shape", {box, 4, 4});
    const double polygon = CallNumber(ball, "physics_fixture_create", {});
    CallNumber(ball, "physics_fixture_set_polygon_shape", {polygon});
    const std::vector<int32_t> templates = {int32_t(box), int32_t(polygon)};
    const std::vector<RefusedCall> calls = {
        {"physics_apply_force", {0, 0, nan, 0}},
        {"physics_apply_impulse", {0, 0, 0, inf}},
        {"physics_apply_local_force", {nan, 0, 1, 1}},
        {"physics_apply_local_impulse", {0, -inf, 1, 1}},
        {"physics_apply_angular_impulse", {nan}},
        {"physics_apply_torque", {inf}},
        {"physics_mass_properties", {nan, 0, 0, 1}},
        {"physics_set_density", {0, nan}},
        {"physics_set_friction", {0, inf}},
        {"physics_set_restitution", {0, nan}},
        {"physics_test_overlap", {nan, 0, 0, -1}},
        {"physics_world_gravity", {0, nan}},
        {"physics_fixture_set_density", {box, nan}},
        {"physics_fixture_set_friction", {box, inf}},
        {"physics_fixture_set_restitution", {box, nan}},
        {"physics_fixture_set_linear_damping", {box, nan}},
        {"physics_fixture_set_angular_damping", {box, inf}},
        {"physics_fixture_set_circle_shape", {box, nan}},
        {"physics_fixture_set_box_shape", {box, inf, 1}},
        {"physics_fixture_set_edge_shape", {box, 0, 0, nan, 1}},
        {"physics_fixture_add_point", {polygon, nan, 0}},
        {"physics_fixture_bind_ext", {box, kPlain, nan, 0}},
        {"physics_joint_set_value", {joint, 7, nan}},
        {"physics_joint_gear_create", {kBall, kFloor, joint, other_joint, inf}},
        {"physics_joint_distance_create", {kBall, kFloor, nan, 0, 80, 110, 0}},
        {"physics_particle_create", {0, nan, 0, 0, 0, 0, 1, 0}},
        {"physics_particle_group_begin", {0, 0, 0, 0, 0, inf, 0, 0, 0, 1, 1, 0}},
        {"physics_particle_group_circle", {nan}},
        {"physics_particle_group_box", {1, inf}},
        {"physics_particle_group_add_point", {nan, 0}},
        {"physics_particle_set_radius", {inf}},
        {"physics_particle_set_density", {nan}},
        {"physics_particle_set_damping", {nan}},
        {"physics_particle_set_gravity_scale", {inf}},
        {"phy_position_x", {nan}},
        {"phy_position_y", {inf}},
        {"phy_rotation", {nan}},
        {"phy_angular_velocity", {-inf}},
        {"phy_linear_velocity_x", {nan}},
        {"phy_linear_velocity_y", {inf}},
        // Finite, but not once made metres per second.
        {"phy_speed_x", {1e38}},
        {"phy_speed_y", {nan}},
        {"phy_linear_damping", {nan}},
        {"phy_angular_damping", {inf}},
    };
    const WorldState before = Snapshot(templates);
    for (const RefusedCall& c : calls) {
      const std::string name = c.name;
      const bool variable = name.rfind("phy_", 0) == 0;
      const std::string message =
          variable ? Write(ball, c.name, c.args[0]) : ErrorOf(ball, c.name, c.args);
      EXPECT_EQ(message, name + (variable ? ": The value must be a finite number"
                                          : ": The arguments must be finite numbers"));
      EXPECT_TRUE(Snapshot(templates) == before) << name << " changed the world";
    }
    CallNumber(ball, "physics_joint_delete", {joint});
    CallNumber(ball, "physics_joint_delete", {other_joint});
    return false;
  };
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_TRUE(refused);
}

}  // namespace
