// Script shaders on the headless device: blobs bounded by their chunk, the
// uniform packing, uniform and sampler lookups, input layouts per format,
// the shader chunk's table and the shader builtins, and a user shader's
// pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/script/code_function.h"
#include "runner/render/frame.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_format.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/shader_chunk.h"

namespace {

using datafile::ShaderBlob;
using render_test::BackEndTest;
using render_test::Near;
using test_support::CallRow;
using test_support::Real;

// Vertex stage of the pair: it multiplies the position by the fifth of the five matrices in the
// std140 block bound at 0, and passes colour and texture coordinates on. Location 2 is never read.
const char kVertexCode[] =
    "#version 330\n"
    "layout(std140, binding = 0) uniform Matrices { mat4 bl_Matrices[5]; };\n"
    "layout(location = 0) in vec3 in_Position;\n"
    "layout(location = 1) in vec4 in_Colour;\n"
    "layout(location = 3) in vec2 in_TextureCoord;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  gl_Position = bl_Matrices[4] * vec4(in_Position, 1.0);\n"
    "  v_colour = in_Colour;\n"
    "  v_uv = in_TextureCoord;\n"
    "}\n";

// The colour uniform times the texture at stage 1.
const char kPixelCode[] =
    "#version 330\n"
    "layout(std140, binding = 16) uniform Colours { vec4 u_colour; };\n"
    "layout(binding = 1) uniform sampler2D sampler__stage1;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = u_colour * texture(sampler__stage1, v_uv); }\n";

// Reflection of kVertexCode: one 320-byte buffer, enough for five 64-byte matrices, and the three
// input semantics in the order of the shader's locations.
ShaderBlob VertexBlob() {
  ShaderBlob blob;
  blob.buffers = {{"Matrices", 0, 320}};
  blob.variables = {{"bl_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  blob.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  blob.code = kVertexCode;
  return blob;
}

// Reflection of kPixelCode: a 16-byte buffer holding one vec4, and the sampler named as in the
// code at slot 1. A lookup of u_colour later finds the variable despite its leading underscore.
ShaderBlob PixelBlob() {
  ShaderBlob blob;
  blob.buffers = {{"Colours", 0, 16}};
  blob.variables = {{"_u_colour", 0, 0, 16, 3, 4, 1, 0}};
  blob.samplers = {{"sampler__stage1", 1}};
  blob.code = kPixelCode;
  return blob;
}

// Serialises through the data-file tool, so tests parse exactly what the writer emits.
std::vector<uint8_t> Bytes(const ShaderBlob& blob) { return datafile::ShaderBlob_Bytes(blob); }

// Reads or writes a native-order 32-bit word at a byte offset. memcpy keeps unaligned offsets
// legal. Neither checks bounds, so the offset and the four bytes after it must lie inside the
// vector.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, &bytes[at], 4);
  return v;
}
void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

// The long text of the runtime error an operation raises.
template <typename F>
std::string RaisedReport(F&& operation) {
  // Runs the operation and returns the longMessage member of the thrown object. It returns an
  // empty string when nothing is thrown or the value has no such member. Other exception types
  // pass through.
  try {
    operation();
  } catch (KKVSLException& e) {
    std::string text;
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      if (RValue* m = e.value.obj->FindMemberByName("longMessage")) {
        text = test_support::TextOf(*m);
      }
    }
    // The thrown value is freed once its text is copied out, whether or not a message was found.
    RValue_Free(&e.value);
    return text;
  }
  return "";
}

// Also registers the shader builtins on a freed function table. It frees shaders, native shaders
// and vertex formats before the back end is reset, so each test starts with an empty shader table.
class ShaderTest : public BackEndTest {
 protected:
  void SetUp() override {
    BackEndTest::SetUp();
    Code_Function_Free();
    Shader_RegisterBuiltins();
  }
  void TearDown() override {
    Shader_FreeAll();
    NativeShader_FreeAll();
    VertexFormat_FreeAll();
    Code_Function_Free();
    BackEndTest::TearDown();
  }

