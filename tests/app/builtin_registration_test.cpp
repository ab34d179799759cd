// The builtin groups registered at start-up: each group's rows, in the
// order compiled code numbers them, with the counts their tables record,
// and the header flags that add or leave out rows.
#include "runner/app/builtin_registration.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_function.h"
#include "runner/sequences/tracks/builtins_sequence.h"
#include "runner/views/screen/builtins_camera.h"
#include "tests/app/graphic_rows.h"
#include "tests/app/misc_rows.h"
#include "tests/app/resource_rows.h"
#include "tests/ds/ds_rows.h"

namespace {

struct Row {
  std::string name;
  int32_t count;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.name << "/" << row.count;
}

std::vector<Row> Rows(int32_t first, int32_t end) {
  std::vector<Row> rows;
  for (int32_t i = first; i < end; ++i) {
    rows.push_back({g_BuiltinFunctions[i].name, g_BuiltinFunctions[i].argument_count});
  }
  return rows;
}

// The rows one family registers alone, for a family whose own order its
// folder's tests pin.
std::vector<Row> FamilyRows(void (*registrar)()) {
  Code_Function_Free();
  registrar();
  std::vector<Row> rows = Rows(0, g_BuiltinFunctionCount);
  Code_Function_Free();
  return rows;
}

// Where each group's rows start, from the labels written to the start-up
// trace before its registrars run.
class GroupLabels : public tagIConsole {
 public:
  void OutputV(const char* format, va_list args) override {
    char text[64];
    std::vsnprintf(text, sizeof text, format, args);
    starts.push_back({text, g_BuiltinFunctionCount});
  }
  std::vector<std::pair<std::string, int32_t>> starts;
};

class BuiltinRegistrationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Code_Function_Free();
    GameHeaderFlags_Reset();
  }

  void Register() {
    Code_Function_Free();
    labels_.starts.clear();
    tagIConsole* previous = SilentConsole;
    SilentConsole = &labels_;
    InitVSLFunctions();
    SilentConsole = previous;
  }

  // The rows registered between the group's label and the next one.
  std::vector<Row> GroupRows(const std::string& label) const {
    for (size_t i = 0; i + 1 < labels_.starts.size(); ++i) {
      if (labels_.starts[i].first == label) {
        return Rows(labels_.starts[i].second, labels_.starts[i + 1].second);
      }
    }
    ADD_FAILURE() << "no group " << label;
    return {};
  }

  GroupLabels labels_;
};

TEST_F(BuiltinRegistrationTest, GroupsAreLabelledInTheirOrder) {
  Register();
  std::vector<std::string> labels;
  for (const auto& start : labels_.starts) labels.push_back(start.first);
  const std::vector<std::string> kLabels = {
      "HighScore..", "Game..",        "Math..",     "Graphic..", "Action..",   "File..",
      "Resource..",  "Interaction..", "3D..",       "Particle..", "Misc..",    "DS..",
      "Sound..",     "Physics..",     "Gamepad..",  "Buffers..", "Networking..", "Shaders..",
      "InitPushFunctions...", "Vael..", "Fini\n"};
  EXPECT_EQ(labels, kLabels);
  EXPECT_EQ(GroupRows("HighScore..").size(), 0u);
  EXPECT_EQ(GroupRows("Action..").size(), 0u);
  for (const char* name : {"abs", "string_length", "buffer_create", "buffer_decompress",
                           "variable_global_get"}) {
    int32_t row = -1;
    EXPECT_TRUE(Code_Function_Find(name, &row)) << name;
  }
}

// The data structures' 136 rows stand together in their order, the secure
// map rows of the layer above among the map rows.
TEST_F(BuiltinRegistrationTest, TheDataStructureRowsStandInTheirOrder) {
  Register();
  std::vector<Row> expected;
  for (const test_support::DsRow& row : test_support::kDsRows) {
    expected.push_back({row.name, row.argument_count});
  }
  EXPECT_EQ(GroupRows("DS.."), expected);
}

