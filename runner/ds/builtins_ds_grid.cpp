// The ds_grid builtins (main thread only, no lock), with the release-mode
// forms of ds_grid_get and ds_grid_set that skip the checks.
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"

namespace {

// The grid of the handle argument, reporting the handle error (also for a
// free slot) when there is none.
CDS_Grid* GridArg(RValue* args, int32_t index = 0) {
  // DsTable_IsValid is the one test for both an out-of-range handle and a freed slot. The cast
  // below therefore sees only a slot that test accepted.
  const DsTable* table = DsTable_Of(DS_KIND_GRID);
  const int32_t handle = Arg_GetInt32(args, index);
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return nullptr;
  }
  return static_cast<CDS_Grid*>(table->slots[handle]);
}

// Width and height are passed to DsGrid_Create as they are. The handle it returns goes back to the
// script as a real.
void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t width = Arg_GetInt32(args, 0);
  const int32_t height = Arg_GetInt32(args, 1);
  RValue_SetReal(&result, double(DsGrid_Create(width, height)));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsTable* table = DsTable_Of(DS_KIND_GRID);
  const int32_t handle = Arg_GetInt32(args, 0);
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return;
  }
  // The slot is cleared before the delete. That way the table never names a grid that is being
  // destroyed, and later calls see the handle as free.
  auto* grid = static_cast<CDS_Grid*>(table->slots[handle]);
  table->slots[handle] = nullptr;
  delete grid;
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The destination is looked up first. When it is missing, the source is never read, so a bad
  // pair of handles reports the handle error only once.
  CDS_Grid* destination = GridArg(args, 0);
  if (destination == nullptr) return;
  if (const CDS_Grid* source = GridArg(args, 1)) destination->Assign(source);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CDS_Grid* grid = GridArg(args);
  if (grid != nullptr) grid->Resize(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Width and height answer 0 for a bad handle, after the handle error has been reported.
  RValue_SetReal(&result, 0.0);
  if (const CDS_Grid* grid = GridArg(args)) RValue_SetReal(&result, double(grid->width));
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  if (const CDS_Grid* grid = GridArg(args)) RValue_SetReal(&result, double(grid->height));
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // args[1] is the fill value handed to Clear.
  if (CDS_Grid* grid = GridArg(args)) grid->Clear(&args[1]);
}

// One cell of a checked store: the grid, or null after the handle error or
// the bounds warning.
CDS_Grid* CellTarget(RValue* args, int32_t* x, int32_t* y) {
  // The handle is kept only for the warning text. x and y are converted before the grid is looked
  // up, so their conversion runs even when the handle is bad.
  const int32_t handle = Arg_GetInt32(args, 0);
  *x = Arg_GetInt32(args, 1);
  *y = Arg_GetInt32(args, 2);
  CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return nullptr;
  // Each coordinate must fall inside its own range, [0, width) and [0, height). On a 4 by 3 grid,
  // [4,0] fails here even though linear cell 4 exists in row 1.
  if (*x < 0 || *x >= grid->width || *y < 0 || *y >= grid->height) {
    // Reads print the same line, "writing" included.
    OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                          handle, *x, *y, grid->width, grid->height);
    return nullptr;
  }
  return grid;
}

void F_DsGridSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  if (CDS_Grid* grid = CellTarget(args, &x, &y)) DSGrid_SetCell(grid, x, y, &args[3]);
}

void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  CDS_Grid* grid = CellTarget(args, &x, &y);
  if (grid == nullptr) return;
  DSGrid_SetCell(grid, x, y, &args[3]);
  // The stored argument is returned, not the cell, so set_pre yields the new value.
  RValue_Copy(&result, &args[3]);
}

void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  CDS_Grid* grid = CellTarget(args, &x, &y);
  if (grid == nullptr) return;
  // The old cell is copied out before the store. Swapping these two lines would make set_post
  // return the new value instead.
  RValue_Copy(&result, grid->CellAt(x, y));
  DSGrid_SetCell(grid, x, y, &args[3]);
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  // A handle or cell that is rejected leaves the result as the caller gave it.
  if (const CDS_Grid* grid = CellTarget(args, &x, &y)) RValue_Copy(&result, grid->CellAt(x, y));
}

