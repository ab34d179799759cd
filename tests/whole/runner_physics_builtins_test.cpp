// The whole runner on writer-built games with a physics room: the physics
// builtins called through the started runner's builtin table from a Step
// event — joints and their value codes, the debug drawer, the particle
// layer, and the world, fixture and body rows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

using namespace test_support;

// Ids of the four placed instances: the two balls, the static floor and the plain instance that
// has no body and runs each script. Tests pass them as plain numbers wherever a builtin takes an
// instance argument.
constexpr int32_t kBall1 = 100001, kBall2 = 100002, kFloor = 100003, kPlain = 100004;

// The script of a test: runs in the plain instance's Step with the frame
// number; true ends the game.
std::function<bool(CInstance* self, int32_t frame)> g_script;
// Counts the plain instance's Step events. SetUp resets it to 0, and OnStep reads it before
// incrementing, so a script sees 0 on its first frame.
int32_t g_frame = 0;
// Set only when the script itself returns true. RunScript checks it, so a game that stopped at the
// 600-frame limit still counts as a failed test.
bool g_finished = false;

// Indexes kRows. kStep is also the code row that WriteGame attaches to the plain object's Step
// event, and kRowCount sizes the row table.
enum Row : int32_t { kStep, kRowCount };

// Has the compiled-code row signature: the other instance and the arguments are ignored, and
// result comes back untouched. Each call hands the script its frame number and moves the counter
// on.
RValue& OnStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = g_frame++;
  // A null script is skipped, which leaves only the frame limit to stop the game.
  if (g_script && g_script(self, frame)) {
    g_finished = true;
    Command_GameEnd();
  } else if (frame == 600) {
    Command_GameEnd();
  }
  return result;
}

// The only compiled row. SetUp links it through LinkRows<kRows>, so OnStep runs wherever the game
// names this row.
const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_plain_Step_0", OnStep, nullptr}};

// Lets argument lists be written as numbers; Numbers below builds whole vectors with it.
RValue Number(double x) { return Real(x); }

// A builtin called by row as compiled code calls it, self being the given
// instance; the number it returns (NaN for anything else).
double Call(CInstance* self, const char* name, std::vector<RValue> args) {
  // Stays -1 only when the lookup fails, and that case returns before the row is used.
  int32_t row = -1;
  if (!Code_Function_Find(name, &row)) {
    // ADD_FAILURE is non-fatal, so the script goes on and the caller sees NaN, which fails any
    // comparison with a number.
    ADD_FAILURE() << name << " is not registered";
    return NAN;
  }
  // The builtin takes an array of RValue pointers. They point into args, and args is not resized
  // after this loop, so the pointers stay valid through the call.
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  // Starts as undefined, so a builtin that writes no result gives NaN below rather than a stale
  // number.
  RValue_SetUndefined(&result);
  // self is passed as both self and other. The argument count comes from args, so rows that take
  // no arguments get zero with an empty vector.
  VM_CallBuiltin(self, self, result, int32_t(args.size()), row, pointers.data());
  const uint32_t kind = RValue_Kind(&result);
  // Numbers, both integer kinds and booleans convert to a real. Strings, undefined and any other
  // kind read as NaN, so a test can tell "returned nothing" from 0.
  const double x =
      kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL
          ? RValue_ToReal(&result)
          : NAN;
  RValue_Free(&result);
  // args was taken by value, so every argument the caller built is freed here. Callers therefore
  // pass fresh temporaries, such as the output of Numbers.
  for (RValue& a : args) RValue_Free(&a);
  return x;
}

double Call(const char* name, std::vector<RValue> args) {
  // Runs with the plain instance as self. Rows that act on the calling instance's own body need
  // the other overload with Ball(...) as self.
  return Call(Instance_FindByID(kPlain), name, std::move(args));
}

// The runtime error the call raises, or "".
std::string ErrorOf(CInstance* self, const char* name, std::vector<RValue> args) {
  // RaisedMessage runs the call and returns the raised text, or "" when nothing was raised. The
  // builtin's numeric result is dropped.
  return test_support::RaisedMessage([&] { Call(self, name, std::move(args)); });
}

// Looks the ball up by id on every call rather than keeping a pointer, since tests destroy balls
// between frames.
CInstance* Ball(int32_t id) { return Instance_FindByID(id); }

std::vector<RValue> Numbers(std::initializer_list<double> values) {
  std::vector<RValue> out;
  for (double v : values) out.push_back(Number(v));
  return out;
}

// Every test writes the same one-room game and drives it through a script run from the plain
// instance's Step event. Per-test state lives in the file-level globals above, which SetUp resets.
class RunnerPhysicsBuiltinsTest : public test_support::WholeRunnerTest {
 protected:
  // The globals are shared by all tests in the file, so each one is reset before the run.
  // Otherwise a previous test's frame count or script would leak in.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_frame = 0;
    g_finished = false;
    g_script = nullptr;
    // A single frame stage that performs Step event subtype 0 for all instances. This is what
    // calls OnStep once per frame.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    // Installs the linker that maps code names in the written game to kRows. It must be set before
    // Run loads the game.
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    // Dropped before the base teardown, so no lambda of this test stays reachable by later runs.
    g_script = nullptr;
    WholeRunnerTest::TearDown();
  }

  // Two balls (circles of radius 8) at (40, 20) and (80, 20), a static
  // floor whose top is at y 100, and a plain instance without a body that
  // runs the script; ten pixels to the metre, gravity 10.
  std::string WriteGame(bool physics = true) {
    // An 8 x 8 RGBA image with every byte 0xFF, a solid opaque white dot used as the only texture
    // and as sprite 0.
    datafile::PackerImage dot{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF)};
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(160, 120, kPlain));
    const std::vector<datafile::Label> entries = WritePage(w, {dot});
    datafile::SpriteRecord sprite = BoxSprite("spr_dot", 8, entries[0]);
    // The origin at (4, 4) centres the 8-pixel dot. Particle drawing later places a particle at
    // (30, 40) with its corners at (26, 36) and (34, ...).
    sprite.x_origin = 4;
    sprite.y_origin = 4;
    datafile::WriteSprt(w, {sprite});
    // In pixels, a box 160 wide and 20 high around its centre. Placed at (80, 110), it covers x 0
    // to 160 and y 100 to 120, so its top is at y 100.
    const std::vector<std::pair<float, float>> box = {{-80, -10}, {80, -10}, {80, 10}, {-80, 10}};
    // The ball's density 1 is what physics_get_density later reads on fixture 0. The floor's
    // density 0 leaves it static. The physics flag lets the same objects be written for a room
    // without physics.
    w.Objt({PhysicsObject("obj_ball", 0, 0, {{0, 0}, {8, 0}}, 1.0f, physics),
            PhysicsObject("obj_floor", 0, 1, box, 0.0f, physics),
            ObjectOf("obj_plain", {{EVENT_STEP, 0, kStep}})});
    datafile::RoomRecord room;
    room.name = "rm_physics";
    room.width = 160;
    room.height = 120;
    // The physics flag, gravity and scale are the room's world settings.
    room.physics = physics;
    room.gravity_y = 10.0f;
    // 0.1 metres per pixel is ten pixels to the metre. The ball at (40, 20) is at (4, 2) in the
    // world, and a world point (1, 2) draws at (10, 20).
    room.pixels_to_metres = 0.1f;
    // The plain instance is placed without coordinates; it only runs the script and has no body.
    room.instances = {Placed(kBall1, 0, 40, 20), Placed(kBall2, 0, 80, 20),
                      Placed(kFloor, 1, 80, 110), Placed(kPlain, 2)};
    w.Room({room});
    return WriteGameFile("physics.win", w.Finish());
  }

  // Passing false for physics writes the same room and objects with physics off, which is how the
  // test without a world gets a room that has no world.
  void RunScript(std::function<bool(CInstance*, int32_t)> script, bool physics = true) {
    g_script = std::move(script);
    // ASSERT ends this helper on a failed run, so the g_finished check only applies to games that
    // ran.
    ASSERT_EQ(Run(WriteGame(physics)), 0);
    EXPECT_TRUE(g_finished) << "the script ran to its end";
  }
};

// --- Registration ---------------------------------------------------------------

