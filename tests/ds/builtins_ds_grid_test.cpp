/*
 * Runs the ds_grid_* builtins by name through step lists that give each call's arguments, its
 * expected result and any expected error or console text. In places it inspects grids directly
 * through the grid table. The fixture registers the data-structure rows before each test and
 * restores the checked accessors afterwards, because one test switches to release mode. Cases
 * cover out-of-range cells and dead handles, region and disk arithmetic, statistics and searches,
 * sort, copy, shuffle, the write/read round trip, array cells and the unchecked accessors.
 */
#include <gtest/gtest.h>

#include "runner/core/foundation/array.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_builtin_steps.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsGridBuiltinsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
  void TearDown() override {
    // Puts the checked accessor rows back, so a test that ends while in release mode does not pass
    // the unchecked forms to later tests.
    Function_Data_Structures_RegisterAccessors(true);
    DsTest::TearDown();
  }
  static CDS_Grid* Grid(int32_t handle) {
    // Reads the slot straight from the grid table with no range or liveness check, so it is only
    // given handles the test has just created.
    return static_cast<CDS_Grid*>(DsTable_Of(DS_KIND_GRID)->slots[handle]);
  }
};

// Error text for a handle that names no live structure; steps give it as their error field.
constexpr const char* kMissing = "Data structure with index does not exist.";

RValue Any() { return Unset(); }

