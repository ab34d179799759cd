// Drawing vector sprites on the recording device: clip layers through the
// stencil states, fringes, the colour transform, the vertex limit, batch
// runs and the tiled draw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/draw_states.h"
#include "runner/render/frame.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "tests/support/graphics_test_support.h"
#include "tools/datafile/vector_block.h"

namespace {

using datafile::VectorBlockRecord;
using datafile::VectorFillRecord;
using datafile::VectorItemRecord;
using datafile::VectorObjectRecord;
using datafile::VectorPrimitiveRecord;
using graphics_test::GraphicsTest;
using graphics_test::Solid;
using graphics_test::SpriteEntry;

// Lowest byte red and highest alpha, so the device test masks off alpha and finds this red near
// 0x0000FE after the draw's colour transform.
constexpr uint32_t kRed = 0xFF0000FF;

// A square of side `twips` as two triangles in one solid colour, with a
// fringe along its top edge.
VectorItemRecord Square(float twips, uint32_t colour) {
  // Vertices are in twips at twenty a pixel, so Square(200) is 10 pixels across, as the tiled
  // test's sprite.width of 10 and the fringe test's vertex at x 10 show.
  VectorPrimitiveRecord p;
  p.fill_style = 0;
  p.fill_vertices = {0, 0, twips, 0, twips, twips, 0, twips};
  // Two triangles over the four corners, 0-1-2 and 0-2-3, give the six fill vertices the draw
  // tests count.
  p.fill_triangles = {0, 1, 2, 0, 2, 3};
  // The edge from vertex 0 to vertex 1 is the top side; with antialiasing on it adds one fringe
  // quad of six vertices, hence 12 vertices instead of 6.
  p.fill_fringe_edges = {0, 1};
  // Four (x, y) pairs, one per vertex; the fringe test finds the fringe's outer corner at y -2,
  // above the top edge.
  p.fill_fringe_offsets = {0, -1, 0, -1, 0, 1, 0, 1};
  VectorFillRecord solid;
  solid.colour = colour;
  VectorItemRecord shape;
  // Kind 1 is the shape item; the bitmap items in the fill tests use kind 2.
  shape.kind = 1;
  // One subshape holding its fill styles (only the solid one, which fill_style 0 picks), no line
  // colours and the single primitive.
  shape.subshapes = {{{solid}, {}, {p}}};
  return shape;
}

VectorBlockRecord OneFrame(std::vector<VectorItemRecord> items,
                           std::vector<VectorObjectRecord> objects) {
  VectorBlockRecord block;
  block.version = 6;
  block.items = std::move(items);
  // Right and bottom bounds of 200 twips give a 10 x 10 pixel block.
  block.bounds[1] = block.bounds[3] = 200;
  block.frames.resize(1);
  block.frames[0].objects = std::move(objects);
  return block;
}

// A clip_depth above zero makes the object a clip layer over the deeper objects up to that depth:
// in the clip tests an object at depth 2 with clip depth 5 bounds the one at depth 3 but not the
// one at 6.
VectorObjectRecord Object(int32_t item, int32_t depth, int32_t clip_depth = 0) {
  VectorObjectRecord o;
  o.item = item;
  o.depth = depth;
  o.clip_depth = clip_depth;
  return o;
}

// Each test loads into its own CSprite and draws straight onto the recording device; the shader
// state is put back in TearDown because one test sets a wanted shader.
class VectorDrawTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Off by default so plain draws carry only fill vertices; level 1 is the one the fringe
    // distances below are worked from.
    g_DrawState.vector_antialias = false;
    g_DrawState.vector_antialias_level = 1.0f;
  }
  void TearDown() override {
    g_DrawState.vector_antialias = false;
    g_ShaderState = saved_shaders;
    sprite.Clear();
    GraphicsTest::TearDown();
  }
  // The last two arguments of LoadVectorData are the origin, here (0, 0), so drawn positions equal
  // the placed coordinates.
  void Load(const VectorBlockRecord& block) {
    const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(block);
    ASSERT_TRUE(sprite.LoadVectorData(bytes.data(), bytes.size(), 0, 0));
  }
  // Unscaled, unrotated and white at full alpha, so only the object's own colour transform changes
  // colours.
  void Draw(float x = 0, float y = 0) {
    sprite.DrawVector(0, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
  }

  CSprite sprite;
  // Copied when the fixture object is built, before SetUp runs.
  ShaderState saved_shaders = g_ShaderState;
};