constexpr const char* kRegistered =
    "physics_world_create 1,physics_world_gravity 2,physics_world_update_speed 1,"
    "physics_world_update_iterations 1,physics_world_draw_debug 1,physics_pause_enable 1,"
    "physics_fixture_create 0,physics_fixture_set_kinematic 1,physics_fixture_set_awake 2,"
    "physics_fixture_set_density 2,physics_fixture_set_restitution 2,"
    "physics_fixture_set_friction 2,physics_fixture_set_collision_group 2,"
    "physics_fixture_set_sensor 2,physics_fixture_set_linear_damping 2,"
    "physics_fixture_set_angular_damping 2,physics_fixture_set_circle_shape 2,"
    "physics_fixture_set_box_shape 3,physics_fixture_set_edge_shape 5,"
    "physics_fixture_set_polygon_shape 1,physics_fixture_set_chain_shape 2,"
    "physics_fixture_add_point 3,physics_fixture_bind 2,physics_fixture_bind_ext 4,"
    "physics_fixture_delete 1,physics_apply_force 4,physics_apply_impulse 4,"
    "physics_apply_angular_impulse 1,physics_apply_local_force 4,physics_apply_local_impulse 4,"
    "physics_apply_torque 1,physics_mass_properties 4,physics_draw_debug 0,"
    "physics_test_overlap 4,physics_remove_fixture 2,physics_get_friction 1,"
    "physics_get_density 1,physics_get_restitution 1,physics_set_friction 2,"
    "physics_set_density 2,physics_set_restitution 2,physics_joint_distance_create 7,"
    "physics_joint_rope_create 8,physics_joint_revolute_create 11,"
    "physics_joint_prismatic_create 13,physics_joint_pulley_create 12,"
    "physics_joint_wheel_create 12,physics_joint_gear_create 5,physics_joint_weld_create 8,"
    "physics_joint_friction_create 7,physics_joint_enable_motor 2,physics_joint_get_value 2,"
    "physics_joint_set_value 3,physics_joint_delete 1,physics_particle_create 8,"
    "physics_particle_delete 1,physics_particle_delete_region_circle 3,"
    "physics_particle_delete_region_box 4,physics_particle_delete_region_poly 1,"
    "physics_particle_set_flags 2,physics_particle_set_category_flags 2,"
    "physics_particle_draw 4,physics_particle_draw_ext 9,physics_particle_count 0,"
    "physics_particle_get_data 2,physics_particle_get_data_particle 3,"
    "physics_particle_group_begin 12,physics_particle_group_circle 2,"
    "physics_particle_group_box 3,physics_particle_group_polygon 1,"
    "physics_particle_group_add_point 3,physics_particle_group_end 0,"
    "physics_particle_group_join 2,physics_particle_group_delete 1,"
    "physics_particle_group_count 1,physics_particle_group_get_data 3,"
    "physics_particle_group_get_mass 1,physics_particle_group_get_inertia 1,"
    "physics_particle_group_get_centre_x 1,physics_particle_group_get_centre_y 1,"
    "physics_particle_group_get_vel_x 1,physics_particle_group_get_vel_y 1,"
    "physics_particle_group_get_ang_vel 1,physics_particle_group_get_x 1,"
    "physics_particle_group_get_y 1,physics_particle_group_get_angle 1,"
    "physics_particle_set_group_flags 2,physics_particle_get_group_flags 1,"
    "physics_particle_get_max_count 0,physics_particle_get_radius 0,"
    "physics_particle_get_density 0,physics_particle_get_damping 0,"
    "physics_particle_get_gravity_scale 0,physics_particle_set_max_count 1,"
    "physics_particle_set_radius 1,physics_particle_set_density 1,"
    "physics_particle_set_damping 1,physics_particle_set_gravity_scale 1";

// The physics rows sit in one contiguous block of the builtin table, starting at
// physics_world_create. Each row k must hold the k-th name of kRegistered with its argument count.
TEST_F(RunnerPhysicsBuiltinsTest, TheNinetyEightRowsAreRegisteredInOrderWithTheirCounts) {
  // All checks happen in frame 0, and returning true ends the game at once.
  RunScript([](CInstance*, int32_t) {
    std::stringstream rows(kRegistered);
    std::string item;
    int32_t first = -1, k = 0;
    EXPECT_TRUE(Code_Function_Find("physics_world_create", &first));
    while (std::getline(rows, item, ',')) {
      // Each item reads "name count". The name is the text before the space and the count is the
      // text after it.
      const std::string name = item.substr(0, item.find(' '));
      const int32_t count = std::stoi(item.substr(item.find(' ') + 1));
      const char* found = nullptr;
      BuiltinRoutine function = nullptr;
      // Starts at -2, a value no row uses, so an entry that writes no count fails the comparison.
      int32_t argument_count = -2;
      Code_Function_GetEntry(first + k, &found, &function, &argument_count);
      EXPECT_STREQ(found, name.c_str()) << "row " << k;
      EXPECT_EQ(argument_count, count) << name;
      ++k;
    }
    // Guards the list's own length, so an item dropped from kRegistered is caught even though the
    // loop would otherwise pass.
    EXPECT_EQ(k, 98);
    return true;
  });
}

// --- Joints ---------------------------------------------------------------------

struct CodeCase {
  // The joint kind, as MakeJoint names it.
  const char* kind;
  // The value code passed to physics_joint_get_value.
  int32_t code;
  // Expected reading, compared within 1e-4.
  double expected;
};

// Joins ball 1 and ball 2 with fixed arguments in pixels and returns the new joint's id. An
// unknown kind returns -1 without calling anything. The distance joint's anchors are the two ball
// centres, (40, 20) and (80, 20), which is why its code 15 reads 80 - 40 = 40.
double MakeJoint(const std::string& kind) {
  const double a = kBall1, b = kBall2;
  if (kind == "distance") {
    return Call("physics_joint_distance_create", Numbers({a, b, 40, 20, 80, 20, 0}));
  }
  if (kind == "rope") {
    return Call("physics_joint_rope_create", Numbers({a, b, 40, 20, 80, 20, 50, 0}));
  }
  if (kind == "revolute") {
    // Lower and upper angle limits of -45 and 45 read back under codes 19 and 20. The 1 after them
    // reads under code 21, and the 3 and 2 after that read under codes 10 and 7.
    return Call("physics_joint_revolute_create", Numbers({a, b, 60, 20, -45, 45, 1, 3, 2, 0, 0}));
  }
  if (kind == "prismatic") {
    return Call("physics_joint_prismatic_create",
                Numbers({a, b, 60, 20, 1, 0, -10, 10, 1, 7, 1.5, 0, 0}));
  }
  if (kind == "pulley") {
    return Call("physics_joint_pulley_create", Numbers({a, b, 40, 0, 80, 0, 0, 0, 0, 0, 1, 0}));
  }
  if (kind == "wheel") {
    return Call("physics_joint_wheel_create", Numbers({a, b, 80, 20, 0, 1, 0, 9, 4, 3, 0.25, 0}));
  }
  if (kind == "weld") {
    // The weld's 90 reads back under code 8 as -1.5707964, which is -π/2. Its 4 and 0.5 read under
    // codes 18 and 17.
    return Call("physics_joint_weld_create", Numbers({a, b, 60, 20, 90, 4, 0.5, 0}));
  }
  if (kind == "friction") {
    // The friction joint's 5 and 6 read back under codes 24 and 23, in the reverse of their
    // argument order.
    return Call("physics_joint_friction_create", Numbers({a, b, 60, 20, 5, 6, 0}));
  }
  return -1;
}

