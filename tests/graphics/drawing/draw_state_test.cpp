// The draw state: circle precision and its tables, the alpha byte, and the
// corner colours of textured quads with their per-alpha cache and corner ids.
#include "runner/graphics/drawing/draw_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/collected_test.h"

namespace {

using DrawStateTest = test_support::CollectedTest;

TEST_F(DrawStateTest, CirclePrecisionIsAMultipleOfFourWithinFourAndSixtyFour) {
  const struct {
    int32_t asked, kept;
  } cases[] = {{3, 4}, {4, 4}, {25, 24}, {26, 24}, {63, 60}, {64, 64}, {100, 64}};
  for (const auto& c : cases) {
    Draw_SetCirclePrecision(c.asked);
    EXPECT_EQ(Draw_GetCirclePrecision(), c.kept) << c.asked;
    // Entry n closes the circle exactly; n/4 is the quarter turn.
    EXPECT_EQ(g_DrawState.circle_cos[c.kept], g_DrawState.circle_cos[0]);
    EXPECT_EQ(g_DrawState.circle_sin[c.kept], g_DrawState.circle_sin[0]);
    EXPECT_NEAR(g_DrawState.circle_sin[c.kept / 4], 1.0f, 1e-6f);
    EXPECT_NEAR(g_DrawState.circle_cos[c.kept / 2], -1.0f, 1e-6f);
  }
}

TEST_F(DrawStateTest, AlphaIsClampedAndTruncatedIntoTheColour) {
  const struct {
    float asked;
    int32_t byte;
    float read;
  } cases[] = {{1.5f, 255, 1.0f}, {0.5f, 127, 127.0f / 255.0f}, {-2.0f, 0, 0.0f},
               {NAN, 0, 0.0f}};
  for (const auto& c : cases) {
    Draw_SetColour(0x123456);
    Draw_SetAlpha(c.asked);
    EXPECT_EQ(g_DrawState.alpha, c.byte) << c.asked;
    EXPECT_EQ(Draw_GetAlpha(), c.read) << c.asked;
    EXPECT_EQ(Draw_GetColour(), uint32_t(c.byte) << 24 | 0x123456) << c.asked;
  }
  // A colour set later takes the alpha as it stands.
  Draw_SetAlpha(0.5f);
  Draw_SetColour(0xFFAABBCC);
  EXPECT_EQ(Draw_GetColour(), 0x7FAABBCCu);
}

TEST_F(DrawStateTest, QuadColoursCarryTheCornerIdsInTheLowRedAndBlueBits) {
  const uint32_t* plain = Draw_GetQuadColours(0xFFFFFF, 1.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(plain[i], 0xFFFFFFFFu);
  g_DrawState.corner_id = true;
  const uint32_t* white = Draw_GetQuadColours(0xFFFFFF, 1.0f);
  EXPECT_EQ(white[0], 0xFFFEFFFEu);
  EXPECT_EQ(white[1], 0xFFFEFFFFu);
  EXPECT_EQ(white[2], 0xFFFFFFFEu);
  EXPECT_EQ(white[3], 0xFFFFFFFFu);
  // Another alpha rebuilds the white sets; the tagged corners follow it.
  const uint32_t* half = Draw_GetQuadColours(0xFFFFFF, 0.5f);
  EXPECT_EQ(half[0], 0x7FFEFFFEu);
  EXPECT_EQ(half[3], 0x7FFFFFFFu);
  // Other colours: the same bits set on the colour itself.
  const uint32_t* red = Draw_GetQuadColours(0x0000FF, 2.0f);
  EXPECT_EQ(red[0], 0xFF0000FEu);
  EXPECT_EQ(red[1], 0xFF0000FFu);
  EXPECT_EQ(red[2], 0xFF0100FEu);
  EXPECT_EQ(red[3], 0xFF0100FFu);
  g_DrawState.corner_id = false;
  const uint32_t* faint = Draw_GetQuadColours(0x0000FF, -1.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(faint[i], 0x000000FFu);
}

}  // namespace