TEST_F(VectorDrawTest, ClipLayersCountInTheStencilAndEveryStateComesBack) {
  Load(OneFrame({Square(200, kRed), Square(400, kRed)},
                {Object(0, 2, 5), Object(1, 3), Object(1, 6)}));
  // Every state the clip drawing changes; each is read before the draw and must read the same
  // after it.
  const int32_t states[] = {RS_STENCILREF,  RS_STENCILENABLE,    RS_STENCILFUNC,
                            RS_STENCILPASS, RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
  std::vector<uint32_t> before;
  for (int32_t s : states) before.push_back(RenderState_Get(&g_RenderState, s));
  Draw();
  const std::vector<GpuDrawRecord> draws = Draws();
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(RenderState_Get(&g_RenderState, states[i]), before[i]) << states[i];
  }
  // The clip's shape counts up, the depth-3 object draws where the count
  // is 1, the clip ends counting down, and the depth-6 object draws freely.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_TRUE(draws[0].depthStencil.stencilEnable);
  EXPECT_EQ(draws[0].depthStencil.front.pass, GPU_STENCIL_INCR);
  EXPECT_EQ(draws[0].depthStencil.front.func, GPU_COMPARE_ALWAYS);
  // A write mask of 0 and no depth writes: the clip shape marks only the stencil.
  EXPECT_EQ(draws[0].blend.writeMask, 0);
  EXPECT_FALSE(draws[0].depthStencil.depthWrite);
  EXPECT_EQ(draws[1].depthStencil.front.func, GPU_COMPARE_EQUAL);
  EXPECT_EQ(draws[1].depthStencil.front.pass, GPU_STENCIL_KEEP);
  // Reference 1: exactly one clip layer is open.
  EXPECT_EQ(draws[1].stencilRef, 1u);
  EXPECT_NE(draws[1].blend.writeMask, 0);
  EXPECT_EQ(draws[2].depthStencil.front.pass, GPU_STENCIL_DECR);
  // Depth 6 lies past clip depth 5, so stencil testing is off again.
  EXPECT_FALSE(draws[3].depthStencil.stencilEnable);
}

// On the device: the clip shape (the top-left 10 x 10 pixels) bounds the
// depth-3 object; the depth-6 object (a strip from y 30) draws everywhere.
TEST_F(VectorDrawTest, OnTheDeviceTheClipShapeBoundsOnlyTheObjectsInsideIt) {
  VectorObjectRecord strip = Object(2, 6);
  // The last entry moves the strip 600 twips down, which at twenty twips a pixel is y 30.
  strip.matrix = {1, 0, 0, 0, 1, 600};
  // A clip square 10 pixels wide, the clipped square 40, and a blue strip 64 pixels wide from 1280
  // twips.
  Load(OneFrame({Square(200, kRed), Square(800, kRed), Square(1280, 0xFFFF0000)},
                {Object(0, 2, 5), Object(1, 3), strip}));
  // Into a surface, which carries the depth-stencil buffer.
  const int32_t surface = GR_Texture_CreateBlank(kWidth, kHeight, true, false, 0);
  D3DTexture* target = GR_Texture_GetD3DTexture(surface);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(GR_D3D_BeginFrame());
  ASSERT_TRUE(GR_D3D_PushRenderTargets());
  ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
  // Cleared to opaque black with stencil 0, so the clip count starts from zero and any undrawn
  // pixel reads 0.
  GR_D3D_Clear(0xFF000000, 1.0f, 0, 7);
  Draw();
  // The batched triangles must reach the target before it is popped and read back.
  GR_D3D_FlushVerts();
  ASSERT_TRUE(GR_D3D_PopRenderTargets());
  // Returns an allocated block that MM_Free releases once copied.
  uint8_t* block = GR_Texture_ReadPixels(target, 0, 0, kWidth, kHeight);
  ASSERT_NE(block, nullptr);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  std::memcpy(pixels.data(), block, pixels.size() * 4);
  MM_Free(block);
  // Ends the frame begun above before the surface is freed.
  ASSERT_TRUE(GR_D3D_PresentFrame(true));
  GR_Texture_Free(surface);
  auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF; };
  // Inside the clip: the depth-3 red square, 255 scaled by 255 / 256 to about 0xFE.
  EXPECT_TRUE(render_test::Near(at(5, 5), 0x0000FE, 2)) << std::hex << at(5, 5);
  // Inside the 40-pixel square but outside the 10-pixel clip: still black.
  EXPECT_EQ(at(20, 5), 0u) << std::hex << at(20, 5);
  EXPECT_EQ(at(5, 20), 0u) << std::hex << at(5, 20);
  // The strip starts at y 30 and is drawn without the stencil, both in the clipped square's column
  // and at x 50, past both squares.
  EXPECT_TRUE(render_test::Near(at(5, 40), 0xFE0000, 2)) << std::hex << at(5, 40);
  EXPECT_TRUE(render_test::Near(at(50, 40), 0xFE0000, 2)) << std::hex << at(50, 40);
}