TEST_F(RunnerPhysicsBuiltinsTest, ValueCodesReadEachKindsValues) {
  // Read on the frame the joints are made, before any step moves a body.
  static constexpr CodeCase kCases[] = {
      {"distance", 0, 40},   {"distance", 1, 20},     {"distance", 2, 80},  {"distance", 15, 40},
      {"distance", 16, 0},   {"distance", 17, 0},     {"distance", 8, 0},   {"rope", 22, 50},
      {"rope", 15, 0},       {"revolute", 19, -45},   {"revolute", 20, 45}, {"revolute", 21, 1},
      {"revolute", 8, 0},    {"revolute", 7, 2},      {"revolute", 10, 3},  {"prismatic", 14, 7},
      {"prismatic", 7, 1.5}, {"prismatic", 11, 0},    {"prismatic", 10, 0}, {"pulley", 15, 20},
      {"pulley", 16, 20},    {"wheel", 10, 9},        {"wheel", 7, 4},      {"wheel", 18, 3},
      {"wheel", 17, 0.25},   {"weld", 8, -1.5707964}, {"weld", 18, 4},      {"weld", 17, 0.5},
      {"friction", 23, 6},   {"friction", 24, 5},     {"friction", 22, 0},  {"revolute", 25, 0},
      {"weld", -1, 0},
  };
  RunScript([](CInstance*, int32_t) {
    for (const CodeCase& c : kCases) {
      // A fresh joint is made for each case and deleted after it, so no case sees an earlier one's
      // writes. The bodies have not stepped yet, so positions are still those of the room.
      const double id = MakeJoint(c.kind);
      // Joint ids start at 1 or above, so 0 and -1 both count as a failed creation.
      EXPECT_GE(id, 1) << c.kind;
      EXPECT_NEAR(Call("physics_joint_get_value", Numbers({id, double(c.code)})), c.expected, 1e-4)
          << c.kind << " code " << c.code;
      Call("physics_joint_delete", Numbers({id}));
    }
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, ValueCodesWriteInTheirOwnUnits) {
  RunScript([](CInstance*, int32_t) {
    const double distance = MakeJoint("distance");
    // Written in metres, read in pixels.
    Call("physics_joint_set_value", Numbers({distance, 15, 100}));
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({distance, 15})), 1000, 1e-3);
    Call("physics_joint_set_value", Numbers({distance, 18, 2.5}));
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({distance, 18})), 2.5, 1e-6);
    const double rope = MakeJoint("rope");
    // The rope's code 22 works the same way: 3 metres reads back as 30 pixels.
    Call("physics_joint_set_value", Numbers({rope, 22, 3}));
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({rope, 22})), 30, 1e-3);
    const double revolute = MakeJoint("revolute");
    // Code 19 is written and read in the same unit, so -30 comes back as -30.
    Call("physics_joint_set_value", Numbers({revolute, 19, -30}));
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({revolute, 19})), -30, 1e-4);
    Call("physics_joint_set_value", Numbers({revolute, 21, 0}));
    EXPECT_EQ(Call("physics_joint_get_value", Numbers({revolute, 21})), 0);
    // Codes 25 and -1 are not among the revolute's codes, so these writes change nothing. The
    // check on code 7 shows the value 2 from MakeJoint is still there.
    Call("physics_joint_set_value", Numbers({revolute, 25, 9}));
    Call("physics_joint_set_value", Numbers({revolute, -1, 9}));
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({revolute, 7})), 2, 1e-6);
    const double friction = MakeJoint("friction");
    // A friction joint's code 24 comes back as the same number, with no unit conversion.
    Call("physics_joint_set_value", Numbers({friction, 24, 11}));
    EXPECT_EQ(Call("physics_joint_get_value", Numbers({friction, 24})), 11);
    return true;
  });
}

struct ErrorCase {
  // The builtin row called with the plain instance as self.
  const char* builtin;
  // Plain numbers, converted with Number just before the call.
  std::vector<double> args;
  // The exact text raised; "" would mean no error.
  const char* message;
};

TEST_F(RunnerPhysicsBuiltinsTest, JointCreatorsAndValueCodesRefuseWithTheirMessages) {
  RunScript([](CInstance*, int32_t) {
    // The two balls both have bodies; kPlain has no body, and 5, 123456 and 999999 are not ids of
    // anything in the room.
    const double a = kBall1, b = kBall2;
    // A revolute with limits -45 and 45 and a friction joint with maxima 6 and 5. The refused
    // writes below must leave these values as they are.
    const double revolute = MakeJoint("revolute");
    const double friction = MakeJoint("friction");
    const std::vector<ErrorCase> cases = {
        {"physics_joint_distance_create", {5, b, 0, 0, 0, 0, 0}, "Unable to find instance: 5"},
        {"physics_joint_distance_create",
         {a, 123456, 0, 0, 0, 0, 0},
         "Unable to find instance: 123456"},
        {"physics_joint_weld_create",
         {a, kPlain, 0, 0, 0, 0, 0, 0},
         "physics_joint_weld_create: An instance does not have an associated physics "
         "representation"},
        {"physics_joint_gear_create",
         {a, kPlain, revolute, revolute, 1},
         "physics_joint_gear_create: An instance does not have an associated physics "
         "representation"},
        {"physics_joint_gear_create", {a, b, revolute, 999999, 1}, "A joint does not exist"},
        {"physics_joint_get_value", {999999, 0}, "A joint does not exist"},
        {"physics_joint_set_value", {999999, 0, 0}, "A joint does not exist"},
        {"physics_joint_enable_motor", {999999, 1}, "A joint does not exist"},
        {"physics_joint_distance_create",
         {a, a, 0, 0, 10, 0, 0},
         "physics_joint_distance_create: A joint needs the bodies of two different instances"},
        {"physics_joint_pulley_create",
         {a, b, 40, 0, 80, 0, 0, 0, 0, 0, 0, 0},
         "physics_joint_pulley_create: The ratio must be above 0"},
        {"physics_joint_prismatic_create",
         {a, b, 60, 20, 1, 0, 10, -10, 1, 0, 0, 0, 0},
         "physics_joint_prismatic_create: The lower translation must not be above the upper"},
        {"physics_joint_revolute_create",
         {a, b, 60, 20, 45, -45, 1, 0, 0, 0, 0},
         "physics_joint_revolute_create: The lower angle limit must not be above the upper"},
        {"physics_joint_set_value",
         {revolute, 19, 60},
         "physics_joint_set_value: The lower angle limit must not be above the upper"},
        {"physics_joint_set_value",
         {revolute, 20, -60},
         "physics_joint_set_value: The lower angle limit must not be above the upper"},
        {"physics_joint_set_value",
         {friction, 23, -1},
         "physics_joint_set_value: The maximum force and torque must not be negative"},
        {"physics_joint_set_value",
         {friction, 24, -1},
         "physics_joint_set_value: The maximum force and torque must not be negative"},
    };
    // Each case goes through ErrorOf, so a case that raises nothing compares "" with its message
    // and fails.
    for (const ErrorCase& c : cases) {
      std::vector<RValue> args;
      for (double v : c.args) args.push_back(Number(v));
      EXPECT_EQ(ErrorOf(Instance_FindByID(kPlain), c.builtin, std::move(args)), c.message)
          << c.builtin;
    }
    // The refused writes changed nothing.
    EXPECT_NEAR(Call("physics_joint_get_value", Numbers({revolute, 19})), -45, 1e-4);
    EXPECT_EQ(Call("physics_joint_get_value", Numbers({friction, 23})), 6);
    return true;
  });
}

// Creating a gear with a distance joint as either coupled joint does not raise; it returns -1.
// Only a revolute and a prismatic pair succeeds.
TEST_F(RunnerPhysicsBuiltinsTest, GearsNeedTwoRevoluteOrPrismaticJointsAndGoBeforeThem) {
  RunScript([](CInstance*, int32_t) {
    const double a = kBall1, b = kBall2;
    const double r1 = MakeJoint("revolute");
    const double p1 = MakeJoint("prismatic");
    const double d1 = MakeJoint("distance");
    EXPECT_EQ(Call("physics_joint_gear_create", Numbers({a, b, r1, d1, 1})), -1);
    EXPECT_EQ(Call("physics_joint_gear_create", Numbers({a, b, d1, d1, 1})), -1);
    const double gear = Call("physics_joint_gear_create", Numbers({a, b, r1, p1, 2}));
    // Joint ids grow, so the gear made after p1 gets an id above it.
    EXPECT_GT(gear, p1);
    // Deleting a coupled joint takes the gear with it.
    Call("physics_joint_delete", Numbers({r1}));
    EXPECT_EQ(ErrorOf(Instance_FindByID(kPlain), "physics_joint_get_value", Numbers({gear, 0})),
              "A joint does not exist");
    // An empty message shows the prismatic joint that was not deleted still answers.
    EXPECT_EQ(ErrorOf(Instance_FindByID(kPlain), "physics_joint_get_value", Numbers({p1, 14})), "");
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, JointsVanishWithTheirBodiesAndIdsGoOn) {
  // Static so the id made in frame 0 is still there in frame 1. The lambda cannot capture state,
  // because the script is rebuilt from it for each call.
  static double joint = -1;
  RunScript([](CInstance*, int32_t frame) {
    if (frame == 0) {
      joint = MakeJoint("distance");
      const double next = MakeJoint("weld");
      // Consecutive creations take consecutive ids.
      EXPECT_EQ(next, joint + 1);
      // instance_destroy with no arguments destroys the calling instance, here ball 2. Both joints
      // hang on it.
      Call(Ball(kBall2), "instance_destroy", {});
      return false;
    }
    EXPECT_EQ(ErrorOf(Instance_FindByID(kPlain), "physics_joint_get_value", Numbers({joint, 0})),
              "A joint does not exist");
    // The weld went too, not only the distance joint that is read above. The library world holds
    // no joints at all.
    EXPECT_EQ(PhysicsWorld_Current()->world->GetJointCount(), 0);
    return true;
  });
}

// --- Debug drawing ----------------------------------------------------------------

// Keeps the library flags each call of the world's drawing saw.
class RecordingDrawer : public CPhysicsDebugRender {
 public:
  using CPhysicsDebugRender::CPhysicsDebugRender;
  // The polygon calls forward to the base drawer so the drawing still happens. The circle,
  // segment, transform and point calls only record.
  void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
    Seen();
    CPhysicsDebugRender::DrawPolygon(v, n, c);
  }
  void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
    Seen();
    CPhysicsDebugRender::DrawSolidPolygon(v, n, c);
  }
  void DrawCircle(const b2Vec2& p, float r, const b2Color& c) override { Seen(); }
  void DrawSolidCircle(const b2Vec2& p, float r, const b2Vec2&, const b2Color& c) override {
    Seen();
  }
  void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override { Seen(); }
  void DrawTransform(const b2Transform&) override { Seen(); }
  void DrawPoint(const b2Vec2&, float, const b2Color&) override { Seen(); }
  // ORs in the drawer's flags at call time, so the result is every flag the world's drawing had on
  // while it called back.
  void Seen() {
    ++calls;
    flags |= GetFlags();
  }
  int32_t calls = 0;
  uint32_t flags = 0;
};

