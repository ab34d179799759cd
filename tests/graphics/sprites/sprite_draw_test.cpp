// Sprite draws: the frame choice, culling against the visible rectangle,
// the culling radius, strips cut from one image, and what each kind and
// nine-slice sprites do on each operation.
#include <gtest/gtest.h>

#include <limits>

#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/matrix.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;

class SpriteDrawTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    datafile::SpriteRecord record;
    record.name = "spr_four";
    record.width = record.height = 8;
    ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF), Solid(8, 8, 0xFF00FF00),
                             Solid(8, 8, 0xFFFF0000), Solid(8, 8, 0xFFFFFFFF)},
                            {graphics_test::SpriteEntry{record, {0, 1, 2, 3}}}))
        << output.text;
    sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
  }

  // The page column of the frame drawn last.
  float DrawnU() {
    const std::vector<Vertex24> v = Batched<Vertex24>();
    return v.empty() ? -1.0f : v[0].u * float(page.width);
  }

  CSprite* sprite = nullptr;
};

TEST_F(SpriteDrawTest, FramesWrapAndExtendedDrawsRoundTheFrameDown) {
  const struct {
    float frame;
    int32_t drawn;
  } cases[] = {{0, 0}, {5, 1}, {-1, 3}, {-1.5f, 2}, {2.9f, 2}, {-4, 0}};
  for (const auto& c : cases) {
    sprite->DrawExt(c.frame, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnU(), float(page.entries[size_t(c.drawn)].x)) << c.frame;
  }
  EXPECT_EQ(sprite->GetTexture(-1), int64_t(reinterpret_cast<uintptr_t>(sprite->entries[3])));
}

TEST_F(SpriteDrawTest, SpritesOutsideTheViewByMoreThanTheirRadiusAreSkipped) {
  // An 8 x 8 frame about (0, 0): radius ceil(sqrt(128)) = 12, scaled by the
  // larger scale for extended draws.
  ASSERT_EQ(sprite->culling_radius, 12);
  const struct {
    float x, y, scale;
    bool drawn;
  } cases[] = {{-11.5f, 10, 1, true},  {-12.5f, 10, 1, false}, {-23, 10, 2, true},
               {-25, 10, 2, false},    {75.5f, 10, 1, true},   {76.5f, 10, 1, false},
               {10, 59.5f, 1, true},   {10, 60.5f, 1, false},  {10, -25, -2, false}};
  for (const auto& c : cases) {
    sprite->DrawExt(0, c.x, c.y, c.scale, c.scale, 0, 0xFFFFFF, 1);
    EXPECT_EQ(!Batched<Vertex24>().empty(), c.drawn) << c.x << ", " << c.y << " x" << c.scale;
  }
  // Forced draw depth switches culling off for extended draws only.
  g_DrawStates.force_draw_depth = true;
  sprite->DrawExt(0, -100, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_FALSE(Batched<Vertex24>().empty());
  sprite->Draw(0, -100, 10);
  EXPECT_TRUE(Batched<Vertex24>().empty());
  g_DrawStates.force_draw_depth = false;
  ViewCullingOff = true;
  sprite->Draw(0, -100, 10);
  EXPECT_FALSE(Batched<Vertex24>().empty());
}

// The culling rectangle is carried through the world matrix anew whenever
// the world (as matrix_set sets it) or the view moved since the last draw;
// a draw at x = -20 reaches the default view only through either.
TEST_F(SpriteDrawTest, CullingFollowsTheWorldAndTheViewBetweenDraws) {
  const struct {
    float world_x;  // the world's translation
    float view_x;   // the view region's left
    bool drawn;
  } steps[] = {{0, 0, false},  {40, 0, true},   {0, 0, false}, {0, -30, true},
               {0, 0, false},  {0, 0, false},   {40, 0, true}, {40, 0, true},
               {40, 60, false}, {0, 60, false}, {0, 0, false}};
  for (const auto& step : steps) {
    GR_D3D_SetViewProjection(step.view_x, 0, float(kWidth), float(kHeight), 0);
    GR_D3D_InvalidateViewBounds();
    Matrix world;
    Matrix_SetIdentity(&world);
    world.m[12] = step.world_x;
    GR_D3D_InvalidateViewBounds();
    GR_D3D_SetMatrix(MATRIX_WORLD, &world);
    sprite->Draw(0, -20, 10);
    EXPECT_EQ(!Batched<Vertex24>().empty(), step.drawn) << step.world_x << ", " << step.view_x;
  }
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_D3D_SetMatrix(MATRIX_WORLD, &identity);
}

TEST_F(SpriteDrawTest, TheCullingRadiusReachesTheFarthestCornerRoundedUp) {
  CSprite s;
  s.width = 10;
  s.height = 10;
  s.ComputeCullingRadius();
  EXPECT_EQ(s.culling_radius, 15);
  s.x_origin = 5;
  s.y_origin = 5;
  s.ComputeCullingRadius();
  EXPECT_EQ(s.culling_radius, 8);
}

TEST_F(SpriteDrawTest, AStripDropsTheColumnsLeftOver) {
  const struct {
    int32_t frames, width, count;
  } cases[] = {{3, 33, 3}, {0, 100, 1}, {-2, 100, 1}, {1000, 1, 100}};
  const std::vector<uint32_t> pixels(100 * 4, 0xFF00FF00);
  for (const auto& c : cases) {
    CSprite s;
    SpriteLoadOptions options;
    options.frame_count = c.frames;
    ASSERT_TRUE(s.LoadFromImage(pixels.data(), 100, 4, options));
    EXPECT_EQ(s.width, c.width) << c.frames;
    EXPECT_EQ(s.frame_count, c.count) << c.frames;
    EXPECT_EQ(s.frame_texture_count, c.count);
    ASSERT_NE(s.entries, nullptr);
    EXPECT_EQ(s.entries[c.count - 1]->target_width, c.width);
    // Opaque everywhere: the automatic box is the whole frame.
    EXPECT_EQ(s.bbox_right, c.width - 1);
    EXPECT_EQ(s.bbox_bottom, 3);
  }
}

TEST_F(SpriteDrawTest, RunTimeFramesDrawFromTheirOwnTextures) {
  std::vector<uint32_t> pixels(6 * 2, 0xFF0000FF);
  CSprite s;
  SpriteLoadOptions options;
  options.frame_count = 2;
  options.x_origin = 1;
  ASSERT_TRUE(s.LoadFromImage(pixels.data(), 6, 2, options));
  s.Draw(1, 10, 10);
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].x, 9.0f);
  EXPECT_FLOAT_EQ(v[2].x, 12.0f);
  EXPECT_FLOAT_EQ(v[2].y, 12.0f);
}