TEST_F(VectorDrawTest, FringesAndTheColourTransformShapeTheVertices) {
  VectorObjectRecord o = Object(0, 1);
  // A red multiplier of 128 halves red; the addends add 7 to red and 9 to blue.
  o.multiplier[0] = 128;
  o.addend[0] = 7;
  o.addend[2] = 9;
  Load(OneFrame({Square(200, kRed)}, {o}));
  Draw();
  std::vector<Vertex16> off = Vertices<Vertex16>();
  ASSERT_EQ(off.size(), 6u);
  // Red: 255 x 255 / 256 = 254, x 128 / 256 = 127, + 7; blue 0 + 9; alpha
  // 255 x 255 / 256.
  EXPECT_EQ(off[0].colour, 134u | 9u << 16 | 254u << 24);
  // Vertex 1 sits at 200 twips, so at x 10.
  EXPECT_FLOAT_EQ(off[1].x, 10.0f);
  g_DrawState.vector_antialias = true;
  Draw();
  std::vector<Vertex16> on = Vertices<Vertex16>();
  // Six fill vertices plus the six of the top edge's fringe quad.
  ASSERT_EQ(on.size(), 12u);
  // The outer corner of the fringe: alpha 0 and the fringe's addend (its
  // red addend 0), two pixels (2 / the unit length, level 1) beyond the
  // edge.
  EXPECT_EQ(on[2].colour, 127u | 9u << 16);
  EXPECT_NEAR(on[2].y, -2.0f, 0.01f);
  // Fringe vertices come first, and the fringe's inner corner keeps the fill's colour.
  EXPECT_EQ(on[0].colour, off[0].colour);
}

TEST_F(VectorDrawTest, BitmapFillsWrapForFillFlagsZeroAndTwoAndClampOtherwise) {
  // Each flags value loads a fresh block and checks the sampler of its one textured draw.
  for (const int32_t flags : {0, 1, 2, 3}) {
    SCOPED_TRACE(flags);
    VectorItemRecord shape = Square(200, kRed);
    VectorFillRecord fill;
    // Kind 3 is a bitmap fill; bitmap_id 2 names the bitmap item by its id.
    fill.kind = 3;
    fill.fill_flags = flags;
    fill.bitmap_id = 2;
    shape.subshapes[0].fills = {fill};
    VectorItemRecord bitmap;
    bitmap.kind = 2;
    bitmap.id = 2;
    bitmap.width = bitmap.height = 2;
    // Sixteen bytes: 2 x 2 pixels of four bytes each.
    bitmap.data.assign(16, 0xFF);
    // The bitmap comes first: a fill finds the items read before it.
    Load(OneFrame({bitmap, shape}, {Object(1, 1)}));
    Draw();
    const std::vector<GpuDrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The 24-byte vertex layout carries texture coordinates; untextured draws use 16.
    EXPECT_EQ(draws[0].stride, 24);
    const GpuAddress expected = flags == 0 || flags == 2 ? GPU_ADDRESS_WRAP : GPU_ADDRESS_CLAMP;
    EXPECT_EQ(draws[0].sampler0.addressU, expected);
    EXPECT_EQ(draws[0].sampler0.addressV, expected);
  }
}

