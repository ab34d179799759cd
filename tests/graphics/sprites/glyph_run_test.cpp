// Glyph runs: where glyph boxes land, plain and transformed, the gradient
// across a line, sprite-font spaces and runs of no width.
#include <gtest/gtest.h>

#include <vector>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "tests/graphics/sprites/font_test_support.h"

namespace {

using font_test::FontTest;
using font_test::Glyph;

class GlyphRunTest : public FontTest {
 protected:
  // Font 0: glyphs a and b with offset 2, boxes 8 x 12, advance 10.
  void SetUp() override {
    FontTest::SetUp();
    datafile::FontRecord record = font_test::Record("fnt");
    // The arguments are code, advance 10, height 12, x, y, width 8 and offset 2.
    record.glyphs = {Glyph('a', 10, 12, 1, 1, 8, 2), Glyph('b', 10, 12, 11, 1, 8, 2)};
    // Two sprite frames are loaded for the sprite-font test.
    ASSERT_TRUE(LoadFonts({record}, /*sprite_frames=*/2)) << output.text;
    font = Font_Get(0);
  }

  struct Box {
    float left, top, right, bottom;
  };
  // The boxes of the quads since the last call.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    const std::vector<Vertex24> v = Vertices<Vertex24>();
    // Each quad is six vertices; the first is top-left and the third bottom-right.
    for (size_t i = 0; i + 6 <= v.size(); i += 6) boxes.push_back({v[i].x, v[i].y, v[i + 2].x, v[i + 2].y});
    return boxes;
  }

  CFontBL* font = nullptr;
};

TEST_F(GlyphRunTest, GlyphBoxesGrowByAPixelAndScaleAboutThePen) {
  const uint32_t run[] = {'a', 'z', 'b', 0};
  font->DrawRun(100, 50, run, 0xFFFFFF, 1.0f);
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);  // z has no glyph and does not advance
  // Left is 100 + 2 - 1 = 101, top 50 - 1, right 100 + 2 + 8 + 1 = 111, and bottom 50 + 12 + 1 =
  // 63.
  EXPECT_FLOAT_EQ(boxes[0].left, 101);
  EXPECT_FLOAT_EQ(boxes[0].top, 49);
  EXPECT_FLOAT_EQ(boxes[0].right, 111);
  EXPECT_FLOAT_EQ(boxes[0].bottom, 63);
  // After b's pen moves on by 10, its box starts at 110 + 2 - 1 = 111.
  EXPECT_FLOAT_EQ(boxes[1].left, 111);

  font->DrawRunTransformed(100, 50, run, 2, 2, 0, 0xFFFFFF, 1.0f);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // At scale 2 the same offsets double from the pen: 100 + 1 × 2 = 102, and right 100 + 11 × 2 =
  // 122.
  EXPECT_FLOAT_EQ(boxes[0].left, 102);
  EXPECT_FLOAT_EQ(boxes[0].top, 48);
  EXPECT_FLOAT_EQ(boxes[0].right, 122);
  EXPECT_FLOAT_EQ(boxes[0].bottom, 76);
  // The scaled advance is 20, so b starts at 120 + 2 = 122.
  EXPECT_FLOAT_EQ(boxes[1].left, 122);

  // A tiny angle takes the unrotated road; a quarter turn runs the line up.
  font->DrawRunTransformed(100, 50, run, 2, 2, 0.0005f, 0xFFFFFF, 1.0f);
  EXPECT_FLOAT_EQ(Boxes()[0].left, 102);
  font->DrawRunTransformed(100, 50, run, 1, 1, 90, 0xFFFFFF, 1.0f);
  const std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_NEAR(v[0].x, 99, 1e-4);
  EXPECT_NEAR(v[0].y, 49, 1e-4);
  EXPECT_NEAR(v[6].y, 39, 1e-4);  // the second glyph ten pixels up
}

