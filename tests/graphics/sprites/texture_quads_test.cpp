// Textured quads written into the batch: corner order, positions of a
// trimmed page entry, texture coordinates, colours with the draw alpha and
// corner ids, part clipping, rotation thresholds and the tiled draws.
#include "runner/graphics/sprites/texture_quads.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/quad_writer.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/draw_states.h"
#include "runner/render/texture_table.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Image;
using graphics_test::Solid;

constexpr uint32_t kRed = 0xFF0000FF;

class TextureQuadsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // A 16 x 16 frame whose opaque 8 x 10 block starts at (4, 2): the page
    // keeps the block, the entry its place in the frame.
    datafile::SpriteRecord red;
    red.name = "spr_red";
    red.width = red.height = 16;
    red.x_origin = red.y_origin = 8;
    ASSERT_TRUE(LoadSprites({Image(16, 16, kRed, 4, 2, 12, 12), Solid(8, 8, 0xFFFF0000)},
                            {graphics_test::SpriteEntry{red, {0}}}))
        << output.text;
    entry = Sprite_Get(0)->entries[0];
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->target_x, 4);
    ASSERT_EQ(entry->target_y, 2);
  }

  // Positions of the six vertices.
  static void ExpectQuad(const std::vector<Vertex24>& v, float left, float top, float right,
                         float bottom) {
    ASSERT_EQ(v.size(), 6u);
    const float xs[6] = {left, right, right, right, left, left};
    const float ys[6] = {top, top, bottom, bottom, bottom, top};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
      EXPECT_FLOAT_EQ(v[i].y, ys[i]) << i;
    }
  }

  TexturePageEntry* entry = nullptr;
};

TEST_F(TextureQuadsTest, DrawSpriteOfATrimmedFramePlacesTheStoredBlockWithTheDrawAlpha) {
  Draw_SetAlpha(0.5f);
  Draw_Sprite(nullptr, 0, 0, 20.0f, 30.0f);
  int32_t kind = 0;
  const std::vector<Vertex24> v = Batched<Vertex24>(&kind);
  EXPECT_EQ(kind, PRIMITIVE_TRIANGLE_LIST);
  // The origin (8, 8) back, the block's offset (4, 2) forward.
  ExpectQuad(v, 16.0f, 24.0f, 24.0f, 34.0f);
  const float u1 = 8.0f / float(page.width);
  const float v1 = 10.0f / float(page.height);
  const float us[6] = {0, u1, u1, u1, 0, 0};
  const float vs[6] = {0, 0, v1, v1, v1, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_FLOAT_EQ(v[i].u, us[i]) << i;
    EXPECT_FLOAT_EQ(v[i].v, vs[i]) << i;
    EXPECT_EQ(v[i].colour, 0x7FFFFFFFu) << i;
    EXPECT_EQ(v[i].z, 0.0f);
  }
}

TEST_F(TextureQuadsTest, CornerIdsGoIntoTheLowRedAndBlueBitsOfEachCorner) {
  g_DrawState.corner_id = true;
  ASSERT_TRUE(GR_PageEntry_Draw(entry, 0.0f, 0.0f));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  // TL, TR, BR, BR, BL, TL.
  const uint32_t expected[6] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE,
                                0xFFFFFFFE, 0xFFFFFFFF, 0xFFFEFFFE};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(v[i].colour, expected[i]) << i;
}

TEST_F(TextureQuadsTest, PartsAreClippedToTheStoredBlock) {
  // Starting in the transparent margin: the drawn part moves right and down
  // by the margin cut off, times the scales.
  ASSERT_TRUE(GR_PageEntry_DrawPart(entry, 2, 0, 8, 8, 100, 100, 2, 1, 0, 0xFFFFFF, 1));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ExpectQuad(v, 104.0f, 102.0f, 116.0f, 108.0f);
  EXPECT_FLOAT_EQ(v[2].u, 6.0f / float(page.width));
  EXPECT_FLOAT_EQ(v[2].v, 6.0f / float(page.height));
  // Wholly right of the block: nothing, and still true.
  EXPECT_TRUE(GR_PageEntry_DrawPart(entry, 12, 0, 4, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(Batched<Vertex24>().empty());
}

TEST_F(TextureQuadsTest, SmallAnglesRotateOnlyTheGeneralDraws) {
  const float angle = 0.0005f;
  ASSERT_TRUE(GR_PageEntry_DrawTransformed(entry, 0, 0, 0, 0, 1, 1, angle, 0xFFFFFF, 1));
  ExpectQuad(Batched<Vertex24>(), 4.0f, 2.0f, 12.0f, 12.0f);
  ASSERT_TRUE(GR_PageEntry_DrawGeneral(entry, 4, 2, 8, 10, 0, 0, 1, 1, angle, 0xFFFFFF, 0xFFFFFF,
                                       0xFFFFFF, 0xFFFFFF, 1));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  // Top-right (8, 0) turned counter-clockwise: y goes up by 8 sin a.
  EXPECT_NEAR(v[1].y, -8.0f * std::sin(angle), 1e-6f);
  EXPECT_NE(v[1].y, 0.0f);
}

TEST_F(TextureQuadsTest, GeneralColoursAreRoundedAndCarryCornerIds) {
  g_DrawState.corner_id = true;
  ASSERT_TRUE(GR_PageEntry_DrawGeneral(entry, 4, 2, 8, 10, 0, 0, 1, 1, 0, 0x000000, 0x0000FF,
                                       0xFF0000, 0xFFFFFF, 0.5f));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  // 127.5 rounds to the even 128.
  EXPECT_EQ(v[0].colour, 0x80000000u);
  EXPECT_EQ(v[1].colour, 0x800000FFu);
  EXPECT_EQ(v[2].colour, 0x80FE0000u | 0x10000u);
  EXPECT_EQ(v[4].colour, 0x80FFFFFFu);
}

TEST_F(TextureQuadsTest, AZeroSizedTextureEntryBecomesEightByEight) {
  const uint32_t pixels[4] = {kRed, kRed, kRed, kRed};
  const int32_t id = GR_Texture_CreateFromPixels(2, 2, pixels, sizeof pixels);
  ASSERT_GE(id, 0);
  TextureEntry* texture = GR_Texture_GetEntry(id);
  texture->width = 0;
  ASSERT_TRUE(GR_Texture_DrawTransformed(id, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ExpectQuad(v, 10.0f, 10.0f, 18.0f, 18.0f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);
  EXPECT_EQ(texture->width, 8);
  EXPECT_EQ(texture->height, 8);
  EXPECT_FLOAT_EQ(texture->texel_width, 0.125f);
}

TEST_F(TextureQuadsTest, ATiledTextureStartsAtTheFirstTileBeforeTheRegion) {
  std::vector<uint32_t> pixels(16 * 16, kRed);
  const int32_t id = GR_Texture_CreateFromPixels(16, 16, pixels.data(), int32_t(pixels.size() * 4));
  ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 37, 0, 1, 1, true, false, 0, 0, 40, 16, 0xFFFFFF, 1));
  // One fan per tile, each a draw of its own: columns at -11, 5, 21, 37.
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 4u);
  for (size_t i = 0; i < draws.size(); ++i) {
    Vertex24 first;
    std::memcpy(&first, draws[i].vertices.data(), sizeof first);
    EXPECT_FLOAT_EQ(first.x, -11.0f + 16.0f * float(i)) << i;
  }
  // A tile step below one pixel draws nothing.
  EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 40, 16, 0, 1));
}

