// The whole runner on a writer-built game whose "SHDR" chunk holds a GLSL
// pair, a blob of another device and an empty slot: an instance's step
// reaches the shader, vertex-format and vertex-buffer builtins through the builtin table,
// and the asset and tag builtins find the shaders by name. A clear of one
// view while the script's shader is set clears with the built-in shaders.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/shader_chunk.h"

namespace {

using namespace test_support;

std::vector<double> g_compiled;  // shader_is_compiled of 0 and 1
double g_uniform = 0;            // shader_get_uniform(0, "u_colour")
std::string g_report;            // what shader_set(1) raised
double g_format = 0;             // the first vertex format's id
double g_buffer_size = 0;        // of a new vertex buffer
double g_release_vertices = 0;   // written by the release-mode writers
bool g_checked_again = false;    // the checked writer refused afterwards

double Call(const char* name, std::vector<RValue> args) {
  int32_t row = -1;
  if (!Code_Function_Find(name, &row)) return -999;
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), row, pointers.data());
  const double value = RValue_Kind(&result) == KIND_NUMBER ? result.real : 0.0;
  RValue_Free(&result);
  for (RValue& a : args) RValue_Free(&a);
  return value;
}

RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_compiled = {Call("shader_is_compiled", {test_support::Real(0)}),
                Call("shader_is_compiled", {test_support::Real(1)})};
  g_uniform = Call("shader_get_uniform", {test_support::Real(0), test_support::String("u_colour")});
  try {
    Call("shader_set", {test_support::Real(1)});
  } catch (KKVSLException& e) {
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      if (RValue* m = e.value.obj->FindMemberByName("longMessage")) {
        g_report = test_support::TextOf(*m);
      }
    }
    RValue_Free(&e.value);
  }
  Call("shader_reset", {test_support::Real(0)});
  Call("vertex_format_begin", {});
  Call("vertex_format_add_position_3d", {});
  Call("vertex_format_add_colour", {});
  g_format = Call("vertex_format_end", {});
  const double buffer = Call("vertex_create_buffer", {});
  g_buffer_size = Call("vertex_get_buffer_size", {test_support::Real(buffer)});
  // Release mode binds the writers without element lookup: two normals
  // fill the two elements (position, colour) of one vertex.
  Call("vsl_release_mode", {Real(1)});
  Call("vertex_begin", {Real(buffer), Real(g_format)});
  Call("vertex_normal", {Real(buffer), Real(1), Real(2), Real(3)});
  Call("vertex_normal", {Real(buffer), Real(1), Real(2), Real(3)});
  g_release_vertices = Call("vertex_get_number", {Real(buffer)});
  Call("vsl_release_mode", {Real(0)});
  try {
    Call("vertex_normal", {Real(buffer), Real(1), Real(2), Real(3)});
  } catch (KKVSLException& e) {
    g_checked_again = true;
    RValue_Free(&e.value);
  }
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_shade_Step_0", OnStep, nullptr}};

// The asset game: what the asset and tag builtins answer for the shaders.
double g_index = 0, g_type = 0, g_foreign_index = 0, g_tag_added = 0;
std::vector<std::string> g_tagged;

RValue& OnAssetStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_index = Call("asset_get_index", {String("sh_plain")});
  g_type = Call("asset_get_type", {String("sh_plain")});
  g_foreign_index = Call("asset_get_index", {String("sh_foreign")});
  g_tag_added = Call("asset_add_tags", {String("sh_foreign"), String("fx")});
  RValue assets = CallRow("tag_get_assets", {String("fx")});
  if (RValue_Kind(&assets) == KIND_ARRAY) {
    for (int32_t i = 0; i < assets.arr->length; ++i) {
      g_tagged.push_back(TextOf(assets.arr->items[i]));
    }
  }
  RValue_Free(&assets);
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, 1> kAssetRows = {
    CompiledCodeRow{"vsl_Object_obj_shade_Step_0", OnAssetStep, nullptr}};

// The clear game: view 0 shows the room's left half in the window's left
// half, view 1 its right half. The Draw event of view 0 clears that view
// to red with the script's shader set; the screen is read at the third
// Begin Step.
constexpr int32_t kClearWidth = 64, kClearHeight = 48;
int32_t g_draws = 0;
std::vector<uint32_t> g_cleared_screen;

RValue& OnClearDraw(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_draws++ % 2 == 0) {
    Call("shader_set", {Real(0)});
    Call("draw_clear", {Real(0x0000FF)});
    Call("shader_reset", {});
  }
  return result;
}

RValue& OnClearBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_draws == 4) {
    g_cleared_screen = ReadScreen(kClearWidth, kClearHeight);
    Command_GameEnd();
  }
  return result;
}

