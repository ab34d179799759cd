// Tilemap drawing: the texture corners of mirrored, flipped and rotated
// tiles, the first visible column, the frame table's animation, tile
// indices beyond the tileset, and a 2 x 2 map drawn on the headless device.
#include "runner/views/screen/draw_tilemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_pools.h"
#include "tests/render/render_test_support.h"
#include "tests/views/screen/tileset_fixture.h"
#include "tests/views/screen/views_test_support.h"

namespace {

using render_test::Near;

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

TEST(TileCornersTest, MirrorFlipAndRotateMoveTheCorners) {
  TilesetTextureSetup s;
  s.tile_u = s.tile_v = s.u_stride = s.v_stride = 1.0f;
  // Tile 0 spans u 0..1 and v 0..1: L = 0, R = 1, T = 0, B = 1.
  const struct {
    uint32_t word;
    float u[4], v[4];  // top left, top right, bottom left, bottom right
  } cases[] = {
      {0, {0, 1, 0, 1}, {0, 0, 1, 1}},
      {TILE_MIRROR, {1, 0, 1, 0}, {0, 0, 1, 1}},
      {TILE_FLIP, {0, 1, 0, 1}, {1, 1, 0, 0}},
      // Mirrored, then rotated: TL = (R, B), TR = (R, T), BR = (L, T), BL = (L, B).
      {TILE_MIRROR | TILE_ROTATE, {1, 1, 0, 0}, {1, 0, 1, 0}},
      {TILE_ROTATE, {0, 0, 1, 1}, {1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    const TileCorners corners = Tile_Corners(s, 0, 4, c.word);
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(corners.u[k], c.u[k]) << std::hex << c.word << " corner " << k;
      EXPECT_EQ(corners.v[k], c.v[k]) << std::hex << c.word << " corner " << k;
    }
  }
}

class DrawTilemapTest : public views_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Texture tiles 1, 2, 3 on the top row, 4 below tile 0 (tile 0 is never
    // shown): red, green, blue, white.
    std::vector<uint32_t> pixels(64 * 32, kBlack);
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    for (int32_t tile = 1; tile <= 4; ++tile) {
      const int32_t left = (tile % 4) * 16;
      const int32_t top = (tile / 4) * 16;
      for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) pixels[size_t(top + y) * 64 + left + x] = colours[tile - 1];
      }
    }
    tileset.background->texture_id =
        GR_Texture_CreateFromPixels(64, 32, pixels.data(), int32_t(pixels.size() * 4));
    element.tileset_index = 0;
    element.width = element.height = 2;
    element.cells = cells;
  }
  void TearDown() override {
    element.cells = nullptr;
    DeviceTest::TearDown();
  }

  std::vector<uint32_t> Frame(float x, float y) {
    EXPECT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    View_DrawTilemap({0, 0, kWidth, kHeight}, nullptr, &element, x, y, 0.0f);
    GR_D3D_FlushVerts();
    EXPECT_TRUE(GR_D3D_PresentFrame(true));
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
    return pixels[size_t(y) * kWidth + size_t(x)];
  }

  // Four frames per tile: index i shows tile i in frame 0, tile 5 - i in
  // frame 1, nothing in frames 2 and 3; index 5 is past the tile count.
  tileset_test::Tileset tileset{{16, 16, 4, 5, 4},
                                {0, 0, 0, 0, 1, 4, 0, 0, 2, 3, 0, 0, 3, 2, 0, 0, 4, 1, 0, 0}};
  uint32_t cells[4] = {1, 2, 3, 4};
  CLayerTilemapElement element;
};

TEST_F(DrawTilemapTest, TwoByTwoMapFillsItsQuadrants) {
  const std::vector<uint32_t> p = Frame(0, 0);
  EXPECT_TRUE(Near(At(p, 8, 8), kRed)) << std::hex << At(p, 8, 8);
  EXPECT_TRUE(Near(At(p, 24, 8), kGreen)) << std::hex << At(p, 24, 8);
  EXPECT_TRUE(Near(At(p, 8, 24), kBlue)) << std::hex << At(p, 8, 24);
  EXPECT_TRUE(Near(At(p, 24, 24), kWhite)) << std::hex << At(p, 24, 24);
  EXPECT_EQ(At(p, 40, 8), kBlack);
}

TEST_F(DrawTilemapTest, TheAnimationFrameChoosesTheShownTile) {
  element.frame = 1.7f;  // frame 1
  const std::vector<uint32_t> p = Frame(0, 0);
  EXPECT_TRUE(Near(At(p, 8, 8), kWhite));
  EXPECT_TRUE(Near(At(p, 24, 24), kRed));
  element.frame = 2.0f;
  EXPECT_EQ(At(Frame(0, 0), 8, 8), kBlack);
}

TEST_F(DrawTilemapTest, MasksAndIndicesPastTheTileCount) {
  cells[0] = 1 | TILE_MIRROR;
  cells[1] = 5;  // past the tile count: skipped, never read
  element.mask = TILEMAP_DEFAULT_MASK & ~TILE_INDEX_MASK;  // every index masked to empty
  EXPECT_EQ(At(Frame(0, 0), 8, 8), kBlack);
  element.mask = TILEMAP_DEFAULT_MASK;
  const std::vector<uint32_t> p = Frame(0, 0);
  EXPECT_TRUE(Near(At(p, 8, 8), kRed));
  EXPECT_EQ(At(p, 24, 8), kBlack);
}

TEST_F(DrawTilemapTest, TheFirstVisibleColumnAtMinusFive) {
  // Column 0 reaches from -5 to 11 and is drawn; its right part shows.
  const std::vector<uint32_t> p = Frame(-5, 0);
  EXPECT_TRUE(Near(At(p, 2, 8), kRed));
  EXPECT_TRUE(Near(At(p, 12, 8), kGreen));
}

TEST_F(DrawTilemapTest, ZeroSizedTilesetsDrawNothing) {
  for (int32_t* field : {&tileset.background->tile_width, &tileset.background->columns,
                         &tileset.background->frames_per_tile}) {
    const int32_t kept = *field;
    *field = 0;
    EXPECT_EQ(At(Frame(0, 0), 8, 8), kBlack);
    *field = kept;
  }
}

}  // namespace
