// Motion-planning grids: the search's neighbour order and diagonal rule,
// the path it writes, the cells it leaves, and the sizes creation refuses.
#include "runner/world/instances/motion_grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/world/instances/path.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

struct XY {
  float x, y;
  bool operator==(const XY&) const = default;
};

std::ostream& operator<<(std::ostream& out, const XY& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<XY> Points(const CPath& path) {
  std::vector<XY> points;
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    points.push_back({path.GetPoint(i).x, path.GetPoint(i).y});
  }
  return points;
}

class MotionGridTest : public test_support::CollectedTest {
 protected:
  void TearDown() override {
    MotionGrid_FreeAll();
    CollectedTest::TearDown();
  }
};

struct Cell {
  int32_t c, r;
};

struct PathCase {
  const char* name;
  std::vector<Cell> blocked;
  bool diagonal;
  XY start, goal;
  std::vector<XY> expected;  // empty: no path
};

TEST_F(MotionGridTest, PathsOnAThreeByThreeGrid) {
  // Cells of 10 x 10 from (0, 0); a cell's centre is (10c + 5, 10r + 5).
  const PathCase cases[] = {
      // The walk back from the goal takes its left neighbour first.
      {"orthogonal", {}, false, {5, 5}, {15, 15}, {{5, 5}, {5, 15}, {15, 15}}},
      {"diagonal", {}, true, {5, 5}, {15, 15}, {{5, 5}, {15, 15}}},
      // A blocked cell beside the diagonal step forbids it.
      {"corner blocked", {{1, 0}}, true, {5, 5}, {15, 15}, {{5, 5}, {5, 15}, {15, 15}}},
      {"other corner blocked", {{0, 1}}, true, {5, 5}, {15, 15}, {{5, 5}, {15, 5}, {15, 15}}},
      // Start and goal keep their exact points; the cells between are centres.
      {"around a wall",
       {{1, 0}, {1, 1}},
       false,
       {2, 3},
       {27, 8},
       {{2, 3}, {5, 15}, {5, 25}, {15, 25}, {25, 25}, {25, 15}, {27, 8}}},
      {"same cell", {}, false, {1, 1}, {8, 9}, {{1, 1}, {8, 9}}},
      {"goal walled off", {{1, 0}, {1, 1}, {1, 2}}, true, {5, 5}, {25, 5}, {}},
      {"start blocked", {{0, 0}}, false, {5, 5}, {25, 25}, {}},
      {"goal blocked", {{2, 2}}, false, {5, 5}, {25, 25}, {}},
      {"start outside", {}, false, {-1, 5}, {25, 25}, {}},
      {"goal outside", {}, false, {5, 5}, {30, 25}, {}},
  };
  for (const PathCase& t : cases) {
    SCOPED_TRACE(t.name);
    const int32_t id = MotionGrid_Create(0, 0, 3, 3, 10, 10);
    CGrid* grid = MotionGrid_Get(id);
    for (const Cell& b : t.blocked) grid->Cell(b.c, b.r) = -1;
    CPath path;
    path.AddPoint(99, 99, 100);
    const bool found = MotionGrid_Path(id, &path, int32_t(t.start.x), int32_t(t.start.y),
                                       int32_t(t.goal.x), int32_t(t.goal.y), t.diagonal);
    EXPECT_EQ(found, !t.expected.empty());
    const std::vector<XY> untouched = {{99, 99}};
    EXPECT_EQ(Points(path), t.expected.empty() ? untouched : t.expected);
    // Outside a search every cell is free or blocked.
    for (int32_t k = 0; k < grid->cell_count; ++k) {
      EXPECT_TRUE(grid->cells[k] == 0 || grid->cells[k] == -1) << k;
    }
    MotionGrid_Destroy(id);
  }
}

TEST_F(MotionGridTest, LongSearchGrowsTheQueue) {
  // From the middle of an open 1100 x 1100 grid the frontier passes 4096
  // cells long before the corner is reached.
  const int32_t id = MotionGrid_Create(0, 0, 1100, 1100, 1, 1);
  CPath path;
  ASSERT_TRUE(MotionGrid_Path(id, &path, 550, 550, 0, 0, true));
  EXPECT_EQ(path.GetPointCount(), 551);
  EXPECT_EQ(Points(path).front(), (XY{550, 550}));
  EXPECT_EQ(Points(path)[1], (XY{549, 549}));
  EXPECT_EQ(Points(path).back(), (XY{0, 0}));
}

TEST_F(MotionGridTest, RectanglesClipToTheGrid) {
  const int32_t id = MotionGrid_Create(100, 100, 4, 2, 10, 10);
  CGrid* grid = MotionGrid_Get(id);
  // Ends less than a cell left of the grid still reach column 0.
  grid->SetRectangle(135, 115, 95, 500, -1);
  const int32_t expected[4][2] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}};
  for (int32_t c = 0; c < 4; ++c) {
    for (int32_t r = 0; r < 2; ++r) EXPECT_EQ(grid->Cell(c, r), expected[c][r]) << c << "," << r;
  }
}

TEST_F(MotionGridTest, CreationRefusesSizesThatCannotWork) {
  const struct {
    int32_t columns, rows, width, height;
  } bad[] = {{0, 3, 10, 10}, {3, -1, 10, 10}, {3, 3, 0, 10}, {3, 3, 10, -5}, {65536, 65536, 1, 1}};
  for (const auto& b : bad) {
    EXPECT_NE(test_support::RaisedMessage(
                  [&] { MotionGrid_Create(0, 0, b.columns, b.rows, b.width, b.height); }),
              "");
  }
  EXPECT_EQ(MotionGrid_Count(), 0);
  // A freed slot is taken again.
  EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 1);
  MotionGrid_Destroy(0);
  EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(MotionGrid_Count(), 2);
}

}  // namespace