TEST_F(RunnerPhysicsBuiltinsTest, WorldDebugDrawingMapsTheScriptFlags) {
  struct FlagCase {
    uint32_t script;
    uint32_t library;
  };
  // Script flags map bit by bit: 1 shapes, 2 joints, 4 centres of mass, 8 bounding boxes, 64
  // pairs. 16 and 32 map to no library flag, so with only those set nothing is drawn.
  static constexpr FlagCase kCases[] = {
      {1, b2Draw::e_shapeBit},
      {2, b2Draw::e_jointBit},
      {4, b2Draw::e_centerOfMassBit},
      {8, b2Draw::e_aabbBit},
      {1 | 64, b2Draw::e_shapeBit | b2Draw::e_pairBit},
      {16 | 32, 0},
      {1 | 4, b2Draw::e_shapeBit | b2Draw::e_centerOfMassBit},
  };
  RunScript([](CInstance*, int32_t) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    // A joint gives the joint bit something to draw, so a call count of zero under flag 2 would
    // show up as a failure.
    MakeJoint("distance");
    RecordingDrawer recorder(world);
    CPhysicsDebugRender* own = world->debug_drawer;
    // The recorder has to be installed in both the runner's world and the library world, because
    // the builtin draws through the library world. Both are restored after the loop, since the
    // recorder lives on this lambda's stack.
    world->debug_drawer = &recorder;
    world->world->SetDebugDraw(&recorder);
    for (const FlagCase& c : kCases) {
      recorder.calls = 0;
      recorder.flags = 0;
      Call("physics_world_draw_debug", Numbers({double(c.script)}));
      EXPECT_EQ(recorder.flags, c.library) << c.script;
      // Draw calls happen exactly when some library flag was set.
      EXPECT_EQ(recorder.calls > 0, c.library != 0) << c.script;
      // After each call the flags read 0 again, so one call's flags do not carry into the next
      // drawing.
      EXPECT_EQ(recorder.GetFlags(), 0u);
    }
    world->debug_drawer = own;
    world->world->SetDebugDraw(own);
    return true;
  });
}

// The lines of the batch since the last flush.
std::vector<Vertex16> BatchLines() {
  // Reads the raw batch buffer as Vertex16 records, copying count of them. This is only meaningful
  // right after a flush and one line drawing.
  const auto* v = reinterpret_cast<const Vertex16*>(g_VertexBatch.vertices);
  return std::vector<Vertex16>(v, v + g_VertexBatch.count);
}

