// Vertex formats through their builtins: ids, offsets, strides, usage
// masks and semantic indices, the builder's errors, deletion, and a custom
// format drawn with the built-in shaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/script/code_function.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_format.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;

class VertexFormatTest : public BackEndTest {
 protected:
  void SetUp() override {
    // Any registered functions are freed first, then the vertex format builtins that CallRow calls
    // by name are registered.
    BackEndTest::SetUp();
    Code_Function_Free();
    VertexFormat_RegisterBuiltins();
  }
  void TearDown() override {
    // Freeing all formats also resets the id counter, so a later test's first format can expect
    // 0x1000000 again.
    VertexFormat_FreeAll();
    Code_Function_Free();
    BackEndTest::TearDown();
  }

  // Begins, calls the adders and ends: the new id.
  static int32_t Make(const std::vector<const char*>& adders) {
    CallRow("vertex_format_begin");
    for (const char* adder : adders) CallRow(adder);
    // The id comes back as a real and is truncated to an integer.
    return int32_t(CallRow("vertex_format_end").real);
  }
};

TEST_F(VertexFormatTest, FormatsGetNewIdsOffsetsStridesAndMasks) {
  struct Case {
    std::vector<const char*> adders;
    std::vector<int32_t> offsets;
    std::vector<int32_t> indices;
    int32_t stride;
    uint32_t usage_mask;
  };
  // Offsets add up element sizes in order. Position_3d 12, colour 4 and texcoord 8 give 0, 12, 16
  // and stride 24, and a normal adds 12, so the second format reaches 36. The spellings color and
  // textcoord build the same elements as colour and texcoord, and a repeated texcoord takes
  // semantic index 1.
  const Case cases[] = {
      {{"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"},
       {0, 12, 16}, {0, 0, 0}, 24, 22},
      {{"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_color",
        "vertex_format_add_textcoord"},
       {0, 12, 24, 28}, {0, 0, 0, 0}, 36, 30},
      {{"vertex_format_add_position", "vertex_format_add_texcoord", "vertex_format_add_texcoord"},
       {0, 8, 16}, {0, 0, 1}, 24, 18},
  };
  // Ids start at 0x1000000 and rise by one for each format ended.
  int32_t expected_id = 0x1000000;
  for (const Case& c : cases) {
    const int32_t id = Make(c.adders);
    EXPECT_EQ(expected_id++, id);
    const VertexFormat* format = VertexFormat_Find(id);
    ASSERT_NE(nullptr, format);
    ASSERT_EQ(int32_t(c.offsets.size()), format->element_count);
    for (int32_t i = 0; i < format->element_count; ++i) {
      EXPECT_EQ(c.offsets[size_t(i)], format->elements[i].offset) << id;
      // An element's bit is one shifted left by its position in the format.
      EXPECT_EQ(1u << i, format->elements[i].bit);
      EXPECT_EQ(c.indices[size_t(i)], format->input_elements[i].index) << id;
    }
    EXPECT_EQ(c.stride, format->stride);
    EXPECT_EQ(c.usage_mask, format->usage_mask);
    // The back end's stride lookup by id must agree with the format's own stride.
    EXPECT_EQ(c.stride, GR_D3D_FormatStride(id));
  }
  // A custom blend weight is one more texture coordinate.
  CallRow("vertex_format_begin");
  CallRow("vertex_format_add_textcoord");
  // The arguments are the type, then the usage.
  CallRow("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT4), Real(VERTEX_USAGE_BLENDWEIGHT)});
  const VertexFormat* blend = VertexFormat_Find(int32_t(CallRow("vertex_format_end").real));
  ASSERT_NE(nullptr, blend);
  // The texcoord ahead of it holds index 0, so the blend weight becomes texcoord index 1.
  EXPECT_EQ(VERTEX_USAGE_TEXCOORD, blend->elements[1].usage);
  EXPECT_EQ(1, blend->input_elements[1].index);
  EXPECT_EQ(GPU_ELEMENT_FLOAT4, blend->input_elements[1].format);
}

TEST_F(VertexFormatTest, TheBuilderRefusesWhatItCannotDo) {
  struct Case {
    const char* what;
    std::vector<const char*> calls;  // before the failing one
    const char* builtin;
    std::vector<double> args;
    const char* message;
  };
  // The type is checked before the usage, so type 7 with usage 15 reports illegal types. The color
  // alias reports its errors under the colour name.
  const Case cases[] = {
      {"end without begin", {}, "vertex_format_end", {},
       "vertex_format_end(): Can't end format, you haven't started one yet."},
      {"begin twice", {"vertex_format_begin"}, "vertex_format_begin", {},
       "vertex_format_begin(): Can't start a new format, still creating another one."},
      {"begin with an argument", {}, "vertex_format_begin", {1},
       "vertex_format_begin(): Illegal argument count"},
      {"add without begin", {}, "vertex_format_add_color", {},
       "vertex_format_add_colour(): haven't started a new format."},
      {"custom without begin", {}, "vertex_format_add_custom", {1, 1},
       "vertex_format_add_custom(): haven't started a new format."},
      {"custom type 0", {"vertex_format_begin"}, "vertex_format_add_custom", {0, 1},
       "vertex_format_add_custom(): illegal types"},
      {"custom type 7", {"vertex_format_begin"}, "vertex_format_add_custom", {7, 15},
       "vertex_format_add_custom(): illegal types"},
      {"custom usage 15", {"vertex_format_begin"}, "vertex_format_add_custom", {1, 15},
       "vertex_format_add_custom(): illegal usage"},
  };
  for (const Case& c : cases) {
    // Drops any half-built format from the previous case, so each case starts with nothing begun.
    VertexFormat_FreeAll();
    for (const char* call : c.calls) CallRow(call);
    // RaisedMessage gives back the text of the error the call raises. The number of arguments
    // picks the CallRow form.
    EXPECT_EQ(c.message, RaisedMessage([&] {
                if (c.args.empty()) {
                  CallRow(c.builtin);
                } else if (c.args.size() == 1) {
                  CallRow(c.builtin, {Real(c.args[0])});
                } else {
                  CallRow(c.builtin, {Real(c.args[0]), Real(c.args[1])});
                }
              }))
        << c.what;
  }
  // 32 elements fit; the 33rd is refused by whichever adder comes.
  VertexFormat_FreeAll();
  CallRow("vertex_format_begin");
  for (int32_t i = 0; i < 32; ++i) CallRow("vertex_format_add_normal");
  EXPECT_EQ("vertex_format_add_normal(): Too many elements",
            RaisedMessage([] { CallRow("vertex_format_add_normal"); }));
  EXPECT_EQ("vertex_format_add_custom(): Too many elements",
            RaisedMessage([] { CallRow("vertex_format_add_custom", {Real(1), Real(1)}); }));
  // The refused adds leave the count at 32.
  EXPECT_EQ(32, g_VertexFormatBuilder.format->element_count);
  // The full format still ends normally and, after the free above, takes the first id.
  EXPECT_EQ(0x1000000, int32_t(CallRow("vertex_format_end").real));
}

TEST_F(VertexFormatTest, DeletedFormatsAreGoneEvenFromTheCache) {
  const int32_t a = Make({"vertex_format_add_position"});
  const int32_t b = Make({"vertex_format_add_position"});
  const int32_t c = a + 128;  // the same bucket as a
  EXPECT_NE(nullptr, VertexFormat_Find(a));
  CallRow("vertex_format_delete", {Real(a)});
  EXPECT_EQ(nullptr, VertexFormat_Find(a));
  // Deleting a freed id again, or an id that was never made but shares its bucket, leaves b
  // findable and the count at one.
  CallRow("vertex_format_delete", {Real(a)});
  CallRow("vertex_format_delete", {Real(c)});
  EXPECT_NE(nullptr, VertexFormat_Find(b));
  EXPECT_EQ(1, VertexFormat_Count());
  EXPECT_EQ(b + 1, Make({"vertex_format_add_position"}));  // ids are not reused
}

// Position, colour and texcoord pick the stride-24 built-in pair with a
// layout made for the format; a mask of none of 6, 22, 30 draws nothing.
TEST_F(VertexFormatTest, CustomFormatsDrawWithTheBuiltInShaders) {
  // Elements in the order texcoord, colour, position_3d give offsets 0, 8 and 12 with stride 24,
  // so each Vertex24 below is written texcoord, colour, then x, y, z.
  const int32_t id = Make({"vertex_format_add_texcoord", "vertex_format_add_colour",
                           "vertex_format_add_position_3d"});
  // Position plus normal is also 24 bytes, but its usage mask matches no built-in pair.
  const int32_t odd = Make({"vertex_format_add_position_3d", "vertex_format_add_normal"});
  ASSERT_TRUE(GR_D3D_BeginFrame());
  // Clears to opaque black so pixels outside the quad can be checked against 0xFF000000.
  GR_D3D_Clear(0xFF000000, 1.0f, 0, 7);
  Vertex24* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, WhiteTexture(), id, 6));
  const float l = 8, t = 8, r = 24, b = 24;
  const uint32_t red = 0xFF0000FF;
  // Two triangles cover the square from 8 to 24 on both axes.
  v[0] = {0, 0, red, l, t, 0};
  v[1] = {1, 0, red, r, t, 0};
  v[2] = {0, 1, red, l, b, 0};
  v[3] = {1, 0, red, r, t, 0};
  v[4] = {1, 1, red, r, b, 0};
  v[5] = {0, 1, red, l, b, 0};
  GR_D3D_FlushVerts();
  // Debug output is recorded from here on, so only the odd format's draw is checked.
  test_support::RecordingConsole debug(DebugOutputConsole);
  // Its three vertices are left unwritten, since only the refusal message is checked.
  GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, odd, 3);
  GR_D3D_FlushVerts();
  EXPECT_NE(std::string::npos, debug.text.find("Draw failed due to invalid input layout"));
  ASSERT_TRUE(GR_D3D_PresentFrame(true));
  // Pixel 16,16 lies inside the quad. Pixel 30,30 lies outside and keeps the clear colour.
  EXPECT_TRUE(render_test::Near(red, BackBufferPixel(16, 16))) << std::hex << BackBufferPixel(16, 16);
  EXPECT_TRUE(render_test::Near(0xFF000000, BackBufferPixel(30, 30)));
}

}  // namespace