TEST_F(SpriteDrawTest, NineSliceSpritesAreRefusedByPartGeneralPositionAndTiledDraws) {
  auto* data = new CNineSliceData();
  data->enabled = true;
  sprite->SetNineSliceData(data);
  const std::string refused =
      "This function can't be used to draw sprites that have nine-slice drawing enabled";
  EXPECT_EQ(test_support::RaisedMessage([&] {
              sprite->DrawPart(0, 0, 0, 4, 4, 10, 10, 1, 1, 0xFFFFFF, 1);
            }),
            refused);
  EXPECT_EQ(test_support::RaisedMessage([&] {
              sprite->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
            }),
            refused);
  // Culled first: no error.
  EXPECT_EQ(test_support::RaisedMessage([&] {
              sprite->DrawGeneral(0, 0, 0, 8, 8, -500, -500, 1, 1, 0, 0, 0, 0, 0, 1);
            }),
            "");
  // The plain draw of a nine-slice sprite is opaque white whatever the
  // draw alpha.
  Draw_SetAlpha(0.25f);
  sprite->Draw(0, 10, 10);
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 54u);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
}

TEST_F(SpriteDrawTest, KindsWithoutBitmapFramesDrawNothingAndRaiseNothing) {
  CSprite vector_sprite;
  vector_sprite.kind = SPRITE_KIND_VECTOR;
  vector_sprite.frame_count = 1;
  vector_sprite.width = vector_sprite.height = 8;
  vector_sprite.DrawPart(0, 0, 0, 4, 4, 10, 10, 1, 1, 0xFFFFFF, 1);
  vector_sprite.DrawExt(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(vector_sprite.GetTexture(0), -1);
  // A frame without an entry is reported on the debug console.
  sprite->entries[1] = nullptr;
  sprite->Draw(1, 10, 10);
  EXPECT_TRUE(Draws().empty());
  EXPECT_NE(debug_output.text.find("Error attempting to draw sprite spr_four\n"),
            std::string::npos);
}

// Any frame number comes into 0 .. count - 1: the whole part of its
// remainder, negative ones from the end, past the range wrapping round,
// what is no finite number frame 0.
TEST(SpriteWrapFrameTest, FramesWrapIntoTheSprite) {
  const struct {
    double frame;
    int32_t count, index;
  } rows[] = {
      {0, 4, 0},       {2.9, 4, 2},      {3.999, 4, 3},   {4, 4, 0},
      {5.5, 4, 1},     {9, 4, 1},        {-0.0, 4, 0},    {-0.5, 4, 3},
      {-4, 4, 0},      {-5, 4, 3},       {0.5, 1, 0},     {7.25, 1, 0},
      {1e300, 3, 0},   {-1e300, 3, 0},   {2, 3, 2},       {1e9 + 0.5, 7, 6},
      {std::numeric_limits<double>::quiet_NaN(), 4, 0},
      {std::numeric_limits<double>::infinity(), 4, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Sprite_WrapFrame(row.frame, row.count), row.index)
        << row.frame << " of " << row.count;
  }
}

}  // namespace