TEST_F(RunnerPhysicsBuiltinsTest, TheDrawerConvertsColoursAndDrawsCentreAxesOfFourTenthsOfAMetre) {
  RunScript([](CInstance*, int32_t) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    CPhysicsDebugRender* drawer = world->debug_drawer;
    // The library colour (0.5, 1, 0) becomes red 0.5 x 255 = 127.5, truncated to 127, in the low
    // byte, and green 255 in the next byte.
    drawer->DrawSegment(b2Vec2(0, 0), b2Vec2(1, 0), b2Color(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 127u | 255u << 8);
    GR_D3D_FlushVerts();
    // A world transform at (1, 2) metres and no rotation, which is (10, 20) in pixels. Each axis
    // line runs 0.4 metres, or 4 pixels, from there.
    b2Transform xf(b2Vec2(1.0f, 2.0f), b2Rot(0.0f));
    drawer->DrawTransform(xf);
    const std::vector<Vertex16> lines = BatchLines();
    EXPECT_EQ(g_VertexBatch.type, PRIMITIVE_LINE_LIST);
    if (lines.size() != 4) {
      ADD_FAILURE() << "two lines, found " << lines.size() << " vertices";
      return true;
    }
    // Lines land at the draw state's pixel offset.
    const float ox = g_DrawState.pixel_offset_x, oy = g_DrawState.pixel_offset_y;
    EXPECT_NEAR(lines[0].x - ox, 10, 0.01);
    EXPECT_NEAR(lines[0].y - oy, 20, 0.01);
    // The x axis ends at (10 + 4, 20), and the y axis below ends at (10, 20 + 4).
    EXPECT_NEAR(lines[1].x - ox, 14, 0.01);
    EXPECT_NEAR(lines[1].y - oy, 20, 0.01);
    // Colours are packed with red in the low byte, so red is 0x0000FF and blue is 0xFF0000.
    EXPECT_EQ(lines[0].colour & 0xFFFFFF, 0x0000FFu) << "red x axis";
    EXPECT_NEAR(lines[3].x - ox, 10, 0.01);
    EXPECT_NEAR(lines[3].y - oy, 24, 0.01);
    EXPECT_EQ(lines[2].colour & 0xFFFFFF, 0xFF0000u) << "blue y axis";
    GR_D3D_FlushVerts();
    // A polygon of two vertices is not filled.
    const b2Vec2 two[2] = {b2Vec2(0, 0), b2Vec2(1, 1)};
    drawer->DrawSolidPolygon(two, 2, b2Color(1, 1, 1));
    // Zero vertices after the flush shows the two-vertex polygon added nothing to the batch.
    EXPECT_EQ(g_VertexBatch.count, 0);
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, AnInstancesOwnDebugDrawingShowsItsFixtureAndJoints) {
  RunScript([](CInstance*, int32_t) {
    // The revolute anchor is at (60, 20), where the X is drawn.
    MakeJoint("revolute");
    GR_D3D_FlushVerts();
    Call(Ball(kBall1), "physics_draw_debug", {});
    // The circle's outline, then the revolute's X round its anchor.
    const std::vector<Vertex16> lines = BatchLines();
    EXPECT_EQ(g_VertexBatch.type, PRIMITIVE_LINE_LIST);
    const float ox = g_DrawState.pixel_offset_x, oy = g_DrawState.pixel_offset_y;
    if (lines.size() >= 4) {
      // The X's lines are the last four vertices, drawn after the circle's outline. They run 2
      // pixels each way from the anchor: (58, 18) to (62, 22), and then from y 22 back to y 18.
      const Vertex16* x = &lines[lines.size() - 4];
      EXPECT_NEAR(x[0].x - ox, 58, 0.01);
      EXPECT_NEAR(x[0].y - oy, 18, 0.01);
      EXPECT_NEAR(x[1].x - ox, 62, 0.01);
      EXPECT_NEAR(x[1].y - oy, 22, 0.01);
      EXPECT_NEAR(x[2].y - oy, 22, 0.01);
      EXPECT_NEAR(x[3].y - oy, 18, 0.01);
    } else {
      ADD_FAILURE() << "no X drawn";
    }
    GR_D3D_FlushVerts();
    // The plain instance has no body, so this draws nothing and raises nothing.
    Call("physics_draw_debug", {});
    EXPECT_EQ(g_VertexBatch.count, 0) << "nothing for an instance without a body";
    return true;
  });
}

// --- World, fixtures and bodies ---------------------------------------------------

TEST_F(RunnerPhysicsBuiltinsTest, WorldAndFixtureRowsKeepTheirEdges) {
  // Frame 0 sets and probes everything. Frames 1 to 3 check that update speed 0 holds the balls
  // still, and the game ends at frame 3.
  RunScript([](CInstance* self, int32_t frame) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (frame == 0) {
      Call("physics_world_gravity", Numbers({0, 5}));
      Call("physics_world_update_iterations", Numbers({4}));
      Call("physics_world_update_speed", Numbers({7}));
      // Calling physics_world_create on the existing world keeps the world object and changes its
      // scale to 0.2. It also resets the update speed set just above, while the iterations and
      // gravity stay.
      Call("physics_world_create", Numbers({0.2}));
      EXPECT_EQ(PhysicsWorld_Current(), world) << "the same world";
      EXPECT_FLOAT_EQ(world->scale, 0.2f);
      EXPECT_NE(world->update_speed, 7) << "back to the frame rate";
      EXPECT_GT(world->update_speed, 0);
      EXPECT_EQ(world->iterations, 4);
      EXPECT_FLOAT_EQ(world->world->GetGravity().y, 5.0f);
      // Back to 0.1, so the pixel values in the rest of the test match the room's own scale.
      Call("physics_world_create", Numbers({0.1}));
      const double fixture = Call("physics_fixture_create", {});
      // A negative friction is stored as 0.
      Call("physics_fixture_set_friction", Numbers({fixture, -1}));
      // The group is stored in a signed 16-bit field: 40000 - 65536 = -25536.
      Call("physics_fixture_set_collision_group", Numbers({fixture, 40000}));
      EXPECT_EQ(PhysicsFixture_Find(int32_t(fixture))->definition.friction, 0.0f);
      EXPECT_EQ(PhysicsFixture_Find(int32_t(fixture))->definition.filter.groupIndex, -25536);
      EXPECT_EQ(ErrorOf(self, "physics_fixture_set_density", Numbers({999999, 1})),
                "The physics fixture does not exist");
      Call("physics_fixture_delete", Numbers({fixture}));
      EXPECT_EQ(ErrorOf(self, "physics_apply_torque", Numbers({1})),
                "The instance does not have an associated physics representation");
      {
        // With errors suppressed, the row on a body-less instance returns -1 instead of raising.
        ErrorSuppressScope quiet;
        EXPECT_EQ(Call(self, "physics_get_density", Numbers({0})), -1);
      }
      // Ball 1 has no fixture 77, which reads 0. Its fixture 0 reads the object's density 1.
      EXPECT_EQ(Call(Ball(kBall1), "physics_get_density", Numbers({77})), 0);
      EXPECT_EQ(Call(Ball(kBall1), "physics_get_density", Numbers({0})), 1);
      // -1 for an instance without a body, and 0 for a ball that has no fixture 5.
      EXPECT_EQ(Call("physics_remove_fixture", Numbers({kPlain, 0})), -1);
      EXPECT_EQ(Call("physics_remove_fixture", Numbers({kBall1, 5})), 0);
      // At its own place a ball overlaps itself; far away it does not.
      EXPECT_EQ(Call(Ball(kBall1), "physics_test_overlap", Numbers({40, 20, 0, -1})), 1);
      EXPECT_EQ(Call(Ball(kBall1), "physics_test_overlap", Numbers({40, 60, 0, -1})), 0);
      EXPECT_EQ(Call(Ball(kBall1), "physics_test_overlap", Numbers({78, 20, 0, kBall2})), 1);
      // Update speed 0 means no world steps in the frames that follow. It is not the same as
      // pausing, as the paused check shows.
      Call("physics_world_update_speed", Numbers({0}));
      return false;
    }
    // No steps at update speed 0: the balls stay where they were.
    EXPECT_FLOAT_EQ(Ball(kBall1)->y, 20.0f);
    EXPECT_FALSE(world->paused);
    return frame == 3;
  });
}

// A template built row by row and bound to the plain instance gives it a
// body whose fixture carries the template's values; forces move it.
TEST_F(RunnerPhysicsBuiltinsTest, FixtureTemplatesBindWithTheirValuesAndBodiesTakeForces) {
  // Static so frame 1 can compare against the velocity reached in frame 0.
  static double vy_before = 0;
  RunScript([](CInstance* self, int32_t frame) {
    if (frame == 0) {
      const double f = Call("physics_fixture_create", {});
      Call("physics_fixture_set_circle_shape", Numbers({f, 5}));
      // 5 pixels at 0.1 metres per pixel gives a 0.5 m radius.
      EXPECT_NEAR(PhysicsFixture_Find(int32_t(f))->definition.shape->m_radius, 0.5, 1e-6);
      Call("physics_fixture_set_edge_shape", Numbers({f, 0, 0, 10, 0}));
      // Switching the shape kind repeatedly is allowed. Only the last kind set counts when the
      // template is bound.
      Call("physics_fixture_set_chain_shape", Numbers({f, 0}));
      Call("physics_fixture_set_polygon_shape", Numbers({f}));
      Call("physics_fixture_add_point", Numbers({f, -10, -10}));
      Call("physics_fixture_add_point", Numbers({f, 10, -10}));
      Call("physics_fixture_add_point", Numbers({f, 10, 10}));
      Call("physics_fixture_set_circle_shape", Numbers({f, 5}));
      // The shape is a circle again after the polygon points, so adding a point is refused with
      // this text.
      EXPECT_EQ(ErrorOf(self, "physics_fixture_add_point", Numbers({f, 0, 0})),
                "The fixture must be a polygon shape, convex, ordered clockwise and have no more "
                "than 8 points");
      Call("physics_fixture_set_box_shape", Numbers({f, 10, 5}));
      Call("physics_fixture_set_density", Numbers({f, 2}));
      Call("physics_fixture_set_restitution", Numbers({f, 0.25}));
      Call("physics_fixture_set_friction", Numbers({f, 0.75}));
      Call("physics_fixture_set_sensor", Numbers({f, 0}));
      Call("physics_fixture_set_linear_damping", Numbers({f, 0}));
      Call("physics_fixture_set_angular_damping", Numbers({f, 0}));
      Call("physics_fixture_set_awake", Numbers({f, 1}));
      const double other = Call("physics_fixture_create", {});
      Call("physics_fixture_set_kinematic", Numbers({other}));
      EXPECT_TRUE(PhysicsFixture_Find(int32_t(other))->kinematic);
      Call("physics_fixture_delete", Numbers({other}));
      // Binding the same template twice gives the plain instance a body. The two calls return 0
      // and 1, and the reads below address fixture 1.
      EXPECT_EQ(Call("physics_fixture_bind_ext", Numbers({f, kPlain, 0, 0})), 0);
      EXPECT_EQ(Call("physics_fixture_bind", Numbers({f, kPlain})), 1);
      // The template is deleted after binding; the bound fixtures keep its density 2, restitution
      // 0.25 and friction 0.75.
      Call("physics_fixture_delete", Numbers({f}));
      EXPECT_EQ(Call(self, "physics_get_density", Numbers({1})), 2);
      EXPECT_EQ(Call(self, "physics_get_restitution", Numbers({1})), 0.25);
      EXPECT_EQ(Call(self, "physics_get_friction", Numbers({1})), 0.75);
      // A negative friction is stored as 0, as with the template row.
      EXPECT_EQ(Call(self, "physics_set_friction", Numbers({1, -3})), 0);
      EXPECT_EQ(Call(self, "physics_get_friction", Numbers({1})), 0);
      Call(self, "physics_set_density", Numbers({1, 4}));
      Call(self, "physics_set_restitution", Numbers({1, 0.5}));
      EXPECT_EQ(Call(self, "physics_get_density", Numbers({1})), 4);
      EXPECT_EQ(Call(self, "physics_get_restitution", Numbers({1})), 0.5);
      // Removes fixture 1, whose values were read above. The body stays for the mass and force
      // checks.
      EXPECT_EQ(Call("physics_remove_fixture", Numbers({kPlain, 1})), 1);
      b2Body* body = self->physics_body->body;
      // Sets mass 2 with the centre at (0, 0) and inertia 1.
      Call(self, "physics_mass_properties", Numbers({2, 0, 0, 1}));
      EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
      // A centre at (10, 0) pixels is 1 metre out, so the inertia must exceed 2 x 1 x 1 = 2, and 1
      // is refused.
      EXPECT_EQ(ErrorOf(self, "physics_mass_properties", Numbers({2, 10, 0, 1})),
                "physics_mass_properties: The inertia must exceed the mass times the square of the "
                "centre's distance");
      // An impulse of (0, -4) on mass 2 gives a y velocity of -2. The local impulse (2, 0) gives
      // an x velocity of 1, and the angular impulse 1 on inertia 1 gives an angular velocity of 1.
      Call(self, "physics_apply_impulse", Numbers({0, 0, 0, -4}));
      Call(self, "physics_apply_local_impulse", Numbers({0, 0, 2, 0}));
      EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -2.0f);
      EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.0f);
      Call(self, "physics_apply_angular_impulse", Numbers({1}));
      EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 1.0f);
      Call(self, "physics_apply_force", Numbers({0, 0, 0, 20}));
      Call(self, "physics_apply_local_force", Numbers({0, 0, 0, 20}));
      Call(self, "physics_apply_torque", Numbers({3}));
      vy_before = body->GetLinearVelocity().y;
      // Pausing is toggled on and then off, so the world steps in the next frame and the forces
      // take effect.
      Call("physics_pause_enable", Numbers({1}));
      EXPECT_TRUE(PhysicsWorld_Current()->paused);
      Call("physics_pause_enable", Numbers({0}));
      return false;
    }
    // Gravity alone adds a third of a metre per second in the frame; the
    // forces (cleared after the first sub-step) add to it, and the torque
    // turns the body.
    EXPECT_GT(self->physics_body->body->GetLinearVelocity().y, vy_before + 0.4);
    EXPECT_GT(self->physics_body->body->GetAngularVelocity(), 1.0f);
    return true;
  });
}