TEST_F(DsGridBuiltinsTest, CellsOutsideTheGridWarnAndChangeNothing) {
  std::vector<Step> steps;
  // Grid 0 is 3 wide and 2 high, so valid cells are x 0..2 and y 0..1, and x 3 is one past the
  // edge.
  steps.push_back({"ds_grid_create", {Real(3), Real(2)}, Real(0)});
  steps.push_back({"ds_grid_set", {Real(0), Real(3), Real(0), Real(7)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n"});
  // An out-of-range read gets the same warning, wording included, and returns undefined.
  steps.push_back({"ds_grid_get", {Real(0), Real(-1), Real(0)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n"});
  steps.push_back({"ds_grid_set", {Real(0), Real(2), Real(1), Real(4)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(2), Real(1)}, Real(4)});
  // set_post returns the value before the store (4), and set_pre returns the value after it (5).
  steps.push_back({"ds_grid_set_post", {Real(0), Real(2), Real(1), Real(9)}, Real(4)});
  steps.push_back({"ds_grid_set_pre", {Real(0), Real(2), Real(1), Real(5)}, Real(5)});
  steps.push_back({"ds_grid_set_pre", {Real(0), Real(0), Real(2), Real(5)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n"});
  steps.push_back({"ds_grid_set_post", {Real(0), Real(9), Real(9), Real(5)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [9,9] - size is [3,2]\n"});
  // Cell (2,1) holds 5 here, so adding 2 gives 7 and multiplying by 3 gives 21.
  steps.push_back({"ds_grid_add", {Real(0), Real(2), Real(1), Real(2)}, Undefined()});
  steps.push_back({"ds_grid_multiply", {Real(0), Real(2), Real(1), Real(3)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(2), Real(1)}, Real(21)});
  steps.push_back({"ds_grid_add", {Real(0), Real(3), Real(1), Real(2)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [3,1] - size is [3,2]\n"});
  steps.push_back({"ds_grid_width", {Real(0)}, Real(3)});
  steps.push_back({"ds_grid_height", {Real(0)}, Real(2)});
  // A handle naming no grid gives width 0 with the error, while get gives undefined.
  steps.push_back({"ds_grid_width", {Real(4)}, Real(0), kMissing});
  steps.push_back({"ds_grid_get", {Real(4), Real(0), Real(0)}, Undefined(), kMissing});
  steps.push_back({"ds_grid_destroy", {Real(0)}, Undefined()});
  // Unlike lists and maps, a free slot is an error.
  steps.push_back({"ds_grid_destroy", {Real(0)}, Undefined(), kMissing});
  // The freed slot 0 is reused. Width -2 is held as 0, so the grid is 0 by 5 and even (0,0) is out
  // of bounds. Resizing with height -1 likewise gives height 0.
  steps.push_back({"ds_grid_create", {Real(-2), Real(5)}, Real(0)});
  steps.push_back({"ds_grid_width", {Real(0)}, Real(0)});
  steps.push_back({"ds_grid_get", {Real(0), Real(0), Real(0)}, Undefined(), "",
                   "Grid 0, index out of bounds writing [0,0] - size is [0,5]\n"});
  steps.push_back({"ds_grid_resize", {Real(0), Real(2), Real(-1)}, Undefined()});
  steps.push_back({"ds_grid_height", {Real(0)}, Real(0)});
  RunSteps(steps);
}

TEST_F(DsGridBuiltinsTest, RegionsDisksStatisticsAndSearches) {
  std::vector<Step> steps;
  steps.push_back({"ds_grid_create", {Real(4), Real(4)}, Real(0)});
  steps.push_back({"ds_grid_create", {Real(2), Real(2)}, Real(1)});
  // Grid 0 is 4 by 4 and all 1 after the clear. The region steps make the 2 by 2 block at the
  // origin (1+1)*3 = 6, so its sum is 24 and its mean 6, and over the whole grid the max is 6 and
  // the min 1.
  steps.push_back({"ds_grid_clear", {Real(0), Real(1)}, Undefined()});
  steps.push_back({"ds_grid_add_region", {Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)},
                   Undefined()});
  // The corners come as (1,1) then (0,0), and the same block is still scaled, so reversed corners
  // are accepted.
  steps.push_back({"ds_grid_multiply_region",
                   {Real(0), Real(1), Real(1), Real(0), Real(0), Real(3)}, Undefined()});
  steps.push_back({"ds_grid_get_sum", {Real(0), Real(0), Real(0), Real(1), Real(1)}, Real(24)});
  steps.push_back({"ds_grid_get_max", {Real(0), Real(0), Real(0), Real(3), Real(3)}, Real(6)});
  steps.push_back({"ds_grid_get_min", {Real(0), Real(0), Real(0), Real(3), Real(3)}, Real(1)});
  steps.push_back({"ds_grid_get_mean", {Real(0), Real(0), Real(0), Real(1), Real(1)}, Real(6)});
  steps.push_back({"ds_grid_set_region", {Real(0), Real(0), Real(0), Real(3), Real(3), Real(0)},
                   Undefined()});
  // After zeroing, a radius 0.5 disk at (2,2) holds only that cell, which goes to 8, then 9, then
  // 18. A mean of 18 shows that one cell was counted.
  steps.push_back({"ds_grid_set_disk", {Real(0), Real(2), Real(2), Real(0.5), Real(8)},
                   Undefined()});
  steps.push_back({"ds_grid_add_disk", {Real(0), Real(2), Real(2), Real(0.5), Real(1)},
                   Undefined()});
  steps.push_back({"ds_grid_multiply_disk", {Real(0), Real(2), Real(2), Real(0.5), Real(2)},
                   Undefined()});
  steps.push_back({"ds_grid_get_disk_sum", {Real(0), Real(2), Real(2), Real(0.5)}, Real(18)});
  steps.push_back({"ds_grid_get_disk_max", {Real(0), Real(2), Real(2), Real(0.5)}, Real(18)});
  steps.push_back({"ds_grid_get_disk_min", {Real(0), Real(2), Real(2), Real(0.5)}, Real(18)});
  steps.push_back({"ds_grid_get_disk_mean", {Real(0), Real(2), Real(2), Real(0.5)}, Real(18)});
  steps.push_back({"ds_grid_value_exists",
                   {Real(0), Real(0), Real(0), Real(3), Real(3), Real(18)}, Any()});
  steps.push_back({"ds_grid_value_x", {Real(0), Real(0), Real(0), Real(3), Real(3), Real(18)},
                   Real(2)});
  steps.push_back({"ds_grid_value_y", {Real(0), Real(0), Real(0), Real(3), Real(3), Real(18)},
                   Real(2)});
  steps.push_back({"ds_grid_value_disk_exists", {Real(0), Real(2), Real(2), Real(1), Real(18)},
                   Any()});
  steps.push_back({"ds_grid_value_disk_x", {Real(0), Real(2), Real(2), Real(1), Real(18)},
                   Real(2)});
  // 7 is not in the disk, so the search gives -1.
  steps.push_back({"ds_grid_value_disk_y", {Real(0), Real(2), Real(2), Real(1), Real(7)},
                   Real(-1)});
  steps.push_back({"ds_grid_clear", {Real(1), Real(2)}, Undefined()});
  // Grid 1 is all 2. Copying its whole region to grid 0's origin makes that block 2. Adding and
  // then multiplying by its cell (0,0) take grid 0's (0,0) to 4 and then 8, while (1,1) stays 2.
  steps.push_back({"ds_grid_set_grid_region", {Real(0), Real(1), Real(0), Real(0), Real(1),
                                               Real(1), Real(0), Real(0)},
                   Undefined()});
  steps.push_back({"ds_grid_add_grid_region", {Real(0), Real(1), Real(0), Real(0), Real(0),
                                               Real(0), Real(0), Real(0)},
                   Undefined()});
  steps.push_back({"ds_grid_multiply_grid_region", {Real(0), Real(1), Real(0), Real(0), Real(0),
                                                    Real(0), Real(0), Real(0)},
                   Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(0), Real(0)}, Real(8)});
  steps.push_back({"ds_grid_get", {Real(0), Real(1), Real(1)}, Real(2)});
  steps.push_back({"ds_grid_set_grid_region", {Real(0), Real(5), Real(0), Real(0), Real(1),
                                               Real(1), Real(0), Real(0)},
                   Undefined(), kMissing});
  steps.push_back({"ds_grid_get_sum", {Real(5), Real(0), Real(0), Real(1), Real(1)}, Undefined(),
                   kMissing});
  steps.push_back({"ds_grid_value_x", {Real(5), Real(0), Real(0), Real(1), Real(1), Real(1)},
                   Undefined(), kMissing});
  RunSteps(steps);
}

TEST_F(DsGridBuiltinsTest, SortCopyWriteReadAndShuffle) {
  std::vector<Step> steps;
  // Grid 0 is 2 by 3, and the loop fills column 0 with 1, 2, 3 from y 0 down.
  steps.push_back({"ds_grid_create", {Real(2), Real(3)}, Real(0)});
  steps.push_back({"ds_grid_create", {Real(1), Real(1)}, Real(1)});
  for (int32_t y = 0; y < 3; ++y) {
    steps.push_back({"ds_grid_set", {Real(0), Real(0), Real(y), Real(y + 1)}, Undefined()});
  }
  // A false ascending flag sorts on column 0 descending (3 first), and a true one sorts ascending
  // (1 first).
  steps.push_back({"ds_grid_sort", {Real(0), Real(0), Bool(false)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(0), Real(0)}, Real(3)});
  steps.push_back({"ds_grid_sort", {Real(0), Real(0), Real(1)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(0), Real(0)}, Real(1)});
  // Copying takes grid 0's size, so the 1 by 1 grid 1 becomes 3 high.
  steps.push_back({"ds_grid_copy", {Real(1), Real(0)}, Undefined()});
  steps.push_back({"ds_grid_height", {Real(1)}, Real(3)});
  steps.push_back({"ds_grid_copy", {Real(1), Real(2)}, Undefined(), kMissing});
  // Shuffling moves cells but keeps their values, so the whole 2 by 3 sum stays 1+2+3 = 6.
  steps.push_back({"ds_grid_shuffle", {Real(1)}, Undefined()});
  steps.push_back({"ds_grid_get_sum", {Real(1), Real(0), Real(0), Real(1), Real(2)}, Real(6)});
  // Shrinking grid 1 to 1 by 1 means the reads below must restore its size from the text.
  steps.push_back({"ds_grid_resize", {Real(1), Real(1), Real(1)}, Undefined()});
  steps.push_back({"ds_grid_width", {Real(1)}, Real(1)});
  RunSteps(steps);
  RValue text = CallRow("ds_grid_write", {Real(0)});
  ASSERT_EQ(RValue_Kind(&text), KIND_STRING);
  // Both values of the third argument read back to height 3. Each pass gives the call a fresh copy
  // of the text.
  for (int32_t third : {0, 1}) {
    RValue copy;
    RValue_CopyConstruct(&copy, &text);
    RValue none = CallRow("ds_grid_read", {Real(1), copy, Real(third)});
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
    EXPECT_EQ(CallReal("ds_grid_height", {Real(1)}), 3.0);
  }
  // The read grid writes the same text, so the round trip keeps both size and cells.
  RValue again = CallRow("ds_grid_write", {Real(1)});
  EXPECT_EQ(TextOf(again), TextOf(text));
  RValue_Free(&again);
  RValue_Free(&text);
}

TEST_F(DsGridBuiltinsTest, AnArrayStoreMakesTheProxyANumberDoesNot) {
  // A number store leaves proxy null; an array store creates it, and the cell then holds the
  // array.
  EXPECT_EQ(CallReal("ds_grid_create", {Real(2), Real(2)}), 0.0);
  RValue none = CallRow("ds_grid_set", {Real(0), Real(0), Real(0), Real(1)});
  EXPECT_EQ(Grid(0)->proxy, nullptr);
  none = CallRow("ds_grid_set", {Real(0), Real(1), Real(0), ArrayValue(Array_New())});
  EXPECT_NE(Grid(0)->proxy, nullptr);
  EXPECT_EQ(RValue_Kind(Grid(0)->CellAt(1, 0)), KIND_ARRAY);
}

// Release mode swaps the two rows for forms without checks, which still
// stay inside the table and the grid; switching back restores the checks.
TEST_F(DsGridBuiltinsTest, ReleaseModeSwapsTheAccessors) {
  EXPECT_EQ(CallReal("ds_grid_create", {Real(3), Real(2)}), 0.0);
  Function_Data_Structures_RegisterAccessors(false);
  std::vector<Step> steps;
  steps.push_back({"ds_grid_set", {Real(0), Real(1), Real(1), Real(6)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(1), Real(1)}, Real(6)});
  // x + y * width names a cell inside the grid: that cell it is.
  steps.push_back({"ds_grid_set", {Real(0), Real(3), Real(0), Real(5)}, Undefined()});
  // Index 3 + 0*3 = 3 is cell (0,1), so the 5 reads back there.
  steps.push_back({"ds_grid_get", {Real(0), Real(0), Real(1)}, Real(5)});
  // (3,1) is index 3 + 1*3 = 6, past the 6 cells. That store, the x -1 read and the handles naming
  // no grid all give undefined with no message.
  steps.push_back({"ds_grid_set", {Real(0), Real(3), Real(1), Real(5)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(0), Real(-1), Real(0)}, Undefined()});
  steps.push_back({"ds_grid_get", {Real(7), Real(0), Real(0)}, Undefined()});
  steps.push_back({"ds_grid_set", {Real(-1), Real(0), Real(0), Real(1)}, Undefined()});
  RunSteps(steps);
  // With the checks back, the same calls warn or report the missing handle again.
  Function_Data_Structures_RegisterAccessors(true);
  std::vector<Step> checked;
  checked.push_back({"ds_grid_get", {Real(0), Real(-1), Real(0)}, Undefined(), "",
                     "Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n"});
  checked.push_back({"ds_grid_get", {Real(7), Real(0), Real(0)}, Undefined(), kMissing});
  RunSteps(checked);
}

}  // namespace
