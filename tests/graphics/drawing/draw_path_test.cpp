// Path drawing: one vertex per 4 pixels of length (halves to even), one
// more for a closed path, placed absolutely or from the path's start.
#include "runner/graphics/drawing/draw_path.h"

#include <gtest/gtest.h>

#include "runner/world/instances/path.h"
#include "tests/support/graphics_test_support.h"

namespace {

class DrawPathTest : public graphics_test::GraphicsTest {};

TEST_F(DrawPathTest, VertexCountFollowsTheLength) {
  struct Case {
    float end_x;
    bool closed;
    size_t vertices;
  };
  // Closed paths run back to the start: (5, 0) closed is 10 long.
  const Case kCases[] = {{10, false, 2}, {5, true, 3}, {6, false, 2}, {1, false, 0}};
  for (const Case& c : kCases) {
    CPath path;
    path.AddPoint(0, 0, 100);
    path.AddPoint(c.end_x, 0, 100);
    path.SetClosed(c.closed);
    Draw_Path(&path, 0, 0, true);
    int32_t kind = -1;
    const auto v = Batched<Vertex16>(&kind);
    EXPECT_EQ(v.size(), c.vertices) << c.end_x;
    if (!v.empty()) {
      EXPECT_EQ(kind, PRIMITIVE_LINE_STRIP);
    }
  }
}

TEST_F(DrawPathTest, RelativeDrawingMovesTheStartToThePoint) {
  CPath path;
  path.AddPoint(10, 20, 100);
  path.AddPoint(30, 20, 100);
  path.SetClosed(false);
  Draw_Path(&path, 5, 6, true);
  auto v = Batched<Vertex16>();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_FLOAT_EQ(v[0].x, 15);
  EXPECT_FLOAT_EQ(v[0].y, 26);
  Draw_Path(&path, 5, 6, false);
  v = Batched<Vertex16>();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_FLOAT_EQ(v[0].x, 5);
  EXPECT_FLOAT_EQ(v[0].y, 6);
  EXPECT_FLOAT_EQ(v[1].x, 9);
}

}  // namespace
