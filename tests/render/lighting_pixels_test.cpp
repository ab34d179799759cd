// Pixels of the GPU state and light builtins on the headless device: a
// directional light through the built-in lit shader and through a user
// shader's light uniforms, additive blending and the colour write mask.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/frame.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"
#include "runner/render/vertex_batch.h"
#include "tests/render/array_values.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/shader_chunk.h"

namespace {

using render_test::Call;
using render_test::Near;
using test_support::Real;

// Opaque black in the same byte order, with red lowest and alpha highest. It is the clear colour
// of every frame.
constexpr uint32_t kBlack = 0xFF000000;
// Full red light plus the ambient 0x30 in every channel, red clamped.
constexpr uint32_t kRedOverAmbient = 0xFF3030FF;

// The built-in lit shader's sum for directional lights, from the script
// side's negated directions and the enabled lights' colours.
const char kLitVertex[] =
    "#version 330\n"
    "layout(std140, binding = 0) uniform Matrices { mat4 bl_Matrices[5]; };\n"
    "layout(std140, binding = 1) uniform Lights {\n"
    "  vec4 bl_Lights_Direction[8];\n"
    "  vec4 bl_Lights_Colour[8];\n"
    "  vec4 bl_AmbientColour;\n"
    "};\n"
    "layout(location = 0) in vec3 in_Position;\n"
    "layout(location = 1) in vec4 in_Colour;\n"
    "layout(location = 2) in vec3 in_Normal;\n"
    "out vec4 v_colour;\n"
    "void main() {\n"
    "  gl_Position = bl_Matrices[4] * vec4(in_Position, 1.0);\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int i = 0; i < 8; ++i) {\n"
    "    sum += max(dot(in_Normal, bl_Lights_Direction[i].xyz), 0.0) * bl_Lights_Colour[i].rgb;\n"
    "  }\n"
    "  v_colour = vec4(min(sum * in_Colour.rgb + bl_AmbientColour.rgb, vec3(1.0)), in_Colour.a);\n"
    "}\n";

// Passes the interpolated colour on unchanged, so the back buffer shows exactly what the vertex
// stage computed.
const char kPlainPixel[] =
    "#version 330\n"
    "in vec4 v_colour;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = v_colour; }\n";

std::vector<uint8_t> LitShaderChunk() {
  datafile::ShaderBlob vertex;
  // The sizes follow the shader's std140 blocks. Matrices is five 64-byte mat4s, 320 bytes. Lights
  // is 8 directions of 16 bytes at 0, 8 colours at 128 and the ambient at 256, giving 128 + 128 +
  // 16 = 272.
  vertex.buffers = {{"Matrices", 0, 320}, {"Lights", 1, 272}};
  vertex.variables = {{"bl_Matrices", 0, 0, 320, 5, 4, 4, 5},
                      {"bl_Lights_Direction", 1, 0, 128, 3, 4, 1, 8},
                      {"bl_Lights_Colour", 1, 128, 128, 3, 4, 1, 8},
                      {"bl_AmbientColour", 1, 256, 16, 3, 4, 1, 0}};
  // The semantics are listed in the order of input locations 0, 1 and 2 in kLitVertex.
  vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"NORMAL", 0}};
  vertex.code = kLitVertex;
  datafile::ShaderBlob pixel;
  pixel.code = kPlainPixel;
  datafile::ShaderRecord record;
  record.name = "sh_lit";
  record.vertex = datafile::ShaderBlob_Bytes(vertex);
  record.pixel = datafile::ShaderBlob_Bytes(pixel);
  datafile::DataFileWriter writer;
  // The string table is written before the shader chunk, and Finish returns the whole image that
  // LoadLitShader walks.
  writer.Strg();
  datafile::WriteShdr(writer, {record});
  return writer.Finish();
}

class LightingPixelsTest : public render_test::BackEndTest {
 protected:
  // The builtins and the built-in shaders are registered after the back end is up. TearDown undoes
  // this in reverse order, freeing shaders before the function table and the back end.
  void SetUp() override {
    BackEndTest::SetUp();
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = true;
    GPUBuiltins_Register();
    Shader_RegisterBuiltins();
  }
  void TearDown() override {
    Shader_FreeAll();
    NativeShader_FreeAll();
    Code_Function_Free();
    GameHeaderFlags_Reset();
    BackEndTest::TearDown();
  }

  void LoadLitShader() {
    image_ = LitShaderChunk();
    // Chunks start after the 8-byte outer header. Each chunk is a 4-byte tag and a 4-byte length
    // followed by its body, so the body of SHDR begins at at + 8. A failed assertion here leaves
    // only this helper, and FAIL marks the test when no SHDR chunk is found.
    for (size_t at = 8; at + 8 <= image_.size();) {
      uint32_t length;
      std::memcpy(&length, &image_[at + 4], 4);
      if (std::memcmp(&image_[at], "SHDR", 4) == 0) {
        ASSERT_TRUE(Shader_LoadAll({image_.data(), image_.size()}, at + 8, length));
        return;
      }
      at += 8 + length;
    }
    FAIL() << "no SHDR chunk";
  }