TEST_F(VectorDrawTest, GradientFillsClampAndMapTheShapeOriginToTheTextureCentre) {
  VectorItemRecord shape = Square(200, kRed);
  VectorFillRecord gradient;
  gradient.kind = 2;
  // Ratio 0 red, ratio 255 blue.
  gradient.stops = {{0, kRed}, {255, 0xFFFF0000}};
  shape.subshapes[0].fills = {gradient};
  Load(OneFrame({shape}, {Object(0, 1)}));
  Draw();
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].sampler0.addressU, GPU_ADDRESS_CLAMP);
  ASSERT_EQ(draws[0].stride, 24);
  Vertex24 first;
  std::memcpy(&first, draws[0].vertices.data(), sizeof first);
  // Gradient space spans -16384..16384 twips across the texture.
  EXPECT_FLOAT_EQ(first.u, 0.5f);
  EXPECT_FLOAT_EQ(first.v, 0.5f);
  Vertex24 second;
  std::memcpy(&second, draws[0].vertices.data() + sizeof second, sizeof second);
  // Vertex 1 at x 200 twips adds 200 of the 32768 twips the texture spans.
  EXPECT_FLOAT_EQ(second.u, 0.5f + 200.0f / 32768.0f);
  // Textured fills take the draw colour through the transform, not the
  // fill's: white at alpha 255.
  EXPECT_EQ(first.colour, 0xFFFFFFFFu);
}

TEST_F(VectorDrawTest, PrimitivesOverTheVertexLimitAreSkippedWithTheirLine) {
  // 65536 is the largest count still drawn; one vertex more skips the primitive.
  for (const size_t count : {size_t(65536), size_t(65537)}) {
    SCOPED_TRACE(count);
    VectorItemRecord shape = Square(200, kRed);
    VectorPrimitiveRecord& p = shape.subshapes[0].primitives[0];
    // Two floats per vertex; the added vertices are never indexed, so only the count grows.
    p.fill_vertices.resize(count * 2, 0.0f);
    // Fringe data cleared so the vertex count is only the fill's.
    p.fill_fringe_offsets.clear();
    p.fill_fringe_edges.clear();
    Load(OneFrame({shape}, {Object(0, 1)}));
    // Cleared so any message found belongs to this draw.
    debug_output.text.clear();
    Draw();
    const bool skipped = count > 65536;
    // The triangles still index vertices 0 to 3, so a drawn primitive gives six vertices.
    EXPECT_EQ(Vertices<Vertex16>().size(), skipped ? 0u : 6u);
    EXPECT_EQ(debug_output.text.find("SWF subshape has too many verts!!") != std::string::npos,
              skipped);
  }
}

TEST_F(VectorDrawTest, ManyTrianglesGoInBatchRuns) {
  VectorItemRecord shape = Square(200, kRed);
  VectorPrimitiveRecord& p = shape.subshapes[0].primitives[0];
  p.fill_triangles.clear();
  // 12000 triangles over the same three vertices: 36000 vertices to draw.
  for (int i = 0; i < 12000; ++i) p.fill_triangles.insert(p.fill_triangles.end(), {0, 1, 2});
  Load(OneFrame({shape}, {Object(0, 1)}));
  Draw();
  const std::vector<GpuDrawRecord> draws = Draws();
  size_t total = 0;
  for (const GpuDrawRecord& draw : draws) {
    EXPECT_LE(draw.vertexCount, 16384);
    total += size_t(draw.vertexCount);
  }
  EXPECT_EQ(total, 36000u);
  // 36000 / 16384 is just over 2, so there are at least three runs.
  EXPECT_GE(draws.size(), 3u);
}

TEST_F(VectorDrawTest, TiledCopiesCoverTheRegionAndAnUntiledAxisKeepsThePosition) {
  Load(OneFrame({Square(200, kRed)}, {Object(0, 1)}));
  // 200 twips at twenty a pixel.
  ASSERT_EQ(sprite.width, 10);
  sprite.DrawVectorTiled(0, 3, 4, 1, 1, true, true, 0, 0, 30, 20, 0xFFFFFF, 1);
  // 3 x 2 cells: 4 columns and 3 rows, from one cell before the region.
  std::vector<Vertex16> tiled = Vertices<Vertex16>();
  EXPECT_EQ(tiled.size(), 4u * 3u * 6u);
  // The first column starts a whole 10-pixel cell before x 3, at -7; columns at -7, 3, 13 and 23
  // cover the 30-pixel region.
  EXPECT_FLOAT_EQ(tiled[0].x, -7.0f);
  // Rows at -6, 4 and 14 from y 4 cover the 20 rows.
  EXPECT_FLOAT_EQ(tiled[0].y, -6.0f);
  sprite.DrawVectorTiled(0, 23, 4, 1, 1, false, true, 0, 0, 30, 20, 0xFFFFFF, 1);
  std::vector<Vertex16> column = Vertices<Vertex16>();
  EXPECT_EQ(column.size(), 3u * 6u);
  // Not tiled across: every copy keeps x 23, and the three rows remain.
  EXPECT_FLOAT_EQ(column[0].x, 23.0f);
  sprite.DrawVectorTiled(0, 3, 4, 0, 1, true, true, 0, 0, 30, 20, 0xFFFFFF, 1);
  // A zero x scale draws nothing.
  EXPECT_TRUE(Vertices<Vertex16>().empty());
}