// The graphic group: the rows up to the surfaces', the skeleton family's 42
// (38 functions, 3 of them twice for the colour spelling and
// skeleton_animation_get under a second name, with the counts their rows
// record: draw_skeleton_instance 4 though it reads 11), the skeleton and
// vector drawing flags, then the cameras'.
TEST_F(BuiltinRegistrationTest, TheGraphicRowsStandInTheirOrder) {
  const Row kSkeletonRows[] = {
      {"skeleton_animation_set", 1}, {"skeleton_animation_set_ext", 2},
      {"skeleton_animation_get", 0}, {"skeleton_animation_get_ext", 1},
      {"skeleton_animation_mix", 3}, {"skeleton_animation_clear", 1},
      {"skeleton_animation_get_duration", 1}, {"skeleton_animation_get_frames", 1},
      {"skeleton_animation_get_frame", 1}, {"skeleton_animation_set_frame", 2},
      {"skeleton_animation_get_event_frames", 2}, {"skeleton_skin_set", 2},
      {"skeleton_skin_get", 2}, {"skeleton_attachment_get", 2}, {"skeleton_attachment_set", 2},
      {"skeleton_attachment_create", 8}, {"skeleton_attachment_create_colour", 10},
      {"skeleton_attachment_create_color", 10}, {"skeleton_collision_draw_set", 1},
      {"skeleton_bone_data_get", 2}, {"skeleton_bone_data_set", 2},
      {"skeleton_bone_state_get", 2}, {"skeleton_bone_state_set", 2},
      {"skeleton_slot_colour_set", 3}, {"skeleton_slot_color_set", 3},
      {"skeleton_slot_colour_get", 1}, {"skeleton_slot_color_get", 1},
      {"skeleton_slot_alpha_get", 1}, {"skeleton_slot_data_instance", 1},
      {"skeleton_find_slot", 3}, {"skeleton_get_num_bounds", 0}, {"skeleton_get_minmax", 0},
      {"skeleton_get_bounds", 1}, {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2},
      {"skeleton_bone_list", 2}, {"skeleton_slot_list", 2}, {"skeleton_slot_data", 2},
      {"draw_skeleton", 11}, {"draw_skeleton_time", 11}, {"draw_skeleton_instance", 4},
      {"draw_skeleton_collision", 9}};
  std::vector<Row> expected;
  for (const test_support::GraphicRow& row : test_support::kGraphicRows) {
    expected.push_back({row.name, row.count});
  }
  expected.insert(expected.end(), std::begin(kSkeletonRows), std::end(kSkeletonRows));
  for (const test_support::GraphicRow& row : test_support::kGraphicFlagRows) {
    expected.push_back({row.name, row.count});
  }
  EXPECT_EQ(expected.size(), 257u);
  const std::vector<Row> cameras = FamilyRows(Camera_RegisterFunctions);
  expected.insert(expected.end(), cameras.begin(), cameras.end());

  Register();
  EXPECT_EQ(GroupRows("Graphic.."), expected);
  int32_t get = -1, get_ext = -1;
  ASSERT_TRUE(Code_Function_Find("skeleton_animation_get", &get));
  ASSERT_TRUE(Code_Function_Find("skeleton_animation_get_ext", &get_ext));
  EXPECT_EQ(g_BuiltinFunctions[get].function, g_BuiltinFunctions[get_ext].function);
}

// The resource group in both runtimes: the texture groups' rows only in the
// newer one, which also has the sequences' and curves' before the tags.
TEST_F(BuiltinRegistrationTest, TheResourceRowsStandInTheirOrderInBothRuntimes) {
  for (bool newer : {false, true}) {
    g_GameHeaderFlags.newer_runtime = newer;
    const std::vector<Row> sequences = FamilyRows(Sequence_RegisterFunctions);
    std::vector<std::string> expected;
    for (const char* row : test_support::kResourceRows) {
      if (newer && std::string(row) == "tag_get_asset_ids") {
        for (const Row& sequence : sequences) expected.push_back(sequence.name);
      }
      if (row[0] != '+') {
        expected.push_back(row);
      } else if (newer) {
        expected.push_back(row + 1);
      }
    }
    Register();
    std::vector<std::string> registered;
    for (const Row& row : GroupRows("Resource..")) registered.push_back(row.name);
    EXPECT_EQ(registered, expected) << newer;
  }
}

// The miscellaneous group gathers families of the script core, the instance
// world, the window, the views and the platform services; the external-call
// rows stand only while the Steam flag is clear.
TEST_F(BuiltinRegistrationTest, TheMiscRowsStandInTheirOrderWithAndWithoutSteam) {
  for (bool steam : {false, true}) {
    g_GameHeaderFlags.steam = steam;
    std::vector<Row> expected;
    for (const test_support::MiscRow& row : test_support::kMiscRows) {
      if (!steam || !row.without_steam_only) expected.push_back({row.name, row.argument_count});
    }
    Register();
    EXPECT_EQ(GroupRows("Misc.."), expected) << steam;
  }
}

}  // namespace