  // Loads the records as a data file's "SHDR" chunk.
  void Load(const std::vector<std::optional<datafile::ShaderRecord>>& records) {
    datafile::DataFileWriter writer;
    writer.Strg();
    datafile::WriteShdr(writer, records);
    image_ = writer.Finish();
    // The chunk follows the string chunk: find it by its tag.
    for (size_t at = 8; at + 8 <= image_.size();) {
      // Each chunk is a four-byte tag and a four-byte length followed by its body. Scanning starts
      // at 8 to step over the file's own header. Shader_LoadAll receives the body's offset and
      // length.
      const uint32_t length = Get32(image_, at + 4);
      if (std::memcmp(&image_[at], "SHDR", 4) == 0) {
        ASSERT_TRUE(Shader_LoadAll({image_.data(), image_.size()}, at + 8, length));
        return;
      }
      at += 8 + length;
    }
    // Reached only when the writer emitted no SHDR chunk.
    FAIL() << "no SHDR chunk";
  }

  // The GLSL pair as record 0.
  void LoadPair(int32_t type = 2) {
    datafile::ShaderRecord pair;
    pair.name = "sh_tint";
    // Type 2 unless a test asks otherwise; type 1 changes how matrices are stored.
    pair.type = type;
    pair.vertex = Bytes(VertexBlob());
    pair.pixel = Bytes(PixelBlob());
    Load({pair});
  }

  // Follows the shader's native index to its device-side object, whose constant buffers tests read
  // back.
  NativeShader* Native(int32_t index) { return NativeShader_Get(Shader_Get(index)->native); }

  std::vector<uint8_t> image_;
};

// Parsing keeps what lies inside the blob and drops the rest.
TEST_F(ShaderTest, ReflectionKeepsOnlyWhatFitsTheBlob) {
  // Each case corrupts a copy of the serialised pixel blob. It states how many buffers, variables
  // and samplers survive parsing and whether code remains.
  const std::vector<uint8_t> whole = Bytes(PixelBlob());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t buffers, variables, samplers;
    bool code;
  };
  std::vector<uint8_t> no_lists = whole;
  // Zeroing these four words leaves no lists but keeps the code, as the case expects.
  for (size_t at : {28, 32, 36, 44}) Set32(no_lists, at, 0);
  std::vector<uint8_t> past = whole;
  Set32(past, 32, 0x7FFFFFF0);  // the variable list past the end
  Set32(past, 48, uint32_t(whole.size()) - 4);  // code running past the end
  std::vector<uint8_t> huge_count = whole;
  Set32(huge_count, 12, 0x7FFFFFFF);  // the sampler list runs off the end
  std::vector<uint8_t> bad_name = whole;
  // The word at 28 is read as an offset, and the word it points at is set 100 bytes past the end.
  // Only the buffer list is lost; variables and samplers survive.
  Set32(bad_name, Get32(whole, 28), uint32_t(whole.size()) + 100);
  const Case cases[] = {
      {"whole", whole, 1, 1, 1, true},
      {"missing lists", no_lists, 0, 0, 0, true},
      {"offsets past the blob", past, 1, 0, 1, false},
      {"count past the blob", huge_count, 1, 1, 1, true},
      {"name outside the blob", bad_name, 0, 1, 1, true},
      {"shorter than a header", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), 0, 0, 0,
       false},
  };
  // The parse result is ignored; only what the reflection holds is checked.
  for (const Case& c : cases) {
    ShaderReflection r;
    ShaderReflection_Parse(c.bytes.data(), c.bytes.size(), &r);
    EXPECT_EQ(c.buffers, r.buffers.size()) << c.what;
    EXPECT_EQ(c.variables, r.variables.size()) << c.what;
    EXPECT_EQ(c.samplers, r.samplers.size()) << c.what;
    EXPECT_EQ(c.code, !r.bytecode.empty()) << c.what;
  }
}