// The particle rows not reached elsewhere: flags by index and category,
// polygons of points, group data, flags and values, and the settings.
TEST_F(RunnerPhysicsBuiltinsTest, ParticleFlagsGroupValuesAndSettingsRoundTrip) {
  RunScript([](CInstance*, int32_t) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    // Particle settings are set first and read back. The radius is given in pixels and stored in
    // metres: 3 x 0.1 = 0.3.
    Call("physics_particle_set_max_count", Numbers({500}));
    Call("physics_particle_set_radius", Numbers({3}));
    Call("physics_particle_set_density", Numbers({2}));
    Call("physics_particle_set_damping", Numbers({0.5}));
    Call("physics_particle_set_gravity_scale", Numbers({0.25}));
    EXPECT_EQ(Call("physics_particle_get_max_count", {}), 500);
    EXPECT_NEAR(Call("physics_particle_get_radius", {}), 3, 1e-5);
    EXPECT_NEAR(world->particles.radius, 0.3, 1e-6);
    EXPECT_EQ(Call("physics_particle_get_density", {}), 2);
    EXPECT_EQ(Call("physics_particle_get_damping", {}), 0.5);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale", {}), 0.25);
    // The arguments are particle flags 0, group flags 4, position (60, 40), angle 90, velocity
    // (10, -20), angular velocity 45, colour 0x0000FF, alpha 0.5, strength 1 and category 5. The
    // readings below follow from these values, with the angle coming back as -90.
    Call("physics_particle_group_begin",
         Numbers({0, 4, 60, 40, 90, 10, -20, 45, 0x0000FF, 0.5, 1, 5}));
    Call("physics_particle_group_polygon", {});
    // The eight numbers are taken in pairs as x and y: (-10, -10), (10, -10), (10, 10) and (-10,
    // 10), a 20-pixel square. The static x holds the first number of each pair until the second
    // arrives.
    for (double v : {-10.0, -10.0, 10.0, -10.0, 10.0, 10.0, -10.0, 10.0}) {
      static double x = 0;
      static bool odd = false;
      if (!odd) {
        x = v;
      } else {
        Call("physics_particle_group_add_point", Numbers({x, v}));
      }
      odd = !odd;
    }
    const double slot = Call("physics_particle_group_end", {});
    EXPECT_EQ(slot, 0);
    const double n = Call("physics_particle_group_count", Numbers({slot}));
    EXPECT_GT(n, 4);
    EXPECT_NEAR(Call("physics_particle_group_get_x", Numbers({slot})), 60, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_y", Numbers({slot})), 40, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_angle", Numbers({slot})), -90, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", Numbers({slot})), 60, 1);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", Numbers({slot})), 40, 1);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_x", Numbers({slot})), 10, 1.5);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", Numbers({slot})), -20, 1.5);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", Numbers({slot})), 45, 0.5);
    EXPECT_GT(Call("physics_particle_group_get_mass", Numbers({slot})), 0);
    EXPECT_GT(Call("physics_particle_group_get_inertia", Numbers({slot})), 0);
    EXPECT_EQ(Call("physics_particle_get_group_flags", Numbers({slot})), 4);
    Call("physics_particle_set_group_flags", Numbers({slot, 5}));
    EXPECT_EQ(Call("physics_particle_get_group_flags", Numbers({slot})), 5);
    // A slot that holds no group reads flags 0, without raising.
    EXPECT_EQ(Call("physics_particle_get_group_flags", Numbers({7})), 0);
    // A single particle with flags 0 at (10, 10), colour 0, alpha 1 and category 6, so category
    // 5's flags below do not touch it.
    const double lone = Call("physics_particle_create", Numbers({0, 10, 10, 0, 0, 0, 1, 6}));
    // Gives flags 32 to every particle of category 5, which is the whole group.
    Call("physics_particle_set_category_flags", Numbers({5, 32}));
    Call("physics_particle_set_flags", Numbers({lone, 64}));
    // lone + 1 is past the last particle, and the call raises nothing.
    Call("physics_particle_set_flags", Numbers({lone + 1, 64}));
    const double buffer = Call("buffer_create", Numbers({1024, 0, 1}));
    // With flags 1, 8 and 16, each particle writes three four-byte values in order: its flags, its
    // colour, then its category.
    Call("physics_particle_group_get_data", Numbers({slot, buffer, 1 | 8 | 16}));
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 0, 5})), 32);
    // Colour 0x0000FF with alpha 0.5 is stored with its three channel bytes reversed and alpha 127
    // on top, giving 0x7FFF0000.
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 4, 5})), double(0x7FFF0000u));
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 8, 6})), 5);
    Call("physics_particle_get_data_particle", Numbers({lone, buffer, 1}));
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 0, 5})), 64);
    Call("buffer_delete", Numbers({buffer}));
    // A polygon of two points makes no group.
    Call("physics_particle_group_polygon", {});
    Call("physics_particle_group_add_point", Numbers({0, 0}));
    Call("physics_particle_group_add_point", Numbers({10, 0}));
    // -1 shows no group was made, so the total is the group's n particles plus the single one.
    EXPECT_EQ(Call("physics_particle_group_end", {}), -1);
    EXPECT_EQ(Call("physics_particle_count", {}), n + 1);
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, ARoomWithoutAWorldReportsEachRowsOwnText) {
  // The room is written with physics off, so each row meets the missing world. Some rows raise the
  // bare message, others put a fixed prefix before it, and the prefix does not always spell the
  // row's own name.
  RunScript(
      [](CInstance* self, int32_t) {
        const std::string no_world =
            "The current room does not have a physics world representation";
        EXPECT_EQ(ErrorOf(self, "physics_joint_distance_create",
                          Numbers({kBall1, kBall2, 0, 0, 0, 0, 0})),
                  no_world);
        EXPECT_EQ(ErrorOf(self, "physics_joint_delete", Numbers({1})), no_world);
        EXPECT_EQ(ErrorOf(self, "physics_world_gravity", Numbers({0, 1})), no_world);
        EXPECT_EQ(ErrorOf(self, "physics_pause_enable", Numbers({1})),
                  "physics_pause_enable() " + no_world);
        EXPECT_EQ(ErrorOf(self, "physics_particle_count", {}),
                  "physics_particle_count() " + no_world);
        EXPECT_EQ(ErrorOf(self, "physics_particle_draw", Numbers({0, 0, 0, 0})),
                  "physics_particles_draw() " + no_world);
        EXPECT_EQ(ErrorOf(self, "physics_particle_get_radius", {}),
                  "physics_particle_radius() " + no_world);
        // No fixture was ever created, so this row fails on fixture 0 before any world check
        // shows.
        EXPECT_EQ(ErrorOf(self, "physics_fixture_bind", Numbers({0, kBall1})),
                  "The physics fixture does not exist");
        {
          ErrorSuppressScope quiet;
          EXPECT_EQ(Call(self, "physics_particle_count", {}), -1);
        }
        return true;
      },
      false);
}