TEST_F(TextureQuadsTest, TiledPageEntriesCoverTheVisibleRectangle) {
  // Neither switch: one quad.
  ASSERT_TRUE(GR_PageEntry_DrawTiled(entry, 8, 8, 20, 20, 1, 1, false, false, 0xFFFFFF, 1));
  ExpectQuad(Batched<Vertex24>(), 16.0f, 14.0f, 24.0f, 24.0f);
  // Across the 64-pixel view in 16-pixel frames: six tiles, the first a
  // whole frame left of the view's edge; bottom-left vertex first.
  ASSERT_TRUE(GR_PageEntry_DrawTiled(entry, 8, 8, 20, 20, 1, 1, true, false, 0xFFFFFF, 1));
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 36u);
  EXPECT_FLOAT_EQ(v[0].x, -12.0f + 4.0f);
  EXPECT_FLOAT_EQ(v[0].y, 20.0f + 2.0f + 10.0f);
  EXPECT_FLOAT_EQ(v[30].x, -8.0f + 5 * 16.0f);
  EXPECT_FALSE(GR_PageEntry_DrawTiled(entry, 0, 0, 0, 0, 0.00001f, 1, true, true, 0, 1));
}

// Every field of the six vertices for corners in any order (rotated,
// mirrored), UV rectangles running either way and four corner colours:
// top-left, top-right, bottom-right twice, bottom-left, top-left, all at
// the draw depth.
TEST_F(TextureQuadsTest, QuadWriteSpellsOutTheTwoTrianglesOfEveryCorner) {
  const struct {
    const char* name;
    QuadCorners corners;
    float u0, v0, u1, v1;
    uint32_t colours[4];
    float depth;
  } rows[] = {
      {"upright", {{1, 9, 9, 1}, {2, 2, 7, 7}}, 0.0f, 0.0f, 0.5f, 0.25f,
       {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}, 0.0f},
      {"rotated", {{3.5f, 8.25f, 5.75f, 1.0f}, {-2, 1.5f, 9, 5.5f}}, 0.125f, 0.75f, 0.375f, 1.0f,
       {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00}, -7.5f},
      {"mirrored both ways", {{9, 1, 1, 9}, {7, 7, 2, 2}}, 0.5f, 0.25f, 0.0f, 0.0f,
       {0x80FFFFFF, 0x00000000, 0xFFFFFFFF, 0x7F00FF00}, 1e6f},
  };
  for (const auto& row : rows) {
    g_DrawStates.draw_depth = row.depth;
    Quad_Write(Quad_PageTexture(entry)->texture, row.corners, row.u0, row.v0, row.u1, row.v1,
               row.colours);
    const std::vector<Vertex24> v = Batched<Vertex24>();
    ASSERT_EQ(v.size(), 6u) << row.name;
    const int32_t corner[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {row.u0, row.u1, row.u1, row.u0};
    const float vs[4] = {row.v0, row.v0, row.v1, row.v1};
    for (int32_t i = 0; i < 6; ++i) {
      const int32_t k = corner[i];
      EXPECT_EQ(v[i].u, us[k]) << row.name << " " << i;
      EXPECT_EQ(v[i].v, vs[k]) << row.name << " " << i;
      EXPECT_EQ(v[i].colour, row.colours[k]) << row.name << " " << i;
      EXPECT_EQ(v[i].x, row.corners.x[k]) << row.name << " " << i;
      EXPECT_EQ(v[i].y, row.corners.y[k]) << row.name << " " << i;
      EXPECT_EQ(v[i].z, row.depth) << row.name << " " << i;
    }
  }
  g_DrawStates.draw_depth = 0.0f;
}

}  // namespace