// A float3[4] (60 bytes) takes one 16-byte register per element.
TEST_F(ShaderTest, ArrayUniformsArePackedInRegisters) {
  // u_float3s takes 60 bytes at offset 0 of buffer 1. u_float4s holds two float4 elements in 32
  // bytes at offset 64, right behind it.
  ShaderBlob vertex = VertexBlob();
  vertex.buffers.push_back({"Extra", 1, 128});
  vertex.variables.push_back({"u_float3s", 1, 0, 60, 3, 3, 1, 4});
  vertex.variables.push_back({"u_float4s", 1, 64, 32, 3, 4, 1, 2});
  datafile::ShaderRecord record;
  record.name = "sh_arrays";
  record.vertex = Bytes(vertex);
  record.pixel = Bytes(PixelBlob());
  Load({record});
  Shader_SetCurrent(0);
  NativeShader* native = Native(0);
  const int32_t float3s = NativeShader_FindUniform(Shader_Get(0), "u_float3s");
  const int32_t float4s = NativeShader_FindUniform(Shader_Get(0), "u_float4s");
  ASSERT_GE(float3s, 0);
  ASSERT_GE(float4s, 0);
  // Sixteen distinct values 1 to 16, so every float's destination shows in the buffer.
  float in[16];
  for (int32_t i = 0; i < 16; ++i) in[i] = float(i + 1);
  struct Case {
    int32_t floats;
    std::vector<float> expected;  // the first 16 floats of the buffer
    const char* message;
  };
  // 12 floats fill the four elements exactly, so element 1 (4, 5, 6) lands in floats 4 to 6 and
  // float 7 stays 0. 13 writes the same 12 with no message. 2 and 16 are refused with a console
  // line and leave the buffer zero, yet the call still returns true.
  const Case cases[] = {
      {12, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, ""},
      {13, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, ""},
      {2, std::vector<float>(16, 0.0f), "Trying to set too little data for shader uniform"},
      {16, std::vector<float>(16, 0.0f), "Trying to set too much data for shader uniform"},
  };
  for (const Case& c : cases) {
    ShaderConstantBuffer& buffer = native->buffers[1];
    // Cleared before each case so a refused call shows as all zeros.
    std::fill(buffer.data.begin(), buffer.data.end(), 0);
    test_support::RecordingConsole out(OutputConsole);
    EXPECT_TRUE(NativeShader_SetUniformFArray(float3s, c.floats, in));
    std::vector<float> got(16);
    std::memcpy(got.data(), buffer.data.data(), 64);
    EXPECT_EQ(c.expected, got) << c.floats;
    // An empty message is always found, so this check only binds the refusing cases.
    EXPECT_NE(std::string::npos, out.text.find(c.message)) << c.floats;
    // No line may name the neighbouring float4 array, whose data starts at byte 64.
    EXPECT_EQ(std::string::npos, out.text.find("u_float4s"));
  }
  // A float4 array is copied straight, clipped to its size.
  EXPECT_TRUE(NativeShader_SetUniformFArray(float4s, 12, in));
  // Ten floats from byte 64: the eight of the two float4 elements, then two past the variable that
  // must stay as cleared.
  std::vector<float> got(10);
  std::memcpy(got.data(), native->buffers[1].data.data() + 64, 40);
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}), got);
}

// Matrices of kind 5 are transposed for shaders of type 1 only.
TEST_F(ShaderTest, TypeOneShadersTakeMatricesTransposed) {
  // m holds 0 to 15 so a transpose is visible: under type 1, got[1] must equal m[4] = 4; under
  // type 2 it equals m[1] = 1.
  float m[16];
  for (int32_t i = 0; i < 16; ++i) m[i] = float(i);
  for (int32_t type : {1, 2}) {
    LoadPair(type);
    Shader_SetCurrent(0);
    // The vertex blob's matrices are its first variable, so their handle is 0.
    const int32_t handle = Shader_Get(0)->uniforms[SHADER_UNIFORM_MATRICES];
    ASSERT_EQ(0, handle);
    ASSERT_TRUE(NativeShader_SetUniformMatrix(handle, 1, m));
    float got[16];
    std::memcpy(got, Native(0)->buffers[0].data.data(), 64);
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(type == 1 ? m[c * 4 + r] : m[r * 4 + c], got[r * 4 + c]) << type;
      }
    }
    // Unapplied and freed so the next type loads as record 0 into an empty table again.
    Shader_SetCurrent(-1);
    Shader_FreeAll();
  }
}