// --- Particles ----------------------------------------------------------------------

void BeginGroup(double flags = 0, double category = 0) {
  Call("physics_particle_group_begin",
       Numbers({flags, 0, 80, 40, 0, 0, 0, 0, 0xFF8040, 1, 1, category}));
}

TEST_F(RunnerPhysicsBuiltinsTest, GroupSlotsGrowOneThreeSixAndAreReused) {
  RunScript([](CInstance*, int32_t) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    // A particle radius of 2 pixels, or 0.2 metres.
    Call("physics_particle_set_radius", Numbers({2}));
    BeginGroup();
    // A zero half-width comes out as half the particle radius, 0.1 m, while 5 pixels gives 0.5 m.
    Call("physics_particle_group_box", Numbers({0, 5}));
    const auto* box = static_cast<const b2PolygonShape*>(world->group_shape);
    EXPECT_NEAR(box->m_vertices[2].x, 0.1, 1e-6);
    EXPECT_NEAR(box->m_vertices[2].y, 0.5, 1e-6);
    // A negative radius is taken by size: 20 pixels is 2 metres.
    Call("physics_particle_group_circle", Numbers({-20}));
    EXPECT_NEAR(world->group_shape->m_radius, 2.0, 1e-6);
    std::vector<int32_t> grown;
    for (int32_t k = 0; k < 4; ++k) {
      // Every group_end builds a new group from the same description. The slots are handed out 0,
      // 1, 2 and 3 while the slot table grows to 1, 3, 3 and then 6.
      EXPECT_EQ(Call("physics_particle_group_end", {}), k);
      grown.push_back(world->group_slot_count);
    }
    EXPECT_EQ(grown, (std::vector<int32_t>{1, 3, 3, 6}));
    // Identical groups from one description.
    const double n = Call("physics_particle_group_count", Numbers({0}));
    EXPECT_GT(n, 10);
    EXPECT_EQ(Call("physics_particle_group_count", Numbers({1})), n);
    EXPECT_EQ(Call("physics_particle_count", {}), 4 * n);
    Call("physics_particle_group_delete", Numbers({1}));
    EXPECT_EQ(Call("physics_particle_group_count", Numbers({1})), 0);
    // The slot freed by the delete is reused before any new slot.
    EXPECT_EQ(Call("physics_particle_group_end", {}), 1);
    for (int32_t k = 0; k < 6; ++k) Call("physics_particle_group_end", {});
    // Six more groups fill slots 4 to 9. The table grows from 6 to 10, each growth one larger than
    // the last: +2, +3, +4.
    EXPECT_EQ(world->group_slot_count, 10);
    // Joining a slot with itself changes nothing.
    Call("physics_particle_group_join", Numbers({2, 2}));
    EXPECT_EQ(Call("physics_particle_group_count", Numbers({2})), n);
    // Joining moves slot 3's particles into slot 2, which doubles its count to 2n and leaves slot
    // 3 empty.
    Call("physics_particle_group_join", Numbers({2, 3}));
    EXPECT_EQ(Call("physics_particle_group_count", Numbers({2})), 2 * n);
    EXPECT_EQ(Call("physics_particle_group_count", Numbers({3})), 0);
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, AGroupTheLayerDestroysLeavesItsSlot) {
  RunScript([](CInstance*, int32_t frame) {
    if (frame == 0) {
      BeginGroup();
      Call("physics_particle_group_circle", Numbers({10}));
      EXPECT_EQ(Call("physics_particle_group_end", {}), 0);
      // A circle of 50 pixels round the group's centre covers all of its 10-pixel circle. The
      // check waits a frame so the world has stepped after the deletion.
      Call("physics_particle_delete_region_circle", Numbers({80, 40, 50}));
      return false;
    }
    EXPECT_EQ(Call("physics_particle_count", {}), 0);
    // Once its particles are gone the group leaves slot 0 empty, and its mass reads 0.
    EXPECT_EQ(PhysicsWorld_Current()->GroupAt(0), nullptr);
    EXPECT_EQ(Call("physics_particle_group_get_mass", Numbers({0})), 0);
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, ParticleDataGoesToTheBufferAfterItsPosition) {
  RunScript([](CInstance*, int32_t) {
    // Particle 0 has flags 0 at (30, 40), colour 0x112233, alpha 1 and category 7. Particle 1 has
    // flags 4 at (50, 60), alpha 0.5 and category 8.
    const double p0 = Call("physics_particle_create", Numbers({0, 30, 40, 0, 0, 0x112233, 1, 7}));
    Call("physics_particle_create", Numbers({4, 50, 60, 0, 0, 0, 0.5, 8}));
    // Out of range: ignored.
    Call("physics_particle_delete", Numbers({2}));
    Call("physics_particle_delete", Numbers({-1}));
    const double buffer = Call("buffer_create", Numbers({64, 0, 1}));
    // Data is written at the buffer's current position, here 4, and the position is left there, as
    // buffer_tell shows.
    Call("buffer_seek", Numbers({buffer, 0, 4}));
    EXPECT_EQ(Call("physics_particle_get_data", Numbers({buffer, 2 | 8})), -1);
    EXPECT_EQ(Call("buffer_tell", Numbers({buffer})), 4);
    EXPECT_NEAR(Call("buffer_peek", Numbers({buffer, 4, 8})), 30, 1e-4);
    EXPECT_NEAR(Call("buffer_peek", Numbers({buffer, 8, 8})), 40, 1e-4);
    // With flags 2 and 8 each particle takes 12 bytes: x, y, then colour. Particle 0's colour
    // 0x112233 at alpha 1 is stored as 0xFF332211, and particle 1's x of 50 starts at 4 + 12 = 16.
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 12, 5})), double(0xFF332211u));
    EXPECT_NEAR(Call("buffer_peek", Numbers({buffer, 16, 8})), 50, 1e-4);
    // The particle at the count writes nothing; the one before it its flags.
    Call("buffer_seek", Numbers({buffer, 0, 40}));
    Call("physics_particle_get_data_particle", Numbers({2, buffer, 1 | 16}));
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 40, 5})), 0);
    Call("physics_particle_get_data_particle", Numbers({1, buffer, 1 | 16}));
    // With flags 1 and 16, particle 1 writes its flags 4 at 40 and its category 8 at 44.
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 40, 5})), 4);
    EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 44, 6})), 8);
    EXPECT_EQ(ErrorOf(Instance_FindByID(kPlain), "physics_particle_get_data", Numbers({999, 1})),
              "Illegal Buffer Index");
    EXPECT_EQ(p0, 0);
    Call("buffer_delete", Numbers({buffer}));
    return true;
  });
}