  // A white stride-36 quad over (0, 0)..(16, 16) facing the viewer.
  static void LitQuad() {
    // Each vertex holds a position, the normal (0, 0, -1), the colour and uv. The light defined as
    // (0, 0, 5) reaches the shader negated as (0, 0, -1), so the dot product is 1 and the full red
    // light lands on the white quad.
    Vertex36* v = static_cast<Vertex36*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 36, 4));
    v[0] = {0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0};
    v[1] = {16, 0, 0, 0, 0, -1, 0xFFFFFFFF, 1, 0};
    v[2] = {0, 16, 0, 0, 0, -1, 0xFFFFFFFF, 0, 1};
    v[3] = {16, 16, 0, 0, 0, -1, 0xFFFFFFFF, 1, 1};
  }

  static void Quad16(float left, float top, float right, float bottom, uint32_t colour) {
    // Stride-16 vertices carry only a position and a colour, so no lighting applies to these
    // quads.
    Vertex16* v = static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 16, 4));
    v[0] = {left, top, 0, colour};
    v[1] = {right, top, 0, colour};
    v[2] = {left, bottom, 0, colour};
    v[3] = {right, bottom, 0, colour};
  }

  template <typename Draw>
  void Frame(Draw draw) {
    ASSERT_TRUE(GR_D3D_BeginFrame());
    // Every frame starts from opaque black, depth 1 and stencil 0.
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    draw();
    ASSERT_TRUE(GR_D3D_PresentFrame(true));
  }

  // One red directional light shining into the screen, ambient as given.
  static void RedLight(bool enabled, uint32_t ambient) {
    // The ambient and light 3 are defined again on every call, so the disabled row differs from
    // the enabled one only in the enable flag.
    Call("draw_light_define_ambient", {Real(ambient)});
    Call("draw_light_define_direction", {Real(3), Real(0), Real(0), Real(5), Real(0x0000FF)});
    Call("draw_light_enable", {Real(3), Real(enabled ? 1 : 0)});
    Call("draw_set_lighting", {Real(1)});
  }

  std::vector<uint8_t> image_;
};

TEST_F(LightingPixelsTest, ADirectionalLightLightsThroughTheBuiltInShader) {
  struct Row {
    bool enabled;
    uint32_t expected;
  };
  // With light 3 off, only the ambient 0x30 per channel remains, giving 0xFF303030. With it on,
  // red saturates to 0xFF.
  for (const Row& row : {Row{true, kRedOverAmbient}, Row{false, 0xFF303030}}) {
    RedLight(row.enabled, 0x303030);
    Frame([] { LitQuad(); });
    EXPECT_TRUE(Near(row.expected, BackBufferPixel(8, 8), 2))
        << row.enabled << ": " << std::hex << BackBufferPixel(8, 8);
  }
}

TEST_F(LightingPixelsTest, ADirectionalLightReachesAUserShaderAsUniforms) {
  LoadLitShader();
  struct Row {
    bool enabled;
    uint32_t expected;
  };
  for (const Row& row : {Row{true, kRedOverAmbient}, Row{false, 0xFF303030}}) {
    RedLight(row.enabled, 0x303030);
    Frame([] {
      // Shader 0 is sh_lit from the loaded SHDR chunk. The light values reach it through its
      // Lights block, declared like the built-in one.
      Call("shader_set", {Real(0)});
      LitQuad();
      Call("shader_reset");
    });
    EXPECT_TRUE(Near(row.expected, BackBufferPixel(8, 8), 2))
        << row.enabled << ": " << std::hex << BackBufferPixel(8, 8);
  }
}

TEST_F(LightingPixelsTest, AdditiveBlendingAddsOverlappingQuads) {
  Call("gpu_set_blendenable", {Real(1)});
  // Mode 1 adds the colours. Red 0x80 alone shows at x 4, green 0x80 alone at x 20, and where the
  // quads overlap from 8 to 16 both add to 0xFF008080.
  Call("gpu_set_blendmode", {Real(1)});
  Frame([] {
    Quad16(0, 0, 16, 16, 0xFF000080);
    Quad16(8, 0, 24, 16, 0xFF008000);
  });
  EXPECT_TRUE(Near(0xFF000080, BackBufferPixel(4, 8))) << std::hex << BackBufferPixel(4, 8);
  EXPECT_TRUE(Near(0xFF008080, BackBufferPixel(12, 8))) << std::hex << BackBufferPixel(12, 8);
  EXPECT_TRUE(Near(0xFF008000, BackBufferPixel(20, 8))) << std::hex << BackBufferPixel(20, 8);
}

TEST_F(LightingPixelsTest, TheColourWriteMaskKeepsGreenUnwritten) {
  // The arguments are red, green, blue and alpha. The white quad writes 0xFF to red and blue,
  // while green keeps the clear's 0x00 and alpha its 0xFF.
  Call("gpu_set_colourwriteenable", {Real(1), Real(0), Real(1), Real(0)});
  Frame([] { Quad16(0, 0, 16, 16, 0xFFFFFFFF); });
  // Red and blue written; green and alpha keep the clear's.
  EXPECT_EQ(0xFFFF00FFu, BackBufferPixel(8, 8)) << std::hex << BackBufferPixel(8, 8);
}

}  // namespace
