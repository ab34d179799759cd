/*
 * Tests CDS_Grid directly: sizing and resize, cell arithmetic, bounds-checked writes, disk and
 * region operations, reductions and searches, sorting, shuffling and assignment. Cells are
 * addressed as (x, y). Number fills each cell with x * 10 + y, so after a move a value shows which
 * cell it came from. Output is captured with RecordingConsole on OutputConsole. One test turns off
 * the global DebugChecks and then restores it.
 */
#include "runner/ds/ds_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsGridTest : public DsTest {
 protected:
  // Cell (x, y) set to x * 10 + y.
  static void Number(CDS_Grid* g) {
    for (int32_t x = 0; x < g->width; ++x) {
      for (int32_t y = 0; y < g->height; ++y) {
        RValue v = Real(x * 10 + y);
        DSGrid_SetCell(g, x, y, &v);
      }
    }
  }
  // Column and Row read .real without looking at the kind, so they are meaningful only on grids
  // holding numbers.
  static std::vector<double> Column(const CDS_Grid& g, int32_t x) {
    std::vector<double> out;
    for (int32_t y = 0; y < g.height; ++y) out.push_back(g.CellAt(x, y)->real);
    return out;
  }
  static std::vector<double> Row(const CDS_Grid& g, int32_t y) {
    std::vector<double> out;
    for (int32_t x = 0; x < g.width; ++x) out.push_back(g.CellAt(x, y)->real);
    return out;
  }
};