// Handles number the surviving variables of the vertex blob, then those of the pixel blob.
// bl_Matrices is 0 and u_colour is 1, although u_colour is third in the pixel list.
TEST_F(ShaderTest, LookupsTakePrefixesAndDroppedVariablesShiftHandles) {
  ShaderBlob pixel = PixelBlob();
  // A variable past its buffer and one of a buffer the blob lacks get no
  // handle; the next one takes the place.
  pixel.variables.insert(pixel.variables.begin(), {"u_past", 0, 8, 16, 3, 4, 1, 0});
  // Inserted ahead of u_past, so both dropped variables precede u_colour. Buffer index 3 exists in
  // neither blob, and u_past at offset 8 with 16 bytes ends past its 16-byte buffer.
  pixel.variables.insert(pixel.variables.begin(), {"u_nobuffer", 3, 0, 4, 3, 1, 1, 0});
  datafile::ShaderRecord record;
  record.name = "sh_lookups";
  record.vertex = Bytes(VertexBlob());
  record.pixel = Bytes(pixel);
  Load({record});
  const Shader* shader = Shader_Get(0);
  // u_colour is found although its variable is stored as _u_colour.
  EXPECT_EQ(0, NativeShader_FindUniform(shader, "bl_Matrices"));
  EXPECT_EQ(1, NativeShader_FindUniform(shader, "u_colour"));
  EXPECT_EQ(-1, NativeShader_FindUniform(shader, "u_past"));
  EXPECT_EQ(-1, NativeShader_FindUniform(shader, "u_nobuffer"));
  EXPECT_EQ(1, NativeShader_FindSampler(shader, "stage1"));  // the slot, not the position
  // No bl_BaseTexture sampler, so the shader has no base texture slot either.
  EXPECT_EQ(-1, NativeShader_FindSampler(shader, "bl_BaseTexture"));
  EXPECT_EQ(-1, shader->base_texture_slot);
  // A null shader gives -1 rather than failing.
  EXPECT_EQ(-1, NativeShader_FindUniform(nullptr, "u_colour"));
}