// Release mode: no handle error and no warning, but a handle or cell
// outside its table or grid still touches nothing. The cell is
// x + y * width, whatever x alone says.
CDS_Grid* UncheckedCell(RValue* args, int32_t* x, int32_t* y) {
  const int32_t handle = Arg_GetInt32(args, 0);
  *x = Arg_GetInt32(args, 1);
  *y = Arg_GetInt32(args, 2);
  const DsTable* table = DsTable_Of(DS_KIND_GRID);
  // The unsigned compare rejects negative handles and handles at or past count in a single test.
  if (uint32_t(handle) >= uint32_t(table->count)) return nullptr;
  auto* grid = static_cast<CDS_Grid*>(table->slots[handle]);
  if (grid == nullptr) return nullptr;
  // 64-bit arithmetic keeps y * width from overflowing. The unsigned compare below turns a
  // negative cell into a huge one, so that case is rejected too. On a 4 by 3 grid, [5,1] gives
  // cell 9 < 12 and passes, while [-1,0] gives -1 and fails.
  const int64_t cell = *x + int64_t(*y) * grid->width;
  if (uint64_t(cell) >= uint64_t(int64_t(grid->width) * grid->height)) return nullptr;
  return grid;
}

void F_DsGridSetRelease(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  CDS_Grid* grid = UncheckedCell(args, &x, &y);
  if (grid == nullptr) return;
  // The cell store clips to the grid: it is given the cell's own column and row.
  const int64_t cell = x + int64_t(y) * grid->width;
  // Continuing the [5,1] example on a width of 4: cell 9 is stored at column 9 % 4 = 1, row 9 / 4
  // = 2, which is a cell inside the grid.
  DSGrid_SetCell(grid, int32_t(cell % grid->width), int32_t(cell / grid->width), &args[3]);
}

void F_DsGridGetRelease(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t x;
  int32_t y;
  if (const CDS_Grid* grid = UncheckedCell(args, &x, &y)) RValue_Copy(&result, grid->CellAt(x, y));
}

void CellOp(RValue* args, int32_t op) {
  const int32_t x = Arg_GetInt32(args, 1);
  const int32_t y = Arg_GetInt32(args, 2);
  const int32_t handle = Arg_GetInt32(args, 0);
  // Unlike set and get, no bounds test happens here. The handle, the op and the raw x and y all go
  // to SetChecked.
  if (CDS_Grid* grid = GridArg(args)) grid->SetChecked(handle, op, x, y, &args[3]);
}
void F_DsGridAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CellOp(args, DS_GRID_ADD);
}
void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CellOp(args, DS_GRID_MULTIPLY);
}

void RegionOp(RValue* args, int32_t op) {
  CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  // Arguments 1 to 4 are converted to integers and handed on in order. args[5] is the operand for
  // the op.
  grid->RegionOp(op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                 Arg_GetInt32(args, 4), &args[5]);
}
void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  RegionOp(args, DS_GRID_SET);
}
void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  RegionOp(args, DS_GRID_ADD);
}
void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  RegionOp(args, DS_GRID_MULTIPLY);
}

void DiskOp(RValue* args, int32_t op) {
  CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  // Centre and radius stay reals, unlike the integer arguments of the region forms. args[4] is the
  // operand.
  grid->DiskOp(op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}
void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DiskOp(args, DS_GRID_SET);
}
void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DiskOp(args, DS_GRID_ADD);
}
void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DiskOp(args, DS_GRID_MULTIPLY);
}

void GridRegionOp(RValue* args, int32_t op) {
  // The target grid is checked before the source. With both handles bad, only one error is
  // reported and neither grid is touched.
  CDS_Grid* grid = GridArg(args, 0);
  if (grid == nullptr) return;
  const CDS_Grid* source = GridArg(args, 1);
  if (source == nullptr) return;
  // Arguments 2 to 7 are six integers handed on in order, after the source grid.
  grid->GridRegionOp(op, source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                     Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), Arg_GetInt32(args, 6),
                     Arg_GetInt32(args, 7));
}
void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GridRegionOp(args, DS_GRID_SET);
}
void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GridRegionOp(args, DS_GRID_ADD);
}
void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GridRegionOp(args, DS_GRID_MULTIPLY);
}