// A 3x2 grid resized to 2x3 keeps the 2x2 corner both sizes share. Column 0 goes from {0, 1} to
// {0, 1, 0}, the new cell reading as number 0, and column 2 (20, 21) is dropped.
TEST_F(DsGridTest, SizesAndResizeKeepTheSharedCorner) {
  CDS_Grid g(3, 2);
  // A fresh grid's cells are numbers rather than undefined, which is why later reads of untouched
  // cells compare against 0.0.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(g.cells[i].kind, KIND_NUMBER);
  Number(&g);
  ASSERT_TRUE(g.Resize(2, 3));
  EXPECT_EQ(Column(g, 0), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(Column(g, 1), (std::vector<double>{10, 11, 0}));

  // A negative width gives an empty grid with width 0 and no cell storage.
  CDS_Grid negative(-4, 5);
  EXPECT_EQ(negative.width, 0);
  EXPECT_EQ(negative.cells, nullptr);
  // Recording starts here so that the "too large" message from the oversized grid or the refused
  // resize below is captured.
  RecordingConsole console(OutputConsole);
  // 2^20 by 2^20 is 2^40 cells; construction refuses it and leaves width 0 and no cells.
  CDS_Grid huge(1 << 20, 1 << 20);
  EXPECT_EQ(huge.cells, nullptr);
  EXPECT_EQ(huge.width, 0);
  EXPECT_FALSE(g.Resize(1 << 30, 1 << 30));
  EXPECT_EQ(g.width, 2);  // a refused resize keeps the grid
  EXPECT_NE(console.text.find("too large"), std::string::npos);
}

TEST_F(DsGridTest, CellOperations) {
  const std::string long_text(1500, 'x');
  struct Row {
    int32_t op;
    RValue cell;
    RValue value;
    std::string text;  // expected text, or "" for a number
    double number;
  } rows[] = {
      {DS_GRID_ADD, String("a"), String("b"), "ab", 0},
      {DS_GRID_ADD, String("a"), Real(1), "a", 0},
      {DS_GRID_ADD, Real(2), Int32(3), "", 5},
      {DS_GRID_ADD, Real(2), Bool(true), "", 3},
      {DS_GRID_MULTIPLY, String("a"), Real(2), "a", 0},
      {DS_GRID_MULTIPLY, Real(2), Real(4), "", 8},
      {DS_GRID_SET, String("a"), Real(4), "", 4},
      {9, Real(7), Real(4), "", 7},
      {DS_GRID_ADD, String(long_text.c_str()), String(long_text.c_str()), long_text + long_text, 0},
  };
  // ADD joins two strings and adds two numbers, with bool true counting as 1 (2 + true = 3). Int32
  // 3 added to real 2 gives number 5. A string meeting a number under ADD or MULTIPLY stays as it
  // was. SET replaces a cell of any kind, and the unknown op 9 leaves the cell alone. The last row
  // joins two 1500-character texts into one of 3000.
  for (Row& row : rows) {
    DSGrid_CellOp(row.op, &row.cell, &row.value);
    // An empty expected text means a number result, and its kind must be exactly KIND_NUMBER even
    // when an int32 took part.
    if (row.text.empty()) {
      EXPECT_EQ(row.cell.kind, KIND_NUMBER);
      EXPECT_EQ(row.cell.real, row.number);
    } else {
      EXPECT_EQ(TextOf(row.cell), row.text);
    }
    RValue_Free(&row.cell);
    RValue_Free(&row.value);
  }
}

// SetChecked names the grid by the handle it is given (7) in the bounds line. An out-of-range
// write prints the line and changes no cell, while an in-range ADD on a zero cell leaves 5.
TEST_F(DsGridTest, CheckedWriteOutsidePrintsTheBoundsLine) {
  CDS_Grid g(3, 2);
  RValue v = Real(5);
  RecordingConsole console(OutputConsole);
  g.SetChecked(7, DS_GRID_SET, -1, 0, &v);
  EXPECT_EQ(console.text, "Grid 7, index out of bounds writing [-1,0] - size is [3,2]\n");
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(g.cells[i].real, 0.0);
  g.SetChecked(7, DS_GRID_ADD, 2, 1, &v);
  EXPECT_EQ(g.CellAt(2, 1)->real, 5.0);
}

// Cells are tested from x 0 to 4, each over y 0 to 4, so hits come out x-major, the order the
// expected lists use. Centre (1,1) with r 1 takes the four neighbours at distance exactly 1 plus
// the centre, but not the diagonals at about 1.41. Centre (0.5,0.5) takes the four cells at about
// 0.71. A disk wholly off the grid sets nothing.
TEST_F(DsGridTest, DisksIncludeTheirBoundary) {
  struct Row {
    double x, y, r;
    std::vector<std::pair<int, int>> cells;
  } rows[] = {
      {2, 3, 0, {{2, 3}}},
      {0.5, 0.5, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {-9, -9, 1, {}},
      {1, 1, 1, {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}}},
  };
  for (const Row& row : rows) {
    CDS_Grid g(5, 5);
    RValue one = Real(1);
    g.DiskOp(DS_GRID_SET, row.x, row.y, row.r, &one);
    std::vector<std::pair<int, int>> hit;
    for (int x = 0; x < 5; ++x) {
      for (int y = 0; y < 5; ++y) {
        if (g.CellAt(x, y)->real == 1.0) hit.emplace_back(x, y);
      }
    }
    EXPECT_EQ(hit, row.cells) << row.x << "," << row.y << " r " << row.r;
  }
}

// Row 0 holds 0, 10, 20, 30, 40. Copying x 0..3 to start at x 1 gives 0, 0, 10, 20, 30, so each
// cell receives the source value from before the copy rather than one already copied (which would
// give all zeros). Copying up the column by one likewise gives 1, 2, 3, 4, 4.
TEST_F(DsGridTest, CopyWithinOneGridDoesNotSmear) {
  CDS_Grid g(5, 1);
  Number(&g);
  g.GridRegionOp(DS_GRID_SET, &g, 0, 0, 3, 0, 1, 0);
  EXPECT_EQ(Row(g, 0), (std::vector<double>{0, 0, 10, 20, 30}));

  CDS_Grid down(1, 5);
  Number(&down);
  down.GridRegionOp(DS_GRID_SET, &down, 0, 1, 0, 4, 0, 0);
  EXPECT_EQ(Column(down, 0), (std::vector<double>{1, 2, 3, 4, 4}));

  CDS_Grid source(5, 1);
  Number(&source);
  CDS_Grid dest(5, 1);
  // An offset of -2 moves source x 0..4 to x -2..2: the part off the left edge is dropped and 20,
  // 30, 40 are added into x 0..2.
  dest.GridRegionOp(DS_GRID_ADD, &source, 0, 0, 4, 0, -2, 0);
  EXPECT_EQ(Row(dest, 0), (std::vector<double>{20, 30, 40, 0, 0}));
  dest.GridRegionOp(DS_GRID_SET, &source, 0, 0, 4, 0, 3, -7);  // rows all skipped
  // Offsets of INT32_MIN put every target far outside the grid, and nothing is written.
  dest.GridRegionOp(DS_GRID_SET, &source, 0, 0, 4, 0, INT32_MIN, INT32_MIN);
  EXPECT_EQ(Row(dest, 0), (std::vector<double>{20, 30, 40, 0, 0}));
}

TEST_F(DsGridTest, ReductionsAndSearches) {
  CDS_Grid g(6, 6);
  RValue three = Real(3);
  RValue three_i = Int32(3);
  RValue one = Real(1);
  DSGrid_SetCell(&g, 0, 0, &one);
  DSGrid_SetCell(&g, 1, 0, &three_i);
  DSGrid_SetCell(&g, 2, 0, &three);
  RValue result = Undefined();
  // Int32 3 at x 1 and real 3 at x 2 tie. The result keeps the int32's kind, so an equal later
  // cell does not replace the first.
  g.GetMax(&result, 0, 0, 2, 0);
  EXPECT_EQ(result.kind, KIND_INT32);  // the first of equal cells
  // With the corners given as (2,0) then (1,0), the result is still the int32 from x 1, so the
  // corners are put in order before the scan.
  g.GetMin(&result, 2, 0, 1, 0);
  EXPECT_EQ(result.kind, KIND_INT32);
  RValue untouched = String("keep");
  // A region wholly off the grid leaves the result value as it was, string included.
  g.GetMax(&untouched, 9, 9, 8, 8);
  EXPECT_EQ(TextOf(untouched), "keep");
  RValue_Free(&untouched);

  RValue two = Real(2);
  RValue six = Int32(6);
  DSGrid_SetCell(&g, 0, 1, &one);
  DSGrid_SetCell(&g, 1, 1, &two);
  DSGrid_SetCell(&g, 2, 1, &six);
  g.GetMean(&result, 0, 1, 2, 1);
  EXPECT_EQ(result.real, 1.5);
  g.GetSum(&result, 2, 1, 0, 1);
  EXPECT_EQ(result.real, 9.0);
  // Unlike GetMax above, a mean over a region wholly off the grid overwrites the result with 0 (it
  // held 9 from the sum).
  g.GetMean(&result, -5, 9, -5, 9);
  EXPECT_EQ(result.real, 0.0);
  g.GetDiskSum(&result, 1, 1, 1);  // cells (1,0)=int32 skipped, (0,1)=1, (1,1)=2, (2,1) skipped
  EXPECT_EQ(result.real, 3.0);

  RValue seven = Real(7);
  DSGrid_SetCell(&g, 4, 0, &seven);
  DSGrid_SetCell(&g, 1, 5, &seven);
  // Of the two 7s, the search reports (1,5) rather than (4,0), so it goes through x = 1 before x =
  // 4. ValueY below reports y 5 for the same cell.
  g.ValueX(&result, 0, 0, 5, 5, &seven);
  EXPECT_EQ(result.real, 1.0);
  g.ValueY(&result, 0, 0, 5, 5, &seven);
  EXPECT_EQ(result.real, 5.0);
  // Stopping at row 4 leaves out (1,5), but (4,0) is still inside, so the value exists.
  g.ValueExists(&result, 0, 0, 5, 4, &seven);
  EXPECT_EQ(result.real, 1.0);
  g.ValueDiskX(&result, 4, 0, 0.5, &seven);
  EXPECT_EQ(result.real, 4.0);
  // A disk centred at (9,9) on a 6x6 grid covers no cell, and the search gives -1.
  g.ValueDiskY(&result, 9, 9, 1, &seven);
  EXPECT_EQ(result.real, -1.0);
  RValue_Free(&result);
}

TEST_F(DsGridTest, MixedStringsAndNumbersWarnOnceWhileChecking) {
  CDS_Grid g(3, 1);
  RValue a = String("a");
  DSGrid_SetCell(&g, 1, 0, &a);
  RValue result = Undefined();
  {
    RecordingConsole console(OutputConsole);
    // With a string in the middle cell, each reduction that meets both kinds warns under its
    // builtin's name, once per call.
    g.GetMax(&result, 0, 0, 2, 0);
    g.GetDiskMin(&result, 1, 0, 5);
    EXPECT_EQ(console.text,
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical "
              "values\n");
  }
  // DebugChecks is global and is set back to true below, so later tests run with checks on; with
  // it off the same mixed grid prints nothing.
  DebugChecks = false;
  {
    RecordingConsole console(OutputConsole);
    g.GetMin(&result, 0, 0, 2, 0);
    EXPECT_EQ(console.text, "");
  }
  DebugChecks = true;
  RValue_Free(&result);
  RValue_Free(&a);
}

TEST_F(DsGridTest, SortColumnMovesWholeRows) {
  CDS_Grid g(2, 4);
  const double keys[] = {3, 1, 4, 1.5};
  for (int32_t y = 0; y < 4; ++y) {
    RValue k = Real(keys[y]);
    RValue tag = Real(y);
    DSGrid_SetCell(&g, 0, y, &k);
    DSGrid_SetCell(&g, 1, y, &tag);
  }
  // Column 2 is past the width of 2, and the rows stay where they were.
  g.SortColumn(2, 1);
  EXPECT_EQ(Column(g, 1), (std::vector<double>{0, 1, 2, 3}));
  // Sorting on column 0 moves whole rows: keys 3, 1, 4, 1.5 become 1, 1.5, 3, 4, and their tags
  // 0..3 follow as 1, 3, 0, 2. Descending gives tags 2, 0, 3, 1.
  g.SortColumn(0, 1);
  EXPECT_EQ(Column(g, 0), (std::vector<double>{1, 1.5, 3, 4}));
  EXPECT_EQ(Column(g, 1), (std::vector<double>{1, 3, 0, 2}));
  g.SortColumn(0, -1);
  EXPECT_EQ(Column(g, 1), (std::vector<double>{2, 0, 3, 1}));
}

TEST_F(DsGridTest, ShuffleAndAssignKeepTheCells) {
  CDS_Grid g(4, 3);
  Number(&g);
  // Shuffle may move cells anywhere, so the test compares the sorted values with the twelve that
  // Number wrote.
  g.Shuffle();
  std::vector<double> seen;
  for (int32_t i = 0; i < 12; ++i) seen.push_back(g.cells[i].real);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32}));

  CDS_Grid copy(1, 1);
  RValue s = String("shared");
  g.Clear(&s);
  // Assign resizes the 1x1 copy to 4x3 and copies every cell, strings included, from a grid
  // cleared to one text.
  copy.Assign(&g);
  EXPECT_EQ(copy.width, 4);
  EXPECT_EQ(copy.height, 3);
  EXPECT_EQ(TextOf(*copy.CellAt(3, 2)), "shared");
  RValue_Free(&s);
}

}  // namespace