// Layouts are looked up per vertex format and cached on the native shader. A format the shader
// cannot accept is cached too.
TEST_F(ShaderTest, InputLayoutsFollowTheFormatAndAreMadeOnce) {
  auto log = std::make_shared<render_test::CallLogEntries>();
  // The back end is restarted so its device goes through a CallLog that records CreateInputLayout.
  render_test::ResetBackEnd();
  render_test::Wrapper() = [log](IGpuDevice* inner) {
    return new render_test::CallLog(inner, log);
  };
  Start(0);
  LoadPair();
  NativeShader* native = Native(0);
  // An unknown semantic falls back to texture coordinates, and names match regardless of case.
  EXPECT_EQ(VERTEX_USAGE_TEXCOORD, NativeShader_UsageOfSemantic("SV_Whatever"));
  EXPECT_EQ(VERTEX_USAGE_COLOR, NativeShader_UsageOfSemantic("color"));
  // A custom format: position 3d, colour, texcoord.
  auto* format = new VertexFormat();
  VertexFormat_AddElement(format, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION, 1);
  VertexFormat_AddElement(format, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR, 2);
  VertexFormat_AddElement(format, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
  // The registered format gets an id of its own, tried below beside 16, 24 and 36.
  const int32_t custom = VertexFormat_Register(format);
  // The repeated 24 and custom must come from the cache with no device call.
  for (int32_t id : {16, 24, 36, custom, 24, custom}) {
    log->calls.clear();
    GpuInputLayout* layout = NativeShader_GetInputLayout(native, id);
    // Stride 16 lacks the texture coordinates the shader reads.
    EXPECT_EQ(id != 16, layout != nullptr) << id;
    // A layout was made just now only if the newest cache entry belongs to this id and device
    // calls were logged; a cache hit logs nothing.
    const bool first = native->layouts.back()->format == id && log->calls.size() > 0;
    EXPECT_EQ(first, render_test::IndexOf(log->calls, "CreateInputLayout") >= 0) << id;
  }
  // Four entries for four distinct ids, so the refused stride-16 format holds an entry as well.
  EXPECT_EQ(4u, native->layouts.size());
  log->calls.clear();
  EXPECT_NE(nullptr, NativeShader_GetInputLayout(native, 24));
  EXPECT_TRUE(log->calls.empty());
  EXPECT_EQ(nullptr, NativeShader_GetInputLayout(native, 40));  // no such layout
}

// Record 1 holds a blob of another device, record 2 is empty (offset 0,
// no index), record 3 carries only a compiler message.
TEST_F(ShaderTest, TheChunkGivesTheTableAndTheBuiltinsReadIt) {
  datafile::ShaderRecord pair;
  pair.name = "sh_tint";
  pair.vertex = Bytes(VertexBlob());
  pair.pixel = Bytes(PixelBlob());
  // A copy of the good pair whose vertex code is not GLSL. The extended flag carries its one
  // attribute name.
  datafile::ShaderRecord foreign = pair;
  foreign.name = "sh_foreign";
  ShaderBlob other = VertexBlob();
  other.code = std::string("DXBC\x01\x02", 6);
  foreign.vertex = Bytes(other);
  foreign.extended = true;
  foreign.attributes = {"in_Position"};
  datafile::ShaderRecord message;
  message.name = "sh_message";
  const std::string text = "line 3: %s%s%n syntax error";
  message.vertex = std::vector<uint8_t>(text.begin(), text.end());  // no terminator
  // The nullopt record takes no entry, so three shaders load and sh_message takes index 2.
  Load({pair, foreign, std::nullopt, message});
  ASSERT_EQ(3, g_ShaderState.count);
  EXPECT_EQ(1, Shader_Find("sh_foreign"));
  EXPECT_EQ(2, Shader_Find("sh_message"));
  // An out-of-range index names a placeholder instead of failing.
  EXPECT_STREQ("<undefined>", Shader_GetName(-1));
  EXPECT_EQ(1, Shader_Get(1)->attribute_count);
  EXPECT_STREQ("in_Position", Shader_Get(1)->attributes[0]);
  struct Row {
    const char* builtin;
    std::vector<double> args;
    double result;
  };
  // Only the pair compiles. Shaders are reported as supported, none is current yet, and an invalid
  // texture gives texel width 1.
  const Row rows[] = {
      {"shader_is_compiled", {0}, 1},        {"shader_is_compiled", {1}, 0},
      {"shader_is_compiled", {2}, 0},        {"shaders_are_supported", {}, 1},
      {"shader_current", {}, -1},            {"texture_get_texel_width", {-1}, 1},
  };
  for (const Row& row : rows) {
    RValue result =
        row.args.empty() ? CallRow(row.builtin) : CallRow(row.builtin, {Real(row.args[0])});
    EXPECT_EQ(row.result, result.real) << row.builtin << " " << (row.args.empty() ? 0 : row.args[0]);
  }
  // The foreign shader keeps the device's refusal as its error text.
  EXPECT_EQ("Vertex shader not compatible with this device", std::string(Shader_Get(1)->error));
  // The message record's bytes are kept whole as the error even without a terminator.
  EXPECT_EQ(text, std::string(Shader_Get(2)->error));
  RValue name = CallRow("shader_get_name", {Real(1)});
  EXPECT_EQ("sh_foreign", test_support::TextOf(name));
  RValue_Free(&name);
  // Three shaders are loaded, so 3 is one past the end.
  EXPECT_EQ("Illegal shader index 3",
            test_support::RaisedMessage([] { CallRow("shader_get_name", {Real(3)}); }));
  EXPECT_EQ("Illegal shader handle",
            test_support::RaisedMessage([] { CallRow("shader_get_uniform", {Real(-1), Real(0)}); }));
  // The builtin returns the same handle 1 the lookup gave.
  RValue uniform = CallRow("shader_get_uniform", {Real(0), test_support::String("u_colour")});
  EXPECT_EQ(1.0, uniform.real);
  // Applying the foreign shader raises the vertex-shader report; the text
  // stored in place of a pair is raised as it is, never as a format.
  EXPECT_EQ("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_foreign\n\n\n"
            "Vertex shader not compatible with this device\n",
            RaisedReport([] { CallRow("shader_set", {Real(1)}); }));
  // The failed apply leaves no shader name in the event context, yet the next line shows the
  // shader counts as current.
  EXPECT_EQ(nullptr, g_CurrentEventContext.shader_name);
  EXPECT_EQ(1.0, CallRow("shader_current").real);
  // The report contains the stored text verbatim, %s and %n included.
  EXPECT_NE(std::string::npos,
            RaisedReport([] { CallRow("shader_set", {Real(2)}); }).find(text));
  EXPECT_EQ("Illegal shader handle",
            test_support::RaisedMessage([] { CallRow("shader_set", {Real(3)}); }));
  // Resetting leaves no shader current and none applied.
  CallRow("shader_reset", {Real(0)});
  EXPECT_EQ(-1.0, CallRow("shader_current").real);
  EXPECT_EQ(nullptr, g_ShaderState.applied);
}

// The world matrix is set before shader_set to show that applying copies the current matrices into
// bl_Matrices.
TEST_F(ShaderTest, UniformBuiltinsWriteTheWantedShader) {
  LoadPair();
  Matrix world = {};
  for (int32_t i = 0; i < 16; ++i) world.m[i] = float(i + 1);
  GR_D3D_SetMatrix(MATRIX_WORLD, &world);
  CallRow("shader_set", {Real(0)});
  NativeShader* native = Native(0);
  // Applying wrote the five current matrices to bl_Matrices.
  EXPECT_EQ(0, std::memcmp(native->buffers[0].data.data(), g_Transforms, 320));
  // The world matrix is the third of the five, at byte 128.
  EXPECT_EQ(0, std::memcmp(native->buffers[0].data.data() + 128, world.m, 64));
  const std::vector<uint8_t>& colour = native->buffers[1].data;
  struct Row {
    std::vector<double> values;
    std::vector<float> expected;
  };
  // Values after the handle fill u_colour in order. None leaves it zero, two fill the first two
  // floats, and six are cut to four.
  const Row rows[] = {
      {{}, {0, 0, 0, 0}},
      {{1, 2}, {1, 2, 0, 0}},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    std::fill(native->buffers[1].data.begin(), native->buffers[1].data.end(), 0);
    std::vector<RValue> values = {Real(1)};
    for (double v : row.values) values.push_back(Real(v));
    RValue result;
    RValue_SetUndefined(&result);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    // The builtin is called through the VM with the handle first, the argument count taken from
    // the vector.
    int32_t index = test_support::RowOf("shader_set_uniform_f");
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), index, pointers.data());
    std::vector<float> got(4);
    std::memcpy(got.data(), colour.data(), 16);
    EXPECT_EQ(row.expected, got) << row.values.size();
  }
  // Arrays: not an array, empty, too short for a matrix.
  EXPECT_EQ("Illegal argument type",
            test_support::RaisedMessage([] { CallRow("shader_set_uniform_f_array", {Real(1), Real(2)}); }));
  EXPECT_EQ("Illegal argument type", test_support::RaisedMessage([] {
              CallRow("shader_set_uniform_matrix_array", {Real(0), Real(2)});
            }));
  // This shader has handles 0 and 1 only, so 5 is past them and -1 names none; both return false.
  EXPECT_FALSE(NativeShader_SetUniformF(5, 1, std::vector<double>{1}.data()));
  EXPECT_FALSE(NativeShader_SetUniformF(-1, 1, std::vector<double>{1}.data()));
}

