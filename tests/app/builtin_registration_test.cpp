// The builtin groups registered at start-up reach the families of the
// layers below the world.
#include "runner/app/builtin_registration.h"

#include <gtest/gtest.h>

#include "runner/core/script/code_function.h"
#include "tests/ds/ds_rows.h"

namespace {

TEST(BuiltinRegistration, GroupsRegisterTheirFamilies) {
  Code_Function_Free();
  InitVSLFunctions();
  for (const char* name : {"abs", "string_length", "buffer_create", "buffer_decompress",
                           "variable_global_get"}) {
    int32_t row = -1;
    EXPECT_TRUE(Code_Function_Find(name, &row)) << name;
  }
  Code_Function_Free();
}

// The data structures' 136 rows stand together in their order, the secure
// map rows of the layer above among the map rows.
TEST(BuiltinRegistration, TheDataStructureRowsStandInTheirOrder) {
  Code_Function_Free();
  InitVSLFunctions();
  int32_t first = -1;
  ASSERT_TRUE(Code_Function_Find("ds_set_precision", &first));
  int32_t i = first;
  for (const test_support::DsRow& row : test_support::kDsRows) {
    ASSERT_LT(i, g_BuiltinFunctionCount);
    EXPECT_STREQ(g_BuiltinFunctions[i].name, row.name);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, row.argument_count) << row.name;
    ++i;
  }
  Code_Function_Free();
}

// The skeleton family's 42 rows stand between the surface draws and the
// skeleton blend-mode flags, colour names twice, with the counts their rows
// record (draw_skeleton_instance 4 though it reads 11).
TEST(BuiltinRegistration, TheSkeletonRowsStandInTheGraphicGroup) {
  Code_Function_Free();
  InitVSLFunctions();
  struct Row {
    const char* name;
    int32_t count;
  };
  const Row kRows[] = {
      {"draw_surface_tiled_ext", 7}, {"skeleton_animation_set", 1},
      {"skeleton_animation_set_ext", 2}, {"skeleton_animation_get", 0},
      {"skeleton_animation_get_ext", 1}, {"skeleton_animation_mix", 3},
      {"skeleton_animation_clear", 1}, {"skeleton_animation_get_duration", 1},
      {"skeleton_animation_get_frames", 1}, {"skeleton_animation_get_frame", 1},
      {"skeleton_animation_set_frame", 2}, {"skeleton_animation_get_event_frames", 2},
      {"skeleton_skin_set", 2}, {"skeleton_skin_get", 2}, {"skeleton_attachment_get", 2},
      {"skeleton_attachment_set", 2}, {"skeleton_attachment_create", 8},
      {"skeleton_attachment_create_colour", 10}, {"skeleton_attachment_create_color", 10},
      {"skeleton_collision_draw_set", 1}, {"skeleton_bone_data_get", 2},
      {"skeleton_bone_data_set", 2}, {"skeleton_bone_state_get", 2},
      {"skeleton_bone_state_set", 2}, {"skeleton_slot_colour_set", 3},
      {"skeleton_slot_color_set", 3}, {"skeleton_slot_colour_get", 1},
      {"skeleton_slot_color_get", 1}, {"skeleton_slot_alpha_get", 1},
      {"skeleton_slot_data_instance", 1}, {"skeleton_find_slot", 3},
      {"skeleton_get_num_bounds", 0}, {"skeleton_get_minmax", 0}, {"skeleton_get_bounds", 1},
      {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2}, {"skeleton_bone_list", 2},
      {"skeleton_slot_list", 2}, {"skeleton_slot_data", 2}, {"draw_skeleton", 11},
      {"draw_skeleton_time", 11}, {"draw_skeleton_instance", 4},
      {"draw_skeleton_collision", 9}, {"draw_enable_skeleton_blendmodes", 1}};
  int32_t i = -1;
  ASSERT_TRUE(Code_Function_Find("draw_surface_tiled_ext", &i));
  for (const Row& row : kRows) {
    ASSERT_LT(i, g_BuiltinFunctionCount);
    EXPECT_STREQ(g_BuiltinFunctions[i].name, row.name);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, row.count) << row.name;
    ++i;
  }
  int32_t get = -1, get_ext = -1;
  ASSERT_TRUE(Code_Function_Find("skeleton_animation_get", &get));
  ASSERT_TRUE(Code_Function_Find("skeleton_animation_get_ext", &get_ext));
  EXPECT_EQ(g_BuiltinFunctions[get].function, g_BuiltinFunctions[get_ext].function);
  // The whole group: 257 rows from display_get_width to the anti-aliasing.
  int32_t first = -1, last = -1;
  ASSERT_TRUE(Code_Function_Find("display_get_width", &first));
  ASSERT_TRUE(Code_Function_Find("draw_get_swf_aa_level", &last));
  EXPECT_EQ(last - first + 1, 257);
  Code_Function_Free();
}

}  // namespace