TEST_F(VectorDrawTest, AWantedShaderGivesUntexturedFillsAndLinesTheFringeTexel) {
  // A data-file sprite whose first page entry is the second image on the
  // page; its square has a fringe and an outline.
  VectorBlockRecord block = OneFrame({Square(200, kRed)}, {Object(0, 1)});
  block.version = 8;
  VectorPrimitiveRecord& p = block.items[0].subshapes[0].primitives[0];
  p.line_style = 0;
  // The outline reuses the fill's four corners and draws one triangle of them: three line
  // vertices.
  p.line_vertices = p.fill_vertices;
  p.line_triangles = {0, 1, 2};
  // Line colour 0, which line_style 0 picks, is green.
  block.items[0].subshapes[0].line_colours = {0xFF00FF00};
  datafile::SpriteRecord record;
  record.name = "spr_shaded";
  record.width = record.height = 10;
  record.layout_version = 1;
  record.kind = SPRITE_KIND_VECTOR;
  record.vector_format = 8;
  record.body_words = datafile::VectorBlockWords(block);
  datafile::SpriteRecord plain = record;
  plain.name = "spr_plain";
  plain.vector_format = 7;
  // The shaded sprite takes the page's second image as its entry; the plain one takes none.
  ASSERT_TRUE(LoadSprites({Solid(8, 8, kRed), Solid(4, 4, 0xFFFFFFFF)},
                          {SpriteEntry{record, {1}}, SpriteEntry{plain, {}}}));
  const datafile::TexturePageEntry& entry = page.entries[1];
  // The entry lies off the page's origin, so its texel cannot pass for coordinates of zero.
  ASSERT_GT(int32_t(entry.x) + int32_t(entry.y), 0);
  const float u = float(entry.x) / float(page.width);
  const float v = float(entry.y) / float(page.height);
  // Antialiasing on so the draw has fringe vertices too: 6 fringe, 6 fill and 3 line.
  g_DrawState.vector_antialias = true;
  auto draw = [](int32_t index) {
    Sprite_Get(index)->DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  };

  // No shader wanted: the 16-byte layout.
  draw(0);
  const std::vector<Vertex16> untextured = Vertices<Vertex16>();
  ASSERT_EQ(untextured.size(), 6u + 6u + 3u);

  Shader shader{};
  shader.native = -1;
  Shader_SetWanted(&shader);
  draw(0);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_FALSE(draws.empty());
  std::vector<Vertex24> shaded;
  for (const GpuDrawRecord& d : draws) {
    ASSERT_EQ(d.stride, 24);
    EXPECT_NE(d.textures[0], nullptr);
    // The draws' vertices are joined in order so they compare one to one with the untextured draw.
    const size_t at = shaded.size();
    shaded.resize(at + d.vertices.size() / sizeof(Vertex24));
    std::memcpy(shaded.data() + at, d.vertices.data(), d.vertices.size());
  }
  // The same triangles and colours (fringe, fill, line), every vertex on
  // the fringe texel.
  ASSERT_EQ(shaded.size(), untextured.size());
  for (size_t i = 0; i < shaded.size(); ++i) {
    EXPECT_FLOAT_EQ(shaded[i].u, u) << i;
    EXPECT_FLOAT_EQ(shaded[i].v, v) << i;
    EXPECT_EQ(shaded[i].colour, untextured[i].colour) << i;
    EXPECT_FLOAT_EQ(shaded[i].x, untextured[i].x) << i;
    EXPECT_FLOAT_EQ(shaded[i].y, untextured[i].y) << i;
  }

  // Without page entries there is no texel: the 16-byte layout stays.
  draw(1);
  EXPECT_EQ(Vertices<Vertex16>().size(), 6u + 6u + 3u);
}

}  // namespace
