// The particle and effect builtins through the builtin table: the rows in
// order with their counts in both modes, the colour twins, neutral results
// for bad handles, and the calls the rows make.
#include "runner/particles/builtins_particle.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_function.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;

// Wraps a double as a real RValue so argument lists can be written inline; handles from the
// builtins come back as reals and are passed back the same way.
RValue R(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

// Runs a row through CallRow for its effect only and frees the returned RValue, so calls whose
// results the test never reads leave nothing allocated.
void Call(const char* name, std::initializer_list<RValue> values) {
  RValue result = CallRow(name, values);
  RValue_Free(&result);
}

// Each test starts with the particle rows registered and ends with the builtin table freed and
// newer_runtime cleared, so the next test registers into an empty table in the older mode.
class ParticleBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Registration reads g_GameHeaderFlags.newer_runtime at this point, so SetUp registers the
    // older-mode table unless a flag was left set.
    Function_Particle_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = false;
    CollectedTest::TearDown();
  }
};

// One expected entry of the builtin table: the row's name and the argument count it is registered
// with.
struct Row {
  const char* name;
  int32_t count;
};

// The expected table in registration order; each colour/color twin is listed as two rows with
// equal counts, and the three layer rows sit between part_system_drawit and part_particles_create.
const Row kRows[] = {
    {"part_type_create", 0},
    {"part_type_destroy", 1},
    {"part_type_exists", 1},
    {"part_type_clear", 1},
    {"part_type_shape", 2},
    {"part_type_sprite", 5},
    {"part_type_size", 5},
    {"part_type_scale", 3},
    {"part_type_life", 3},
    {"part_type_step", 3},
    {"part_type_death", 3},
    {"part_type_speed", 5},
    {"part_type_direction", 5},
    {"part_type_orientation", 6},
    {"part_type_gravity", 3},
    {"part_type_color_mix", 3},
    {"part_type_colour_mix", 3},
    {"part_type_color_rgb", 7},
    {"part_type_colour_rgb", 7},
    {"part_type_color_hsv", 7},
    {"part_type_colour_hsv", 7},
    {"part_type_color1", 2},
    {"part_type_colour1", 2},
    {"part_type_color2", 3},
    {"part_type_colour2", 3},
    {"part_type_color3", 4},
    {"part_type_colour3", 4},
    {"part_type_alpha1", 2},
    {"part_type_alpha2", 3},
    {"part_type_alpha3", 4},
    {"part_type_blend", 2},
    {"part_system_create", 0},
    {"part_system_destroy", 1},
    {"part_system_exists", 1},
    {"part_system_clear", 1},
    {"part_system_draw_order", 2},
    {"part_system_depth", 2},
    {"part_system_position", 3},
    {"part_system_automatic_update", 2},
    {"part_system_automatic_draw", 2},
    {"part_system_update", 1},
    {"part_system_drawit", 1},
    {"part_system_create_layer", 2},
    {"part_system_get_layer", 1},
    {"part_system_layer", 2},
    {"part_particles_create", 5},
    {"part_particles_create_color", 6},
    {"part_particles_create_colour", 6},
    {"part_particles_clear", 1},
    {"part_particles_count", 1},
    {"part_emitter_create", 1},
    {"part_emitter_destroy", 2},
    {"part_emitter_destroy_all", 1},
    {"part_emitter_exists", 2},
    {"part_emitter_clear", 2},
    {"part_emitter_region", 8},
    {"part_emitter_burst", 4},
    {"part_emitter_stream", 4},
    {"effect_create_below", 5},
    {"effect_create_above", 5},
    {"effect_clear", 0},
};

// True for the three rows registered only when newer_runtime is set: part_system_create_layer
// matches as a prefix, the other two by exact name.
bool LayerRow(const char* name) {
  return std::string(name).find("part_system_create_layer") == 0 ||
         std::string(name) == "part_system_get_layer" || std::string(name) == "part_system_layer";
}

TEST_F(ParticleBuiltinsTest, RegistersEveryRowInOrderInBothModes) {
  for (bool layers : {false, true}) {
    // The table is freed before each pass so registration starts again at index 0; otherwise
    // SetUp's rows would sit in front and every index would be off.
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = layers;
    Function_Particle_Register();
    int32_t i = 0;
    for (const Row& row : kRows) {
      // In the older mode the layer rows are skipped without advancing i, so the rows after them
      // are expected three places earlier.
      if (!layers && LayerRow(row.name)) continue;
      ASSERT_LT(i, g_BuiltinFunctionCount);
      EXPECT_STREQ(g_BuiltinFunctions[i].name, row.name) << layers;
      EXPECT_EQ(g_BuiltinFunctions[i].argument_count, row.count) << row.name;
      ++i;
    }
    // 61 rows with layers, 58 without them; comparing i with the count as well shows no row is
    // registered past the expected ones.
    EXPECT_EQ(g_BuiltinFunctionCount, layers ? 61 : 58);
    EXPECT_EQ(i, g_BuiltinFunctionCount);
  }
}

