// The sprite entries of compiled code: Draw_Self with the instance's own
// image values, Draw_Sprite's sub-image and errors; and the pixels they put
// on the headless device from a writer-built data file.
#include "runner/graphics/sprites/draw_sprites.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runner/graphics/sprites/sprite.h"
#include "runner/render/frame.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/instance_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Image;
using graphics_test::Solid;
using render_test::Near;
using test_support::RaisedMessage;

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;

class DrawSpritesTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Sprite 0: two 4 x 4 frames, red and blue. Sprite 1: a 6 x 6 frame
    // whose red 2 x 2 block sits at (3, 1), origin (3, 3).
    datafile::SpriteRecord pair;
    pair.name = "spr_pair";
    pair.width = pair.height = 4;
    datafile::SpriteRecord dot;
    dot.name = "spr_dot";
    dot.width = dot.height = 6;
    dot.x_origin = dot.y_origin = 3;
    ASSERT_TRUE(LoadSprites({Solid(4, 4, kRed), Solid(4, 4, kBlue), Image(6, 6, kRed, 3, 1, 5, 3)},
                            {graphics_test::SpriteEntry{pair, {0, 1}},
                             graphics_test::SpriteEntry{dot, {2}}}))
        << output.text;
    instance = new CInstance(30, 20, 100001, -1, false);
    InstanceTable_Insert(instance);
  }
  void TearDown() override {
    test_support::FreeInstancesAndRoom();
    GraphicsTest::TearDown();
  }

  // One frame cleared to black, drawn and presented; the back buffer.
  template <typename Draw>
  std::vector<uint32_t> Frame(Draw draw) {
    EXPECT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    draw();
    EXPECT_TRUE(GR_D3D_PresentFrame(true));
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
    return pixels[size_t(y) * kWidth + size_t(x)];
  }

  CInstance* instance = nullptr;
};

TEST_F(DrawSpritesTest, DrawSelfUsesTheInstancesImageValues) {
  instance->sprite_index = 0;
  instance->image_index = 3.7f;  // frame 1
  instance->image_xscale = 2.0f;
  instance->image_yscale = -1.0f;
  instance->image_angle = 90.0f;
  instance->image_blend = 0x00FF00;
  instance->image_alpha = 0.5f;
  Draw_Self(instance);
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u * float(page.width), float(page.entries[1].x));
  EXPECT_EQ(v[0].colour, 0x7F00FF00u);
  // Top-right corner (8, 0) after the scales, a quarter turn
  // counter-clockwise about (30, 20): straight up.
  EXPECT_NEAR(v[1].x, 30.0f, 1e-4f);
  EXPECT_NEAR(v[1].y, 12.0f, 1e-4f);
  EXPECT_NEAR(v[2].x, 26.0f, 1e-4f);  // bottom-right: (8, -4)

  instance->sprite_index = 7;
  EXPECT_EQ(RaisedMessage([&] { Draw_Self(instance); }), "Trying to draw non-existing sprite.");
  instance->sprite_index = -1;
  EXPECT_EQ(RaisedMessage([&] { Draw_Self(instance); }), "Trying to draw non-existing sprite.");
}

TEST_F(DrawSpritesTest, DrawSpriteTakesTheInstancesFrameForANegativeSubImage) {
  instance->image_index = -2.5f;  // truncated to -2, which wraps to frame 0
  Draw_Sprite(instance, 0, -1, 10, 10);
  std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u * float(page.width), float(page.entries[0].x));
  instance->image_index = 1.0f;
  Draw_Sprite(instance, 0, -1, 10, 10);
  v = Batched<Vertex24>();
  EXPECT_FLOAT_EQ(v[0].u * float(page.width), float(page.entries[1].x));
  EXPECT_EQ(RaisedMessage([&] { Draw_Sprite(instance, 5, 0, 0, 0); }), "Unable to render sprite 5\n");
}

TEST_F(DrawSpritesTest, SpritesAtWholePixelsGiveTheirExactColoursAndBlendWithTheDrawAlpha) {
  std::vector<uint32_t> pixels = Frame([] {
    Draw_Sprite(nullptr, 0, 0, 4, 4);
    Draw_Sprite(nullptr, 0, 1, 10, 4);
    Draw_Sprite(nullptr, 1, 0, 20, 20);  // block at (20, 18)..(22, 20)
  });
  EXPECT_EQ(At(pixels, 4, 4), kRed);
  EXPECT_EQ(At(pixels, 7, 7), kRed);
  EXPECT_EQ(At(pixels, 8, 8), kBlack);
  EXPECT_EQ(At(pixels, 10, 4), kBlue);
  EXPECT_EQ(At(pixels, 13, 7), kBlue);
  EXPECT_EQ(At(pixels, 9, 4), kBlack);
  EXPECT_EQ(At(pixels, 20, 18), kRed);
  EXPECT_EQ(At(pixels, 21, 19), kRed);
  EXPECT_EQ(At(pixels, 19, 18), kBlack);
  EXPECT_EQ(At(pixels, 22, 19), kBlack);
  EXPECT_EQ(At(pixels, 20, 20), kBlack);

  Draw_SetAlpha(0.5f);
  pixels = Frame([] { Draw_Sprite(nullptr, 0, 1, 4, 4); });
  // 127 / 255 of blue over black (the target's alpha blends too).
  EXPECT_TRUE(Near(At(pixels, 5, 5) & 0xFFFFFF, 0x7F0000)) << std::hex << At(pixels, 5, 5);
  EXPECT_EQ(At(pixels, 12, 5), kBlack);
}

}  // namespace