const std::array<CompiledCodeRow, 2> kClearRows = {
    CompiledCodeRow{"vsl_Object_obj_shade_Draw_0", OnClearDraw, nullptr},
    CompiledCodeRow{"vsl_Object_obj_shade_Step_1", OnClearBeginStep, nullptr}};

datafile::ShaderBlob Blob(const char* code, bool pixel) {
  datafile::ShaderBlob blob;
  if (pixel) {
    blob.buffers = {{"Colours", 0, 16}};
    blob.variables = {{"u_colour", 0, 0, 16, 3, 4, 1, 0}};
  } else {
    blob.inputs = {{"POSITION", 0}};
  }
  blob.code = code;
  return blob;
}

class RunnerShadersTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_compiled.clear();
    g_uniform = 0;
    g_report.clear();
    g_format = 0;
    g_buffer_size = 0;
    g_release_vertices = 0;
    g_checked_again = false;
    g_index = g_type = g_foreign_index = g_tag_added = 0;
    g_tagged.clear();
    g_draws = 0;
    g_cleared_screen.clear();
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  // The shaders, an object of those events and a room of that instance.
  std::string WriteGame(std::initializer_list<EventRow> events = {{EVENT_STEP, 0, 0}},
                        bool two_views = false) {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));
    w.Strg();
    const char* vertex =
        "#version 330\nlayout(location = 0) in vec3 p;\n"
        "void main() { gl_Position = vec4(p, 1.0); }\n";
    const char* pixel =
        "#version 330\nlayout(std140, binding = 16) uniform Colours { vec4 u_colour; };\n"
        "out vec4 c;\nvoid main() { c = u_colour; }\n";
    datafile::ShaderRecord pair;
    pair.name = "sh_plain";
    pair.vertex = datafile::ShaderBlob_Bytes(Blob(vertex, false));
    pair.pixel = datafile::ShaderBlob_Bytes(Blob(pixel, true));
    datafile::ShaderRecord foreign = pair;
    foreign.name = "sh_foreign";
    foreign.vertex = datafile::ShaderBlob_Bytes(Blob("DXBC", false));
    datafile::WriteShdr(w, {pair, std::nullopt, foreign});
    w.Objt({ObjectOf("obj_shade", events)});
    datafile::RoomRecord room = SmallRoom("rm_shade", 64, 48, {Placed(100001)});
    room.colour = 0xFF0000;  // blue
    if (two_views) {
      room.views_enabled = true;
      for (int32_t x : {0, 32}) {
        datafile::RoomViewRecord view;
        view.visible = true;
        view.xview = view.xport = x;
        view.wview = view.wport = 32;
        view.hview = view.hport = 48;
        room.views.push_back(view);
      }
    }
    w.Room({room});
    return WriteGameFile("shaders.win", w.Finish());
  }
};

TEST_F(RunnerShadersTest, TheShaderChunkReachesTheBuiltins) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ((std::vector<double>{1, 0}), g_compiled);
  EXPECT_EQ(0, g_uniform);
  EXPECT_NE(std::string::npos, g_report.find("Vertex shader not compatible with this device"))
      << g_report;
  EXPECT_EQ(double(0x1000000), g_format);
  EXPECT_EQ(32768, g_buffer_size);
  EXPECT_EQ(1, g_release_vertices);
  EXPECT_TRUE(g_checked_again);
}

TEST_F(RunnerShadersTest, AssetAndTagBuiltinsFindShaders) {
  LinkRecord_SetLinkFunction(test_support::LinkRows<kAssetRows>);
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(0, g_index);
  EXPECT_EQ(10, g_type);
  EXPECT_EQ(1, g_foreign_index);  // the empty slot takes no index
  EXPECT_EQ(1, g_tag_added);
  EXPECT_EQ(std::vector<std::string>{"sh_foreign"}, g_tagged);
}

TEST_F(RunnerShadersTest, AClearOfOneViewIgnoresTheScriptsShader) {
  LinkRecord_SetLinkFunction(test_support::LinkRows<kClearRows>);
  ASSERT_EQ(Run(WriteGame({{EVENT_DRAW, 0, 0}, {EVENT_STEP, 1, 1}}, true)), 0);
  ASSERT_EQ(g_cleared_screen.size(), size_t(kClearWidth) * kClearHeight);
  const auto at = [](int32_t x, int32_t y) { return g_cleared_screen[size_t(y) * kClearWidth + x]; };
  for (int32_t y : {0, 24, 47}) {
    EXPECT_TRUE(ColoursNear(at(0, y), 0xFF0000FFu, 1)) << std::hex << at(0, y);
    EXPECT_TRUE(ColoursNear(at(31, y), 0xFF0000FFu, 1)) << std::hex << at(31, y);
    EXPECT_TRUE(ColoursNear(at(32, y), 0xFFFF0000u, 1)) << std::hex << at(32, y);
  }
}

}  // namespace
