// CDS_Grid: the storage behind every ds_grid, width x height script values
// addressed by column x and row y (cell x + y * width). Areas are walked
// column by column, so searches find the smallest column first.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

// Gates the mixed strings-and-numbers warnings of the grid reductions;
// release mode turns it off.
extern bool DebugChecks;

// The operation codes of the set, add and multiply families; other codes
// do nothing.
enum DsGridOp : int32_t {
  DS_GRID_SET = 1,
  DS_GRID_ADD = 2,
  DS_GRID_MULTIPLY = 3,
};

class CDS_Grid {
 public:
  // Negative sizes count as 0; a size past the memory bound is refused with
  // a console line and gives a grid without cells.
  CDS_Grid(int32_t width, int32_t height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Whether a grid of this size may be made (sizes below 0 count as 0).
  static bool SizeFits(int32_t width, int32_t height);

  // Every cell released, then the new size with every cell the number 0.
  // False (and no cells) for a size past the memory bound.
  bool SetSize(int32_t width, int32_t height);
  // Keeps the cells inside both sizes; new cells are the number 0.
  bool Resize(int32_t width, int32_t height);
  // One cell, bounds checked: outside, a console line naming the grid
  // index and nothing else.
  void SetChecked(int32_t index, int32_t op, int32_t x, int32_t y, const RValue* value);
  void Clear(const RValue* value);

  // Rectangles take two corners in any order and are clipped to the grid.
  void RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void DiskOp(int32_t op, double x, double y, double r, const RValue* value);
  // A rectangle of the source placed at (xpos, ypos) here; the source may be
  // this grid, and the walk never reads a cell it has overwritten.
  void GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, int32_t xpos, int32_t ypos);

  // Max and min leave the result alone for an empty area; the others give
  // the number 0 there.
  void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  // Every cell as a builtin number argument: others raise its type error.
  void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  // Number cells only (int32, bools and texts are skipped).
  void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetDiskMax(RValue* result, double x, double y, double r) const;
  void GetDiskMin(RValue* result, double x, double y, double r) const;
  void GetDiskSum(RValue* result, double x, double y, double r) const;
  void GetDiskMean(RValue* result, double x, double y, double r) const;

  // Exists gives 0 or 1; X and Y the first match's column or row, or -1.
  void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const RValue* value) const;
  void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const RValue* value) const;
  void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const RValue* value) const;
  void ValueDiskExists(RValue* result, double x, double y, double r, const RValue* value) const;
  void ValueDiskX(RValue* result, double x, double y, double r, const RValue* value) const;
  void ValueDiskY(RValue* result, double x, double y, double r, const RValue* value) const;

  // Rows reordered by one column (+1 ascending, -1 descending); unstable,
  // and in bounds whatever the comparison answers.
  void SortColumn(int32_t column, int32_t direction);
  void Shuffle();
  void Assign(const CDS_Grid* source);
  void Mark() const;
  // The text form: version 603 written, 601 to 603 read (legacy: the
  // legacy value encoding whatever the version). A refused text (version,
  // counts past its bytes) returns false and changes nothing.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text, bool legacy);

  RValue* CellAt(int32_t x, int32_t y) const { return &cells[x + int64_t(y) * width]; }

  RValue* cells = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  DS_GCProxy* proxy = nullptr;

 private:
  // Makes the proxy when the value needs one.
  void ProxyFor(const RValue* value);
};

// A copy of the value into cell (x, y) without a bounds check.
void DSGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value);
// Set, add or multiply of one cell by the value.
void DSGrid_CellOp(int32_t op, RValue* cell, const RValue* value);
