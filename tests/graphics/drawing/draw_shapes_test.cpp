// Immediate-mode shapes as the batch receives them: circles and ellipses
// by precision, rectangles with the pixel offset on the second corner,
// round rectangles, wide lines, and the health bar's colours.
#include "runner/graphics/drawing/draw_shapes.h"

#include <gtest/gtest.h>

#include "runner/graphics/drawing/draw_state.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;

class DrawShapesTest : public GraphicsTest {};

TEST_F(DrawShapesTest, CirclesAreTrianglesFromTheCentreOrAClosedStrip) {
  Draw_SetColour(0x00FF00);
  Draw_Circle(20, 20, 10, false);
  int32_t kind = 0;
  std::vector<Vertex16> v = Batched<Vertex16>(&kind);
  EXPECT_EQ(kind, PRIMITIVE_TRIANGLE_LIST);
  ASSERT_EQ(v.size(), 72u);
  // Centre, then points i and i + 1, with the pixel offset.
  EXPECT_FLOAT_EQ(v[0].x, 21.0f);
  EXPECT_FLOAT_EQ(v[1].x, 31.0f);
  EXPECT_EQ(v[0].colour, 0xFF00FF00u);
  Draw_Circle(20, 20, 10, true);
  v = Batched<Vertex16>(&kind);
  EXPECT_EQ(kind, PRIMITIVE_LINE_STRIP);
  ASSERT_EQ(v.size(), 25u);
  EXPECT_EQ(v[0].x, v[24].x);
  EXPECT_EQ(v[0].y, v[24].y);
}

TEST_F(DrawShapesTest, RectanglesTakeTheOffsetOnTheSecondCornerAndStepOffWholePixels) {
  const struct {
    float x1, y1, x2, y2, low, high;
  } cases[] = {{0, 0, 10, 10, 0, 11.01f}, {10, 10, 0, 0, 1, 10.01f}, {0, 0, 9.5f, 9.5f, 0, 10.5f}};
  for (const auto& c : cases) {
    Draw_RectangleCurrentColour(c.x1, c.y1, c.x2, c.y2, false);
    int32_t kind = 0;
    const std::vector<Vertex24> v = Batched<Vertex24>(&kind);
    EXPECT_EQ(kind, PRIMITIVE_TRIANGLE_FAN);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_FLOAT_EQ(v[0].x, c.low) << c.x1;
    EXPECT_FLOAT_EQ(v[0].y, c.low);
    EXPECT_FLOAT_EQ(v[2].x, c.high);
    EXPECT_FLOAT_EQ(v[2].y, c.high);
    EXPECT_EQ(v[4].x, v[0].x);
  }
  // The outline: a closed strip, then its four corners as points.
  Draw_RectangleCurrentColour(0, 0, 10, 10, true);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].vertexCount, 5);
  EXPECT_EQ(draws[1].vertexCount, 4);
}

TEST_F(DrawShapesTest, RoundRectanglesWithRadiiPastTheirSizeBecomeEllipses) {
  Draw_SetCirclePrecision(16);
  Draw_RoundRect(0, 0, 20, 10, 100, 100, false);
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 22u);
  // Every arc centred on the middle: the first point is the right end of
  // the ellipse's horizontal axis.
  EXPECT_NEAR(v[0].x, 11.005f, 1e-4f);
  EXPECT_NEAR(v[1].x, 21.01f, 1e-4f);
  EXPECT_EQ(v[21].x, v[1].x);
}

TEST_F(DrawShapesTest, WideLinesOfNoLengthDrawNothing) {
  Draw_LineWidth(5, 5, 5, 5, 4);
  Draw_LineWidthColour(5, 5, 5, 5, 4, 0xFF, 0xFF00);
  EXPECT_TRUE(Batched<Vertex16>().empty());
  Draw_LineWidthColour(0, 0, 10, 0, 4, 0x0000FF, 0x00FF00);
  const std::vector<Vertex16> v = Batched<Vertex16>();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].y, 3.0f);
  EXPECT_FLOAT_EQ(v[2].y, -1.0f);
  EXPECT_EQ(v[1].colour, 0xFF00FF00u);
  EXPECT_EQ(v[3].colour, 0xFF0000FFu);
  Draw_Arrow(3, 3, 3, 3, 5);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawShapesTest, HealthbarsShrinkAndMixTheirColours) {
  const struct {
    float amount;
    int32_t direction;
    size_t draws;
    uint32_t colour;  // of the bar, alpha from the draw alpha
    float x1, x2;
  } cases[] = {
      // Past half: mid to max; below: min to mid; each channel rounded.
      {75, 0, 2, 0xFF804000, 10, 86.01f},
      {25, 0, 2, 0xFF004080, 10, 36.01f},
      {50, 1, 2, 0xFF008000, 60, 111.01f},
      {150, 2, 2, 0xFFFF0000, 10, 111.01f},
      // Only the back.
      {0, 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Draw_Healthbar(10, 10, 110, 20, c.amount, 0x000000, 0x0000FF, 0x008000, 0xFF0000,
                   c.direction, true, false);
    const std::vector<GpuDrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), c.draws) << c.amount;
    if (c.draws < 2) continue;
    // The bar's fan, expanded by the batch: (0, 1, 2) first.
    Vertex24 corners[3];
    std::memcpy(corners, draws[1].vertices.data(), sizeof corners);
    EXPECT_EQ(corners[0].colour, c.colour) << c.amount;
    EXPECT_FLOAT_EQ(corners[0].x, c.x1) << c.amount;
    EXPECT_FLOAT_EQ(corners[2].x, c.x2) << c.amount;
  }
  // With the border: the back's and the bar's outlines too.
  Draw_Healthbar(10, 10, 110, 20, 40, 0, 0xFF, 0xFF00, 0xFF0000, 0, true, true);
  EXPECT_EQ(Draws().size(), 6u);
}

}  // namespace