TEST_F(GlyphRunTest, OneColourRunsCarryTheAlphaByteAndCornerIds) {
  const uint32_t run[] = {'a', 0};
  font->DrawRun(0, 0, run, 0x123456, 0.5f);
  std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  // An alpha of 0.5 × 255 = 127.5 is stored as 0x7F.
  EXPECT_EQ(v[0].colour, 0x7F123456u);
  // With corner ids on, bit 0 and bit 16 of each colour carry the corner: top-left clears both,
  // top-right sets bit 0, bottom-right sets bit 16, and bottom-left sets both.
  g_DrawState.corner_id = true;
  font->DrawRun(0, 0, run, 0x123456, 1.0f);
  v = Vertices<Vertex24>();
  // Corners top-left, top-right, bottom-right, then bottom-left.
  EXPECT_EQ(v[0].colour, 0xFF123456u & ~0x10001u);
  EXPECT_EQ(v[1].colour, (0xFF123456u & ~0x10001u) + 1);
  EXPECT_EQ(v[2].colour, (0xFF123456u & ~1u) | 0x10000);
  EXPECT_EQ(v[4].colour, 0xFF123456u | 0x10001);
}

TEST_F(GlyphRunTest, AGradientRunsAcrossTheWholeLine) {
  constexpr uint32_t kRed = 0x0000FF;
  constexpr uint32_t kBlue = 0xFF0000;
  constexpr uint32_t kPurple = 0x800080;
  const uint32_t run[] = {'a', 'b', 0};
  font->DrawRunColour(0, 0, run, kRed, kBlue, kBlue, kRed, 1.0f);
  std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 12u);
  const uint32_t expected[2][4] = {{kRed, kPurple, kPurple, kRed}, {kPurple, kBlue, kBlue, kPurple}};
  // Vertices 0, 1, 2 and 4 of each quad are top-left, top-right, bottom-right and bottom-left.
  static constexpr int32_t kCorner[4] = {0, 1, 2, 4};
  for (int32_t g = 0; g < 2; ++g) {
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(v[size_t(6 * g + kCorner[c])].colour & 0xFFFFFF, expected[g][c]) << g << c;
    }
  }
  font->DrawRunTransformedColour(0, 0, run, 1, 1, 0, kRed, kBlue, kBlue, kRed, 1.0f);
  v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[1].colour & 0xFFFFFF, kPurple);
  // v[7] is b's top-right, at the far end of the line.
  EXPECT_EQ(v[7].colour & 0xFFFFFF, kBlue);
}

TEST_F(GlyphRunTest, ALineOfNoWidthTakesTheFirstColour) {
  datafile::FontRecord record = font_test::Record("fnt_zero");
  // An advance of 0 makes every run of this font a line of no width.
  record.glyphs = {Glyph('a', 0, 12, 1, 1, 8, 0)};
  // SetUp has already loaded a game, so it is freed before the new font is loaded.
  FreeGame();
  ASSERT_TRUE(LoadFonts({record})) << output.text;
  const uint32_t run[] = {'a', 'a', 0};
  Font_Get(0)->DrawRunColour(0, 0, run, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
  for (const Vertex24& v : Vertices<Vertex24>()) EXPECT_EQ(v.colour & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlyphRunTest, SpriteFontSpacesAdvanceWithoutDrawing) {
  // Font 0 already holds the record font, so the map from sprite 0 lands at index 1.
  ASSERT_EQ(Font_AddFromSpriteMap(0, "AB", false, 0), 1);
  CFontBL* sprite_font = Font_Get(1);
  const uint32_t run[] = {'A', ' ', 'B', 0};
  sprite_font->DrawRun(0, 0, run, 0xFFFFFF, 1.0f);
  const std::vector<Vertex24> v = Vertices<Vertex24>();
  // The space draws no quad, so only A and B give six vertices each.
  ASSERT_EQ(v.size(), 12u);
  // Frames 8 wide, not proportional: B starts two advances on.
  EXPECT_FLOAT_EQ(v[6].x - v[0].x, 16.0f - 1.0f);
}

}  // namespace