// Alphas far outside 0 to 1: a particle's alpha byte is the low byte of
// alpha x 255 as the processor converts it (0 where that has no result);
// the extended drawing keeps it within a byte first.
TEST_F(RunnerPhysicsBuiltinsTest, AlphasOutOfRangeGiveDefinedBytes) {
  RunScript([](CInstance*, int32_t) {
    // Each case gives the alpha passed in, the byte expected in the stored colour, and the byte
    // expected in the drawn vertex colour.
    const struct {
      double alpha;
      uint32_t stored, drawn;
    } cases[] = {{0.5, 127, 127}, {2.0, 254, 255}, {NAN, 0, 0},
                 {1e30, 0, 255},  {-1e30, 0, 0},   {-0.5, 0x81, 0}};
    const double buffer = Call("buffer_create", Numbers({64, 0, 1}));
    int32_t index = 0;
    for (const auto& c : cases) {
      // One particle is added per case, and index follows it, so the newest particle is always at
      // index - 1 = the value read below.
      Call("physics_particle_create", Numbers({0, 30, 40, 0, 0, 0x112233, c.alpha, 1}));
      Call("buffer_seek", Numbers({buffer, 0, 0}));
      Call("physics_particle_get_data_particle", Numbers({double(index++), buffer, 8}));
      EXPECT_EQ(Call("buffer_peek", Numbers({buffer, 0, 5})),
                double(c.stored << 24 | 0x332211u))
          << c.alpha;
      GR_D3D_FlushVerts();
      // Draws every particle made so far, 6 vertices each, all with the given colour 0x00FF00 and
      // the case's alpha. That is why v[0] shows the drawn byte.
      Call("physics_particle_draw_ext", Numbers({0, 1, 0, 0, 1, 1, 0, 0x00FF00, c.alpha}));
      const auto* v = reinterpret_cast<const Vertex24*>(g_VertexBatch.vertices);
      EXPECT_EQ(g_VertexBatch.count, 6 * index) << c.alpha;
      if (g_VertexBatch.count > 0) {
        EXPECT_EQ(v[0].colour, c.drawn << 24 | 0x00FF00u) << c.alpha;
      }
      GR_D3D_FlushVerts();
    }
    Call("buffer_delete", Numbers({buffer}));
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, RegionPolygonsTakeWholePointsUpToEight) {
  RunScript([](CInstance*, int32_t frame) {
    if (frame == 0) {
      // No gravity, so the two particles at (20, 20) and (140, 20) stay put between frames.
      Call("physics_world_gravity", Numbers({0, 0}));
      Call("physics_particle_create", Numbers({4, 20, 20, 0, 0, 0, 1, 0}));
      Call("physics_particle_create", Numbers({4, 140, 20, 0, 0, 0, 1, 0}));
      // Five numbers: two points, no polygon, nothing deleted.
      const double five = Call("ds_list_create", {});
      for (double v : {10.0, 10.0, 30.0, 30.0, 10.0}) Call("ds_list_add", Numbers({five, v}));
      Call("physics_particle_delete_region_poly", Numbers({five}));
      // Twenty numbers: the octagon round the first particle; the ninth and
      // tenth points, which would reach the second, are left out.
      const double twenty = Call("ds_list_create", {});
      // Eight points on a ring around (20, 20), 5 pixels out on the axes, enclosing the first
      // particle only.
      const double ring[16] = {25, 20, 23, 23, 20, 25, 17, 23, 15, 20, 17, 17, 20, 15, 23, 17};
      for (double v : ring) Call("ds_list_add", Numbers({twenty, v}));
      // The ninth and tenth points are (150, 10) and (150, 30). As part of the polygon they would
      // widen it past the second particle at x 140.
      for (double v : {150.0, 10.0, 150.0, 30.0}) Call("ds_list_add", Numbers({twenty, v}));
      Call("physics_particle_delete_region_poly", Numbers({twenty}));
      EXPECT_EQ(
          ErrorOf(Instance_FindByID(kPlain), "physics_particle_delete_region_poly", Numbers({999})),
          "Data structure with index does not exist.");
      return false;
    }
    // The deletion is seen a frame later. The one particle left is the one at x 140.
    EXPECT_EQ(Call("physics_particle_count", {}), 1);
    const double buffer = Call("buffer_create", Numbers({16, 0, 1}));
    Call("physics_particle_get_data", Numbers({buffer, 2}));
    EXPECT_NEAR(Call("buffer_peek", Numbers({buffer, 0, 8})), 140, 1e-3);
    Call("buffer_delete", Numbers({buffer}));
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, DrawingSelectsByFlagsAndCategoryAndChunksByTheBatchLimit) {
  RunScript([](CInstance*, int32_t) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    // The first particle has flags 0 and category 1 at (30, 40). The second has flags 4 and
    // category 2 at (50, 40).
    Call("physics_particle_create", Numbers({0, 30, 40, 0, 0, 0, 1, 1}));
    Call("physics_particle_create", Numbers({4, 50, 40, 0, 0, 0, 1, 2}));
    struct DrawCase {
      double mask, category;
      int32_t vertices;
    };
    // Six vertices are one particle's quad. With category 0, mask 0 draws one particle, 4 draws
    // both and 8 draws one. Category 2 with mask 4 keeps only the second particle, and category 3
    // matches neither.
    const DrawCase cases[] = {{0, 0, 6}, {4, 0, 12}, {8, 0, 6}, {4, 2, 6}, {4, 3, 0}};
    for (const DrawCase& c : cases) {
      GR_D3D_FlushVerts();
      Call("physics_particle_draw", Numbers({c.mask, c.category, 0, 0}));
      EXPECT_EQ(g_VertexBatch.count, c.vertices) << c.mask << " " << c.category;
    }
    GR_D3D_FlushVerts();
    Call("physics_particle_draw", Numbers({0, 1, 0, 0}));
    // Corners at the particle less the origin: (30 - 4, 40 - 4).
    const auto* v = reinterpret_cast<const Vertex24*>(g_VertexBatch.vertices);
    if (g_VertexBatch.count == 6) {
      EXPECT_FLOAT_EQ(v[0].x, 26);
      EXPECT_FLOAT_EQ(v[0].y, 36);
      // The dot is 8 pixels wide, so the far corner is at 30 + 4 = 34.
      EXPECT_FLOAT_EQ(v[2].x, 34);
      EXPECT_EQ(v[0].colour >> 24, 255u);
    }
    // Enough particles to pass the batch limit draw in two requests.
    const int32_t limit = GR_D3D_GetMaxBatchVerts();
    // Enough category-1 particles that their six vertices each come to more than one batch can
    // hold.
    const int32_t n = limit / 6 + 10;
    for (int32_t i = 2; i < n; ++i) {
      Call("physics_particle_create", Numbers({0, double(i % 100), 40, 0, 0, 0, 1, 1}));
    }
    GR_D3D_FlushVerts();
    const int64_t before = g_VertexBatch.requests;
    // Draws directly on the world so the request count covers this one drawing alone.
    world->DrawParticles(0, 1, Sprite_Get(0), 0);
    EXPECT_EQ(g_VertexBatch.requests - before, 2);
    GR_D3D_FlushVerts();
    // The extended form: one colour, unrotated below a thousandth of a radian.
    Call("physics_particle_draw_ext", Numbers({0, 1, 0, 0, 1, 1, 0.0005, 0x00FF00, 0.5}));
    const auto* w = reinterpret_cast<const Vertex24*>(g_VertexBatch.vertices);
    EXPECT_FLOAT_EQ(w[0].x, 26);
    EXPECT_EQ(w[0].colour, 127u << 24 | 0x00FF00u);
    GR_D3D_FlushVerts();
    return true;
  });
}

TEST_F(RunnerPhysicsBuiltinsTest, ParticlesFallAndRestOnTheFloorWithTheirCountKept) {
  static double count = 0;
  RunScript([](CInstance*, int32_t frame) {
    if (frame == 0) {
      // The balls would fall through the floor (no collision events pair
      // them) and carry particles with them.
      Call(Ball(kBall1), "instance_destroy", {});
      Call(Ball(kBall2), "instance_destroy", {});
      Call("physics_particle_set_radius", Numbers({2}));
      // A box of 20 by 10 pixels at (80, 40) with particles of radius 2 gives more than 50
      // particles. Only the floor is left for them to land on.
      BeginGroup();
      Call("physics_particle_group_box", Numbers({20, 10}));
      Call("physics_particle_group_end", {});
      count = Call("physics_particle_count", {});
      EXPECT_GT(count, 50);
      return false;
    }
    // Frames 1 to 239 only let the world step; the checks run once, at frame 240.
    if (frame < 240) return false;
    // No particle was lost on the way down.
    EXPECT_EQ(Call("physics_particle_count", {}), count);
    // A liquid spreads: a few may flow off the floor's ends, none through it.
    CPhysicsWorld* world = PhysicsWorld_Current();
    int32_t inside = 0, resting = 0;
    for (int32_t i = 0; i < world->particles.Count(); ++i) {
      // Positions and velocities are kept in metres. Dividing by the scale of 0.1 turns them into
      // pixels, and pixels per second.
      const b2Vec2 p = (1.0f / world->scale) * world->particles.positions[size_t(i)];
      const float speed = world->particles.velocities[size_t(i)].Length() / world->scale;
      // Inside the floor's rectangle, x 0 to 160 and y 100 to 120, allowing half a pixel at its
      // top.
      if (p.x > 0 && p.x < 160 && p.y > 100.5f && p.y < 120) ++inside;
      // At most 15 pixels above the floor's top, and moving slower than 10 pixels per second.
      if (p.y > 85 && p.y <= 100.5f && speed < 10) ++resting;
    }
    EXPECT_EQ(inside, 0);
    EXPECT_GT(resting, 0.8 * count) << "most came to rest on the floor";
    // The group's centre ends below y 80, which is 40 pixels under where it was made.
    EXPECT_GT(Call("physics_particle_group_get_centre_y", Numbers({0})), 80);
    return true;
  });
}

}  // namespace