TEST_F(ParticleBuiltinsTest, TheColourTwinsDoTheSame) {
  const int32_t a = int32_t(CallReal("part_type_create"));
  const int32_t b = int32_t(CallReal("part_type_create"));
  // The two calls differ only in spelling, so both types must end with the same colour mode and
  // second colour; b's mode is also pinned to 1 so equal but unchanged values cannot pass.
  Call("part_type_colour2", {R(a), R(0x0000FF), R(0x00FF00)});
  Call("part_type_color2", {R(b), R(0x0000FF), R(0x00FF00)});
  EXPECT_EQ(ParticleType_Get(a)->colour_mode, ParticleType_Get(b)->colour_mode);
  EXPECT_EQ(ParticleType_Get(a)->colour[1], ParticleType_Get(b)->colour[1]);
  EXPECT_EQ(ParticleType_Get(b)->colour_mode, 1);
  Particle_Init();
}

// Bad handles give neutral results without an error.
TEST_F(ParticleBuiltinsTest, BadHandlesGiveNeutralResults) {
  // Handles -1 and 50 name nothing: the existence and count queries give 0, and emitter creation
  // gives -1 rather than a new index.
  EXPECT_EQ(CallReal("part_type_exists", {R(-1)}), 0.0);
  EXPECT_EQ(CallReal("part_system_exists", {R(50)}), 0.0);
  EXPECT_EQ(CallReal("part_particles_count", {R(50)}), 0.0);
  EXPECT_EQ(CallReal("part_emitter_create", {R(50)}), -1.0);
  EXPECT_EQ(CallReal("part_emitter_exists", {R(50), R(0)}), 0.0);
  // Setters, creation, streaming and updates on handle 9 return nothing to check; the test asserts
  // only that none raises an error and that no system comes into being, as the count of 0 shows.
  Call("part_type_size", {R(9), R(1), R(2), R(3), R(4)});
  Call("part_particles_create", {R(9), R(0), R(0), R(0), R(10)});
  Call("part_emitter_stream", {R(9), R(0), R(0), R(10)});
  Call("part_system_update", {R(9)});
  Call("effect_clear", {});
  EXPECT_EQ(ParticleSystem_Count(), 0);
  // A call short of what the row reads is refused.
  EXPECT_EQ(test_support::RaisedMessage([] { Call("part_type_size", {R(0), R(1)}); }).find(
                "part_type_size() - wrong number of arguments") != std::string::npos,
            true);
}

// Creating, updating and counting through the rows: a stream on a destroyed
// emitter index stores its values without an error and streams nothing.
TEST_F(ParticleBuiltinsTest, SystemsParticlesAndEmittersThroughTheRows) {
  const double system = CallReal("part_system_create");
  const double type = CallReal("part_type_create");
  // A life of exactly 2 steps makes the counts below exact: every particle survives one update and
  // is gone after the second.
  Call("part_type_life", {R(type), R(2), R(2)});
  Call("part_particles_create", {R(system), R(5), R(6), R(type), R(3)});
  EXPECT_EQ(CallReal("part_particles_count", {R(system)}), 3.0);
  const double emitter = CallReal("part_emitter_create", {R(system)});
  EXPECT_EQ(CallReal("part_emitter_exists", {R(system), R(emitter)}), 1.0);
  Call("part_emitter_region", {R(system), R(emitter), R(0), R(10), R(0), R(10), R(0), R(0)});
  Call("part_emitter_burst", {R(system), R(emitter), R(type), R(4)});
  // 3 created directly plus 4 from the burst over the 10 by 10 region gives 7.
  EXPECT_EQ(CallReal("part_particles_count", {R(system)}), 7.0);
  Call("part_emitter_destroy", {R(system), R(emitter)});
  Call("part_emitter_stream", {R(system), R(emitter), R(type), R(5)});
  Call("part_system_update", {R(system)});
  // After one update the 7 particles are still alive and the stream on the destroyed emitter added
  // none; after the second all 7 reach their life of 2 and the count falls to 0.
  EXPECT_EQ(CallReal("part_particles_count", {R(system)}), 7.0);
  Call("part_system_update", {R(system)});
  EXPECT_EQ(CallReal("part_particles_count", {R(system)}), 0.0);
  Call("part_system_clear", {R(system)});
  Call("part_system_destroy", {R(system)});
  // The same handle reports 0 once the system is destroyed.
  EXPECT_EQ(CallReal("part_system_exists", {R(system)}), 0.0);
  Particle_Init();
}

}  // namespace
