// Motion-planning grids: a rectangle of the room cut into equal cells, free
// (0) or blocked (-1), and the shortest route of cells between two points,
// written into a path as straight segments. Grids live in a table by index.
#pragma once

#include <cstdint>

class CPath;

class CGrid {
 public:
  CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cell_width,
        int32_t cell_height);
  virtual ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  bool Inside(int32_t column, int32_t row) const {
    return column >= 0 && column < columns && row >= 0 && row < rows;
  }
  int32_t& Cell(int32_t column, int32_t row) { return cells[int64_t(column) * rows + row]; }
  // Every cell of the rectangle between the two room points (clipped to
  // the grid) gets the value.
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  // Blocks the cells the instances of the target cover (by their boxes, or
  // with prec by their shapes).
  void AddInstances(int32_t target, bool precise);
  // The shortest route between the points into the path (from start to
  // goal through the cells' centres); false, the path untouched, when there
  // is none or either point is off the grid or on a blocked cell.
  bool Path(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
            bool diagonal);

  int32_t left;
  int32_t top;
  int32_t cell_width;
  int32_t cell_height;
  int32_t columns;
  int32_t rows;
  // Column by column: cell (c, r) at c x rows + r.
  int32_t* cells = nullptr;
  int32_t cell_count;
};

// A new grid, all cells free, in the first empty slot (the table grows by
// one when none is). Sizes below 1, or more cells than an int32 counts, are
// the runtime error "mp_grid_create: ..." (they would divide by zero or
// overflow).
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows,
                          int32_t cell_width, int32_t cell_height);
// Null for a bad index or an empty slot.
CGrid* MotionGrid_Get(int32_t index);
void MotionGrid_Destroy(int32_t index);
bool MotionGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal,
                     int32_t ygoal, bool diagonal);
// The grid's cells into the ds_grid of that index; a bad index or a size
// that differs is a runtime error.
void MotionGrid_ToDsGrid(int32_t source, int32_t destination);
// Grids in the table.
int32_t MotionGrid_Count();
void MotionGrid_FreeAll();