TEST_F(ShaderTest, TextureStagesTakeOnlyStagesZeroToSeven) {
  const uint32_t red = 0xFF0000FF;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &red, 4);
  ASSERT_GE(id, 0);
  // -1, -100 and 8 change nothing; only the final bind of stage 1 lands.
  for (int32_t stage : {-1, -100, 8, 1}) {
    CallRow("texture_set_stage", {Real(stage), Real(id)});
  }
  EXPECT_EQ(GR_Texture_GetD3DTexture(id), g_TextureStages[1]);
  // A forged address is not followed; -1 unbinds.
  CallRow("texture_set_stage", {Real(1), Real(double(0x10000))});
  EXPECT_EQ(GR_Texture_GetD3DTexture(id), g_TextureStages[1]);
  CallRow("texture_set_stage", {Real(1), Real(-1)});
  EXPECT_EQ(nullptr, g_TextureStages[1]);
  // 0x10000 names no texture and gives texel width 1. The 1x1 texture's texel height is 1 as well.
  EXPECT_EQ(1.0, CallRow("texture_get_texel_width", {Real(double(0x10000))}).real);
  EXPECT_EQ(1.0, CallRow("texture_get_texel_height", {Real(id)}).real);
  GR_Texture_Free(id);
}

// The quad takes the uniform's colour times the texture at stage 1.
TEST_F(ShaderTest, AUserShaderDrawsWithItsUniformsAndStages) {
  LoadPair();
  const uint32_t green = 0xFF00FF00;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &green, 4);
  ASSERT_TRUE(GR_D3D_BeginFrame());
  // Opaque black clear, so pixels the quad misses read 0xFF000000.
  GR_D3D_Clear(0xFF000000, 1.0f, 0, 7);
  CallRow("shader_set", {Real(0)});
  // Handle 1 is u_colour, set to (1, 1, 0, 1). Times the green texel (0, 1, 0, 1) it gives
  // 0xFF00FF00 inside the quad.
  CallRow("shader_set_uniform_f", {Real(1), Real(1), Real(1), Real(0), Real(1)});
  CallRow("texture_set_stage", {Real(1), Real(id)});
  // Six 24-byte vertices, two triangles spanning 8 to 24 in both axes.
  Vertex24* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, 6));
  const float l = 8, t = 8, r = 24, b = 24;
  v[0] = {0, 0, 0xFFFFFFFF, l, t, 0};
  v[1] = {1, 0, 0xFFFFFFFF, r, t, 0};
  v[2] = {0, 1, 0xFFFFFFFF, l, b, 0};
  v[3] = {1, 0, 0xFFFFFFFF, r, t, 0};
  v[4] = {1, 1, 0xFFFFFFFF, r, b, 0};
  v[5] = {0, 1, 0xFFFFFFFF, l, b, 0};
  // The shader is reset before presenting, yet the quad shows the tint. So vertices queued while
  // it was applied are drawn with it.
  CallRow("shader_reset", {Real(0)});
  ASSERT_TRUE(GR_D3D_PresentFrame(true));
  // (16, 16) lies inside the quad, (30, 30) outside it.
  EXPECT_TRUE(Near(0xFF00FF00, BackBufferPixel(16, 16))) << std::hex << BackBufferPixel(16, 16);
  EXPECT_TRUE(Near(0xFF000000, BackBufferPixel(30, 30))) << std::hex << BackBufferPixel(30, 30);
  GR_Texture_Free(id);
}

}  // namespace