using RectRead = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskRead = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RectSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t,
                                      const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

// Each row instantiates its own copy of this template, with one const CDS_Grid reader bound as a
// compile-time member pointer. One body therefore serves all four rectangle readers. A bad handle
// leaves the result as given.
template <RectRead read>
void F_Rect(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  (grid->*read)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                Arg_GetInt32(args, 4));
}

// This works like F_Rect, for the disk readers: three reals instead of four integers.
template <DiskRead read>
void F_Disk(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  (grid->*read)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

// The search forms also pass the value to look for: args[5] after the four rectangle integers, or
// args[4] after the three disk reals.
template <RectSearch search>
void F_RectSearch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  (grid->*search)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                  Arg_GetInt32(args, 4), &args[5]);
}

template <DiskSearch search>
void F_DiskSearch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  (grid->*search)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3),
                  &args[4]);
}

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_Grid* grid = GridArg(args)) grid->Shuffle();
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CDS_Grid* grid = GridArg(args);
  if (grid == nullptr) return;
  // WriteToString fills text. A null text becomes the empty string, and the buffer is passed to
  // MemoryManager::Free either way.
  char* text = nullptr;
  grid->WriteToString(&text);
  RValue_SetString(&result, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* text = Arg_GetString(args, 1);
  // The legacy flag is set only with exactly three arguments and a third argument above zero. Both
  // (g, s) and (g, s, 0) read with legacy false. The text is converted before the handle is
  // checked.
  const bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
  if (CDS_Grid* grid = GridArg(args)) grid->ReadFromString(text, legacy);
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The flag is converted before the grid is looked up. True sorts the column with direction 1,
  // false with -1.
  const bool ascending = Arg_GetBool(args, 2);
  CDS_Grid* grid = GridArg(args);
  if (grid != nullptr) grid->SortColumn(Arg_GetInt32(args, 1), ascending ? 1 : -1);
}

// DsGrid_RegisterBuiltins registers these rows in this order. ds_grid_set and ds_grid_get are the
// two rows whose functions Function_Data_Structures_RegisterAccessors later swaps by name.
constexpr BuiltinRow kRows[] = {
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_Rect<&CDS_Grid::GetSum>, 5},
    {"ds_grid_get_max", F_Rect<&CDS_Grid::GetMax>, 5},
    {"ds_grid_get_min", F_Rect<&CDS_Grid::GetMin>, 5},
    {"ds_grid_get_mean", F_Rect<&CDS_Grid::GetMean>, 5},
    {"ds_grid_get_disk_sum", F_Disk<&CDS_Grid::GetDiskSum>, 4},
    {"ds_grid_get_disk_max", F_Disk<&CDS_Grid::GetDiskMax>, 4},
    {"ds_grid_get_disk_min", F_Disk<&CDS_Grid::GetDiskMin>, 4},
    {"ds_grid_get_disk_mean", F_Disk<&CDS_Grid::GetDiskMean>, 4},
    {"ds_grid_value_exists", F_RectSearch<&CDS_Grid::ValueExists>, 6},
    {"ds_grid_value_x", F_RectSearch<&CDS_Grid::ValueX>, 6},
    {"ds_grid_value_y", F_RectSearch<&CDS_Grid::ValueY>, 6},
    {"ds_grid_value_disk_exists", F_DiskSearch<&CDS_Grid::ValueDiskExists>, 5},
    {"ds_grid_value_disk_x", F_DiskSearch<&CDS_Grid::ValueDiskX>, 5},
    {"ds_grid_value_disk_y", F_DiskSearch<&CDS_Grid::ValueDiskY>, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

}  // namespace

void DsGrid_RegisterBuiltins() {
  // The row count comes from the array's size, so adding a row needs no other edit.
  BuiltinRows_Register(kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
}

// With checks false, ds_grid_set and ds_grid_get skip a bad handle or cell silently instead of
// reporting it. With checks true, they get back the forms that report.
void Function_Data_Structures_RegisterAccessors(bool checks) {
  Code_Function_Replace("ds_grid_set", checks ? F_DsGridSet : F_DsGridSetRelease);
  Code_Function_Replace("ds_grid_get", checks ? F_DsGridGet : F_DsGridGetRelease);
}
