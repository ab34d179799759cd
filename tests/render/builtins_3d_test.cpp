// The "3D.." registrar: the older runtime gets the twelve matrix and flush
// rows only; the newer gets every row in its order, an opaque white draw
// colour first and the matrix stack's bottom level reset last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_function.h"
#include "runner/data/options.h"
#include "runner/render/builtins_3d.h"

namespace {

// These names must appear first and in this order, whichever runtime registers them.
const std::vector<std::string> kAlways = {
    "matrix_get", "matrix_set", "matrix_build_identity", "matrix_build", "matrix_build_lookat",
    "matrix_build_projection_ortho", "matrix_build_projection_perspective",
    "matrix_build_projection_perspective_fov", "matrix_multiply", "matrix_transform_vertex",
    "draw_texture_flush", "draw_flush"};

// On the newer runtime these 88 names follow kAlways in this exact order.
const std::vector<std::string> kNewer = {
    "matrix_stack_push", "matrix_stack_pop", "matrix_stack_set", "matrix_stack_clear",
    "matrix_stack_top", "matrix_stack_is_empty",
    "gpu_set_blendenable", "gpu_set_ztestenable", "gpu_set_zfunc", "gpu_set_zwriteenable",
    "gpu_set_fog", "gpu_set_cullmode", "gpu_set_blendmode", "gpu_set_blendmode_ext",
    "gpu_set_blendmode_ext_sepalpha", "gpu_set_colorwriteenable", "gpu_set_colourwriteenable",
    "gpu_set_alphatestenable", "gpu_set_alphatestref", "gpu_set_texfilter",
    "gpu_set_texfilter_ext", "gpu_set_texrepeat", "gpu_set_texrepeat_ext", "gpu_set_tex_filter",
    "gpu_set_tex_filter_ext", "gpu_set_tex_repeat", "gpu_set_tex_repeat_ext",
    "gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext", "gpu_set_tex_mip_bias",
    "gpu_set_tex_mip_bias_ext", "gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext",
    "gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext", "gpu_set_tex_max_aniso",
    "gpu_set_tex_max_aniso_ext", "gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext",
    "gpu_get_blendenable", "gpu_get_ztestenable", "gpu_get_zfunc", "gpu_get_zwriteenable",
    "gpu_get_fog", "gpu_get_cullmode", "gpu_get_blendmode", "gpu_get_blendmode_ext",
    "gpu_get_blendmode_ext_sepalpha", "gpu_get_blendmode_src", "gpu_get_blendmode_dest",
    "gpu_get_blendmode_srcalpha", "gpu_get_blendmode_destalpha", "gpu_get_colorwriteenable",
    "gpu_get_colourwriteenable", "gpu_get_alphatestenable", "gpu_get_alphatestref",
    "gpu_get_texfilter", "gpu_get_texfilter_ext", "gpu_get_texrepeat", "gpu_get_texrepeat_ext",
    "gpu_get_tex_filter", "gpu_get_tex_filter_ext", "gpu_get_tex_repeat",
    "gpu_get_tex_repeat_ext", "gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext",
    "gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext", "gpu_get_tex_min_mip",
    "gpu_get_tex_min_mip_ext", "gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext",
    "gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext", "gpu_get_tex_mip_enable",
    "gpu_get_tex_mip_enable_ext", "gpu_push_state", "gpu_pop_state", "gpu_get_state",
    "gpu_set_state", "draw_light_define_ambient", "draw_light_define_direction",
    "draw_light_define_point", "draw_light_enable", "draw_set_lighting",
    "draw_light_get_ambient", "draw_light_get", "draw_get_lighting"};

class Builtins3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptying the function table ensures that Names sees only what this test registers.
    Code_Function_Free();
    // Opaque black makes the newer runtime's switch to white visible.
    g_GameOptions.draw_colour = 0xFF000000u;
    // Something other than the identity at the bottom.
    g_MatrixStack.levels[0].m[0] = 7.0f;
  }
  void TearDown() override {
    // Clearing the flags, the matrix stack, the table and the draw colour means the next test
    // starts from defaults.
    Code_Function_Free();
    GameHeaderFlags_Reset();
    MatrixStack_Reset();
    g_GameOptions.draw_colour = 0xFF000000u;
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    // The rows are read in registration order, so the comparisons also check the order.
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) names.push_back(g_BuiltinFunctions[i].name);
    return names;
  }
};

TEST_F(Builtins3DTest, TheOlderRuntimeGetsTheTwelveRowsAlone) {
  GPUBuiltins_Register();
  EXPECT_EQ(kAlways, Names());
  // The older runtime leaves both the draw colour and the altered bottom level untouched.
  EXPECT_EQ(0xFF000000u, g_GameOptions.draw_colour);
  EXPECT_EQ(7.0f, g_MatrixStack.levels[0].m[0]);
}

TEST_F(Builtins3DTest, TheNewerRuntimeGetsEveryRowInOrder) {
  g_GameHeaderFlags.newer_runtime = true;
  GPUBuiltins_Register();
  std::vector<std::string> expected = kAlways;
  expected.insert(expected.end(), kNewer.begin(), kNewer.end());
  EXPECT_EQ(expected, Names());
  // The total is 12 + 88 = 100 rows.
  EXPECT_EQ(100u, expected.size());
  EXPECT_EQ(0xFFFFFFFFu, g_GameOptions.draw_colour);
  // 1.0 in the first element shows the bottom level was reset.
  EXPECT_EQ(1.0f, g_MatrixStack.levels[0].m[0]);
  // Counts as registered: -1 for the forms taking separate values or an array.
  const struct {
    const char* name;
    int32_t count;
  } counts[] = {{"matrix_build", 9},          {"matrix_stack_push", 0}, {"gpu_set_fog", -1},
                {"gpu_set_blendmode_ext", -1}, {"gpu_set_colorwriteenable", -1},
                {"gpu_get_texfilter_ext", 1},  {"draw_light_define_point", 6},
                {"gpu_set_state", 1}};
  for (const auto& row : counts) {
    int32_t index = -1;
    // The lookup gives the row's index in g_BuiltinFunctions.
    ASSERT_TRUE(Code_Function_Find(row.name, &index)) << row.name;
    EXPECT_EQ(row.count, g_BuiltinFunctions[index].argument_count) << row.name;
  }
}

}  // namespace
