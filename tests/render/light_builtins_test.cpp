// The light builtins through the builtin table: the script-side copy that
// draw_light_get reads, the back end's copy as the lighting constants lay
// it out, the ambient colour, colour bytes through the script-side floats
// and the index refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/lights.h"
#include "runner/render/state_manager.h"
#include "tests/render/array_values.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::Call;
using render_test::CallItems;
using test_support::CallReal;
using test_support::RaisedMessage;
using test_support::Real;

// Colours put red in the low byte and blue in the third byte. The ambient test shows this: kBlue,
// 0xFF0000, reaches the back end as the floats {0, 0, 1, 1}.
constexpr double kRed = 0x0000FF;
constexpr double kBlue = 0xFF0000;
constexpr double kWhite = 0xFFFFFF;

class LightBuiltinsTest : public ::testing::Test {
 protected:
  // Empties the function table so that each test registers the builtins afresh. The newer-runtime
  // header flag is raised before registration runs.
  void SetUp() override {
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = true;
    GPUBuiltins_Register();
  }
  // Resets both copies of the light state, the matrix stack and the state manager, so every test
  // starts from the defaults the ambient test reads: 0xFFFFFFFF on the script side and {0, 0, 0,
  // 1} in the constants.
  void TearDown() override {
    Code_Function_Free();
    GameHeaderFlags_Reset();
    Light_Reset();
    ScriptLights_Reset();
    MatrixStack_Reset();
    g_StateManager = StateManager{};
  }

  // The floats of the lighting constants from `at` on.
  static std::vector<float> Constants(int32_t at, int32_t count) {
    // `at` is a byte offset and `count` a number of 4-byte floats, so at + 4 * count must stay
    // within SM_LIGHTING_SIZE. The tests show the layout: ambient at 0, directional slot i at 16 +
    // 32 * i and point slot i at 272 + 32 * i, with 8 floats per slot.
    uint8_t bytes[SM_LIGHTING_SIZE];
    StateManager_FillLighting(bytes);
    std::vector<float> floats(static_cast<size_t>(count));
    std::memcpy(floats.data(), bytes + at, size_t(count) * 4);
    return floats;
  }
};

TEST_F(LightBuiltinsTest, DefinedLightsReadBackAndFillTheirSlotsOnceEnabled) {
  Call("draw_light_define_direction", {Real(2), Real(0), Real(0), Real(2), Real(kRed)});
  // The items read back are the enabled flag, the kind (0 here, 1 for a point light), three
  // coordinates, a fourth value and the colour with 0xFF alpha added. So red comes back as
  // 0xFF0000FF = 4278190335, and (0, 0, 2) reads back normalised and negated as (0, 0, -1).
  EXPECT_EQ((std::vector<double>{0, 0, 0, 0, -1, 1, 4278190335.0}),
            CallItems("draw_light_get", {Real(2)}));
  // Defining does not switch a light on.
  EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}), Constants(16 + 32 * 2, 8));
  // Once enabled, directional slot 2 holds the unit direction and red (1, 0, 0, 1). Point slot 2
  // keeps the empty pattern {0, 1, 0, 1, 0, 0, 0, 0}, and the lighting block is marked dirty.
  Call("draw_light_enable", {Real(2), Real(1)});
  EXPECT_EQ(1.0, CallItems("draw_light_get", {Real(2)})[0]);
  // The back end keeps the direction unnegated.
  EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 1, 0, 0, 1}), Constants(16 + 32 * 2, 8));
  EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}), Constants(272 + 32 * 2, 8));
  EXPECT_NE(0u, g_StateManager.dirty & SM_DIRTY_LIGHTING);

  // For a point light the fourth item is the range, 100, and white reads back as 0xFFFFFFFF.
  Call("draw_light_define_point", {Real(0), Real(10), Real(20), Real(30), Real(100), Real(kWhite)});
  EXPECT_EQ((std::vector<double>{0, 1, 10, 20, 30, 100, 4294967295.0}),
            CallItems("draw_light_get", {Real(0)}));
  Call("draw_light_enable", {Real(0), Real(1)});
  // A point light fills only the point table: directional slot 0 at byte 16 stays empty.
  EXPECT_EQ((std::vector<float>{10, 20, 30, 100, 1, 1, 1, 1}), Constants(272, 8));
  EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}), Constants(16, 8));
}

TEST_F(LightBuiltinsTest, AmbientIsStoredUnchangedOnTheScriptSide) {
  EXPECT_EQ(4294967295.0, CallReal("draw_light_get_ambient"));
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), Constants(0, 4));
  // Unlike light colours, the ambient gains no alpha on the script side: 0xFF0000 reads back as
  // 16711680.
  Call("draw_light_define_ambient", {Real(kBlue)});
  EXPECT_EQ(16711680.0, CallReal("draw_light_get_ambient"));
  EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), Constants(0, 4));
}

TEST_F(LightBuiltinsTest, EveryColourByteRoundTripsThroughTheScriptSideFloats) {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    // Each grey level goes into all three channels, so byte 0x80 gives 0x808080 and must read back
    // as 0xFF808080. Any level lost in the float conversion fails here.
    const uint32_t colour = byte | (byte << 8) | (byte << 16);
    Call("draw_light_define_point", {Real(5), Real(0), Real(0), Real(0), Real(1), Real(colour)});
    ASSERT_EQ(double(colour | 0xFF000000u), CallItems("draw_light_get", {Real(5)})[6]) << byte;
  }
}

TEST_F(LightBuiltinsTest, IndicesOutsideZeroToSevenAreRefused) {
  const std::string text = "Light index out of range - must be between 0 and 7 (inclusive)";
  // Both one past the top and one below zero are checked. Define and enable share one message; get
  // has its own.
  for (double index : {8.0, -1.0}) {
    EXPECT_EQ(text, RaisedMessage([&] {
                Call("draw_light_define_direction", {Real(index), Real(0), Real(0), Real(1), Real(0)});
              }));
    EXPECT_EQ(text, RaisedMessage([&] {
                Call("draw_light_define_point",
                     {Real(index), Real(0), Real(0), Real(1), Real(1), Real(0)});
              }));
    EXPECT_EQ(text, RaisedMessage([&] { Call("draw_light_enable", {Real(index), Real(1)}); }));
    EXPECT_EQ("draw_light_get() - light index out of range",
              RaisedMessage([&] { Call("draw_light_get", {Real(index)}); }));
  }
  EXPECT_EQ("draw_light_get() - wrong number of arguments - should take light index",
            RaisedMessage([] { Call("draw_light_get", {}); }));
  // None of the refused enables switched on lights 0 to 3.
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(g_LightState.enabled,
                                                                 g_LightState.enabled + 4));
}

}  // namespace
