// The geometry tests behind the point_in_* and rectangle_in_* builtins,
// with the exact edge rule of point_in_triangle.
#include "runner/world/instances/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "runner/world/instances/builtins_instance_families.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::Real;

// Only (0, 0) and the points on the two edges meeting there count as inside. The diagonal points
// (8, 8) and (4, 12), the far vertices (16, 0) and (0, 16), and (9, 9) beyond the diagonal are
// outside.
TEST(GeometryTest, PointInTriangleTakesTheEdgesThroughTheFirstVertexOnly) {
  // Triangle (0, 0), (16, 0), (0, 16), where every step is exact: edge
  // x2-x3 is the diagonal.
  struct Case {
    float px, py;
    bool inside;
  } cases[] = {
      {8, 8, false},  {4, 12, false}, {0, 0, true},  {8, 0, true},   {0, 8, true},
      {16, 0, false}, {0, 16, false}, {1, 1, true},  {-1, 1, false}, {9, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    EXPECT_EQ(Geometry_PointInTriangle(c.px, c.py, 0, 0, 16, 0, 0, 16), c.inside);
  }
  // Collinear vertices give no triangle, so even a point on that line is outside.
  EXPECT_FALSE(Geometry_PointInTriangle(1, 1, 0, 0, 1, 1, 2, 2)) << "degenerate";
  EXPECT_FALSE(Geometry_PointInTriangle(0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(GeometryTest, RectanglesAgainstRectanglesCirclesAndTriangles) {
  // The corners are not reordered, so a rectangle given right to left holds nothing. Edges are
  // inclusive: (10, 0) lies on the border of (0, 0)-(10, 10).
  EXPECT_FALSE(Geometry_PointInRectangle(5, 5, 10, 10, 0, 0)) << "right to left holds nothing";
  EXPECT_TRUE(Geometry_PointInRectangle(10, 0, 0, 0, 10, 10));
  // (3, 4) is exactly 5 from the centre and counts as inside; raising y to 4.01 puts it outside.
  EXPECT_TRUE(Geometry_PointInCircle(3, 4, 0, 0, 5));
  EXPECT_FALSE(Geometry_PointInCircle(3, 4.01f, 0, 0, 5));

  // r[0..3] is the first rectangle and r[4..7] the second. Reversed corners still give INSIDE, so
  // this test orders them. A large first rectangle around a small second one gives OVERLAP, not
  // INSIDE. Sharing only the corner (5, 5) is OVERLAP; a gap from 5 to 6 is APART.
  struct Case {
    float r[8];
    int32_t result;
  } rectangles[] = {
      {{0, 0, 10, 10, 0, 0, 10, 10}, GEOMETRY_INSIDE},
      {{10, 10, 0, 0, 0, 10, 10, 0}, GEOMETRY_INSIDE},
      {{0, 10, 30, 20, 10, 0, 20, 30}, GEOMETRY_OVERLAP},  // plus sign
      {{0, 0, 40, 40, 10, 10, 20, 20}, GEOMETRY_OVERLAP},
      {{0, 0, 5, 5, 5, 5, 9, 9}, GEOMETRY_OVERLAP},
      {{0, 0, 5, 5, 6, 0, 9, 9}, GEOMETRY_APART},
  };
  for (const Case& c : rectangles) {
    const float* r = c.r;
    EXPECT_EQ(Geometry_RectangleInRectangle(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]),
              c.result)
        << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
  }

  // All four corners are exactly 5 from the centre, so the rectangle counts as inside.
  EXPECT_EQ(Geometry_RectangleInCircle(-3, -4, 3, 4, 0, 0, 5), GEOMETRY_INSIDE) << "corners on it";
  EXPECT_EQ(Geometry_RectangleInCircle(0, 0, 10, 10, 0, 0, 5), GEOMETRY_OVERLAP);
  EXPECT_EQ(Geometry_RectangleInCircle(10, 10, 20, 20, 0, 0, 5), GEOMETRY_APART);

  // Unlike two rectangles sharing a corner, a rectangle touching the triangle only at a vertex is
  // APART.
  EXPECT_EQ(Geometry_RectangleInTriangle(10, 0, 20, 10, 0, 0, 10, 0, 0, 10), GEOMETRY_APART)
      << "touching at (10, 0)";
  EXPECT_EQ(Geometry_RectangleInTriangle(1, 1, 2, 2, 0, 0, 10, 0, 0, 10), GEOMETRY_INSIDE);
  EXPECT_EQ(Geometry_RectangleInTriangle(4, 4, 8, 8, 0, 0, 10, 0, 0, 10), GEOMETRY_OVERLAP);
  EXPECT_EQ(Geometry_RectangleInTriangle(-5, -5, 20, 20, 0, 0, 10, 0, 0, 10), GEOMETRY_OVERLAP)
      << "no corner inside, no axis separates";
}

// The function table holds only the geometry builtins while each test runs, and it is emptied
// again afterwards.
class GeometryRowsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Function_Geometry_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }
};

TEST_F(GeometryRowsTest, RowsReadSinglePrecisionArguments) {
  using test_support::CallReal;
  // (0, 5) lies on the edge through the first vertex, so the result is 1.
  EXPECT_EQ(CallReal("point_in_triangle",
                     {Real(0), Real(5), Real(0), Real(0), Real(10), Real(0), Real(0), Real(10)}),
            1.0);
  // The plus-sign case from above comes back as 2, its overlap result.
  EXPECT_EQ(CallReal("rectangle_in_rectangle", {Real(0), Real(10), Real(30), Real(20), Real(10),
                                                 Real(0), Real(20), Real(30)}),
            2.0);
  EXPECT_EQ(CallReal("point_in_circle", {Real(3), Real(4), Real(0), Real(0), Real(5)}), 1.0);
}

// An argument of any kind a number is read from counts as that number, in
// every place; undefined is refused.
TEST_F(GeometryRowsTest, EveryPlaceReadsEveryNumberKind) {
  using namespace test_support;
  // (0, 5) on the edge through the first vertex of (0, 0), (10, 0), (0, 10);
  // (0, 11) outside.
  const int32_t inside[8] = {0, 5, 0, 0, 10, 0, 0, 10};
  const int32_t outside[8] = {0, 11, 0, 0, 10, 0, 0, 10};
  using Make = RValue (*)(int32_t);
  // Bool can only hold 0 or 1, so other numbers fall back to Real for that kind. The last kind,
  // undefined, must be refused.
  const Make kinds[] = {
      [](int32_t n) { return Real(n); },
      [](int32_t n) { return Int32(n); },
      [](int32_t n) { return Int64(n); },
      [](int32_t n) { return n <= 1 ? Bool(n != 0) : Real(n); },
      [](int32_t n) { return String(std::to_string(n).c_str()); },
      [](int32_t) { return Undefined(); },
  };
  // Each of the eight argument places in turn takes each kind of value while the other places stay
  // Real.
  for (int32_t at = 0; at < 8; ++at) {
    for (size_t kind = 0; kind < std::size(kinds); ++kind) {
      // Fresh values for each call: the call releases its arguments.
      auto call = [&](const int32_t (&numbers)[8]) {
        std::array<RValue, 8> a;
        for (int32_t k = 0; k < 8; ++k) {
          a[size_t(k)] = k == at ? kinds[kind](numbers[k]) : Real(numbers[k]);
        }
        return CallReal("point_in_triangle", {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
      };
      if (kind + 1 == std::size(kinds)) {
        EXPECT_TRUE(ReportsError([&] { call(inside); })) << at;
        continue;
      }
      // Both the inside and the outside point are checked, so a kind read as a wrong number would
      // flip one of them.
      EXPECT_EQ(call(inside), 1.0) << at << " kind " << kind;
      EXPECT_EQ(call(outside), 0.0) << at << " kind " << kind;
    }
  }
}

}  // namespace
