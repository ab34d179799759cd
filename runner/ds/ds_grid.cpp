// Grid storage: sizing, the cell operations over cells, rectangles, disks
// and copied regions, the reductions and searches, sorting and shuffling.
#include "runner/ds/ds_grid.h"

#include <cmath>
#include <cstring>

#include "runner/base/bounded_sort.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

// Extreme reads this global. When it is false, strings mixed with numbers go unnoticed and no
// warning is printed.
bool DebugChecks = true;

namespace {

// 2 GiB of cells: a larger grid is refused rather than left to fail inside
// the allocator.
constexpr int64_t kMaxCells = int64_t(1) << 27;

int32_t Lower(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Higher(int32_t a, int32_t b) { return a > b ? a : b; }

// A disk bound, truncated to int32 after clamping into lo..hi (NaN gives
// `fallback`, and the membership test then takes no cell).
int32_t DiskBound(double v, int32_t lo, int32_t hi, int32_t fallback) {
  // NaN has no order, so clamping would not apply. It gets the caller's fallback instead.
  if (std::isnan(v)) return fallback;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return int32_t(v);
}

// Column by column (outer x, inner y) over the clipped rectangle.
template <typename F>
void ForRect(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& f) {
  // The corners may come in any order and are clipped to the grid. For example, x1 5 and x2 -3 on
  // width 4 give columns 0 to 3.
  const int32_t xs = Higher(0, Lower(x1, x2));
  const int32_t xe = Lower(g.width - 1, Higher(x1, x2));
  const int32_t ys = Higher(0, Lower(y1, y2));
  const int32_t ye = Lower(g.height - 1, Higher(y1, y2));
  for (int32_t i = xs; i <= xe; ++i) {
    for (int32_t j = ys; j <= ye; ++j) {
      // A callback that returns false ends the whole walk, not just the column.
      if (!f(i, j)) return;
    }
  }
}

// The cells of the disk, the boundary inside, in the rectangle's order.
template <typename F>
void ForDisk(const CDS_Grid& g, double x, double y, double r, F&& f) {
  // A null cell array covers a grid of size 0, where the bounds below would have no valid range.
  if (g.cells == nullptr) return;
  // For example, x 2.5 with r 1 gives columns floor(1.5)=1 through ceil(3.5)=4, and 4 is then
  // clamped to width-1.
  const int32_t xs = DiskBound(std::floor(x - r), 0, g.width - 1, 0);
  const int32_t xe = DiskBound(std::ceil(x + r), 0, g.width - 1, g.width - 1);
  const int32_t ys = DiskBound(std::floor(y - r), 0, g.height - 1, 0);
  const int32_t ye = DiskBound(std::ceil(y + r), 0, g.height - 1, g.height - 1);
  for (int32_t i = xs; i <= xe; ++i) {
    for (int32_t j = ys; j <= ye; ++j) {
      const double dx = i - x;
      const double dy = j - y;
      // Cell centres sit on integer coordinates. For centre (2,2) and r 1, cell (3,2) at distance
      // squared 1 is in, and (3,3) at distance squared 2 is out.
      if (r * r >= dx * dx + dy * dy && !f(i, j)) return;
    }
  }
}

// Numbers are read directly. Every other kind goes through RValue_ToReal.
double AsNumber(const RValue* v) { return v->kind == KIND_NUMBER ? v->real : RValue_ToReal(v); }

// Maximum (sign +1) or minimum (-1) of the visited cells: the first of
// equal cells wins; one warning when strings met numbers.
class Extreme {
 public:
  Extreme(int sign, const char* name) : sign_(sign), name_(name) {}
  bool Visit(const RValue* cell) {
    // The first visited cell seeds the best, so an empty walk leaves best_ null.
    if (best_ == nullptr) {
      best_ = cell;
      return true;
    }
    if (DebugChecks && ((best_->kind == KIND_STRING) != (cell->kind == KIND_STRING))) {
      mixed_ = true;
    }
    // Only a strict improvement replaces the best, which is why the first of equal cells wins. A
    // sign of -1 turns the maximum search into a minimum search.
    if (RValue_Compare(best_, cell, DS_GetPrecision(), false) * sign_ < 0) best_ = cell;
    return true;
  }
  void Finish(RValue* result) const {
    if (mixed_) {
      OutputConsole->Output(
          "Warning:: %s called on grid with mix of strings and numerical values\n", name_);
    }
    // When no cell was visited, the result is left untouched.
    if (best_ != nullptr) DsValue_Store(result, best_);
  }

 private:
  int sign_;
  const char* name_;
  const RValue* best_ = nullptr;
  bool mixed_ = false;
};

enum SearchAnswer { kExists, kColumn, kRow };

template <typename Walk>
void Search(RValue* result, const CDS_Grid& g, SearchAnswer answer, const RValue* value,
            Walk&& walk) {
  // The result starts as the not-found answer: 0 for an existence test, -1 for a coordinate.
  RValue_Free(result);
  RValue_SetReal(result, answer == kExists ? 0.0 : -1.0);
  walk([&](int32_t i, int32_t j) {
    if (RValue_Compare(g.CellAt(i, j), value, DS_GetPrecision(), false) != 0) return true;
    // The first match in walk order wins, and returning false stops the walk there.
    RValue_SetReal(result, answer == kExists ? 1.0 : answer == kColumn ? i : j);
    return false;
  });
}

void SetNumber(RValue* result, double x) {
  RValue_Free(result);
  RValue_SetReal(result, x);
}

}  // namespace

void DSGrid_CellOp(int32_t op, RValue* cell, const RValue* value) {
  switch (op) {
    case DS_GRID_SET:
      DsValue_Store(cell, value);
      break;
    case DS_GRID_ADD: {
      // ADD joins two strings and adds two non-objects that are not strings. A string with a
      // number, or any object, leaves the cell unchanged.
      const bool cell_text = cell->kind == KIND_STRING;
      const bool value_text = value->kind == KIND_STRING;
      if (cell_text && value_text) {
        // Joined in full: the texts may together be any length.
        const char* a = cell->str != nullptr ? cell->str->text : nullptr;
        const char* b = value->str != nullptr ? value->str->text : nullptr;
        char* joined = String_Concat(a != nullptr ? a : "", b != nullptr ? b : "");
        // The cell is freed before it takes the joined text, and the joined buffer is released
        // only after RValue_SetString has been given it.
        RValue_Free(cell);
        RValue_SetString(cell, joined);
        MM_Free(joined);
      } else if (!cell_text && !value_text && RValue_Kind(cell) != KIND_OBJECT &&
                 RValue_Kind(value) != KIND_OBJECT) {
        const double sum = AsNumber(cell) + AsNumber(value);
        RValue_Free(cell);
        RValue_SetReal(cell, sum);
      }
      break;
    }
    case DS_GRID_MULTIPLY: {
      // A string on either side leaves the cell unchanged. Other kinds multiply through AsNumber.
      if (cell->kind == KIND_STRING || value->kind == KIND_STRING) break;
      const double product = AsNumber(cell) * AsNumber(value);
      RValue_Free(cell);
      RValue_SetReal(cell, product);
      break;
    }
    default:
      break;
  }
}

void DSGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value) {
  // Going through RegionOp as a 1x1 rectangle gives the proxy handling and the clipping.
  // Coordinates outside the grid clip to nothing and write no cell, with no message.
  grid->RegionOp(DS_GRID_SET, x, y, x, y, value);
}

CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

CDS_Grid::~CDS_Grid() {
  // The cells are released before the proxy is detached, so no proxy is left standing for a
  // structure that is being destroyed.
  SetSize(0, 0);
  DS_ReleaseProxy(&proxy);
}

bool CDS_Grid::SizeFits(int32_t w, int32_t h) {
  // Negative sizes count as 0. The product is taken in int64, so 65536 x 65536 cannot wrap.
  return int64_t(w < 0 ? 0 : w) * int64_t(h < 0 ? 0 : h) <= kMaxCells;
}

bool CDS_Grid::SetSize(int32_t w, int32_t h) {
  // The old values are always freed. SetSize does not keep contents; Resize does that separately.
  if (cells != nullptr) {
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) RValue_Free(&cells[i]);
  }
  w = w < 0 ? 0 : w;
  h = h < 0 ? 0 : h;
  const bool fits = SizeFits(w, h);
  // A grid that is too large is reported and left 0 x 0, and SetSize returns false.
  if (!fits) {
    OutputConsole->Output("Grid of %d x %d cells is too large\n", w, h);
    w = 0;
    h = 0;
  }
  width = w;
  height = h;
  if (w == 0 || h == 0) {
    MM_Free(cells);
    cells = nullptr;
    return fits;
  }
  const int64_t n = int64_t(w) * h;
  // MM_ReAlloc may reuse the old block. Every cell is then set to 0, so no stale value survives.
  cells = static_cast<RValue*>(MM_ReAlloc(cells, uint64_t(n) * sizeof(RValue)));
  for (int64_t i = 0; i < n; ++i) RValue_SetReal(&cells[i], 0.0);
  return true;
}

bool CDS_Grid::Resize(int32_t w, int32_t h) {
  if (!SizeFits(w, h)) {
    OutputConsole->Output("Grid of %d x %d cells is too large\n", w, h);
    return false;
  }
  RValue* old_cells = cells;
  const int32_t old_width = width;
  const int32_t old_height = height;
  // The grid is detached from the old array first, so SetSize does not free values that are still
  // to be copied.
  cells = nullptr;
  width = 0;
  height = 0;
  SetSize(w, h);
  // Only the overlap is kept. For example, resizing 4 x 3 to 2 x 5 keeps the 2 x 3 corner, and the
  // new cells read 0.
  const int32_t keep_w = Lower(old_width, width);
  const int32_t keep_h = Lower(old_height, height);
  for (int32_t x = 0; x < keep_w; ++x) {
    for (int32_t y = 0; y < keep_h; ++y) {
      // Cells are stored row by row with x varying fastest, so (x,y) is at x + y*width, using the
      // old width for the old array.
      DSGrid_SetCell(this, x, y, &old_cells[x + int64_t(y) * old_width]);
    }
  }
  if (old_cells != nullptr) {
    const int64_t n = int64_t(old_width) * old_height;
    for (int64_t i = 0; i < n; ++i) RValue_Free(&old_cells[i]);
  }
  MM_Free(old_cells);
  return true;
}

void CDS_Grid::ProxyFor(const RValue* value) {
  if (DS_NeedsProxy(value)) DS_EnsureProxy(&proxy, DS_KIND_GRID, this);
}

void CDS_Grid::SetChecked(int32_t index, int32_t op, int32_t x, int32_t y, const RValue* value) {
  // An out-of-range write is only reported, naming the grid's handle and size. No cell changes.
  if (x < 0 || x >= width || y < 0 || y >= height) {
    OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index,
                          x, y, width, height);
    return;
  }
  ProxyFor(value);
  // The owner scope stays open for the whole store, so the write barrier sees the proxy as the
  // holder.
  DS_ProxyOwnerScope owner(proxy);
  DSGrid_CellOp(op, CellAt(x, y), value);
}

void CDS_Grid::Clear(const RValue* value) {
  // On an empty grid the rectangle runs from 0 to -1, so ForRect visits no cell.
  RegionOp(DS_GRID_SET, 0, 0, width - 1, height - 1, value);
}

void CDS_Grid::RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        const RValue* value) {
  ProxyFor(value);
  DS_ProxyOwnerScope owner(proxy);
  ForRect(*this, x1, y1, x2, y2, [&](int32_t i, int32_t j) {
    DSGrid_CellOp(op, CellAt(i, j), value);
    return true;
  });
}

void CDS_Grid::DiskOp(int32_t op, double x, double y, double r, const RValue* value) {
  ProxyFor(value);
  DS_ProxyOwnerScope owner(proxy);
  ForDisk(*this, x, y, r, [&](int32_t i, int32_t j) {
    DSGrid_CellOp(op, CellAt(i, j), value);
    return true;
  });
}

void CDS_Grid::GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t xpos, int32_t ypos) {
  // In int64: a far negative position must not overflow the shifts.
  int64_t xs = Higher(0, Lower(x1, x2));
  int64_t xe = Lower(source->width - 1, Higher(x1, x2));
  int64_t ys = Higher(0, Lower(y1, y2));
  int64_t ye = Lower(source->height - 1, Higher(y1, y2));
  int64_t px = xpos;
  int64_t py = ypos;
  if (px < 0) {
    // A negative position shifts the source start instead, so the parts that would land left of or
    // above the grid are dropped.
    xs -= px;
    px = 0;
  }
  if (py < 0) {
    ys -= py;
    py = 0;
  }
  // For example, width 5, px 3 and source columns 0 to 4 give 0-1+5-3=1 as the new end, so 2
  // columns fit.
  if (xe - xs + px > width - 1) xe = xs - 1 + width - px;
  if (ye - ys + py > height - 1) ye = ys - 1 + height - py;
  if (xs > xe || ys > ye) return;
  // A destination with no proxy gets one when the source has one, since copied cells may refer to
  // collectable objects.
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_GRID, this);
  DS_ProxyOwnerScope owner(proxy);
  // As with an overlapping memmove, the walk starts from the far end when the target lies beyond
  // the source. Copying columns 0 to 2 to columns 1 to 3 of the same grid goes 2, 1, 0, so no
  // column is read after it has been overwritten.
  const bool x_down = xs < px;
  const bool y_down = ys < py;
  for (int64_t ci = 0; ci <= xe - xs; ++ci) {
    const int64_t i = x_down ? xe - ci : xs + ci;
    for (int64_t cj = 0; cj <= ye - ys; ++cj) {
      const int64_t j = y_down ? ye - cj : ys + cj;
      const int64_t dx = px + i - xs;
      const int64_t dy = py + j - ys;
      if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
      if (i < 0 || i >= source->width || j < 0 || j >= source->height) continue;
      DSGrid_CellOp(op, CellAt(int32_t(dx), int32_t(dy)), source->CellAt(int32_t(i), int32_t(j)));
    }
  }
}

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme best(1, "ds_grid_get_max");
  ForRect(*this, x1, y1, x2, y2, [&](int32_t i, int32_t j) { return best.Visit(CellAt(i, j)); });
  best.Finish(result);
}

void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme best(-1, "ds_grid_get_min");
  ForRect(*this, x1, y1, x2, y2, [&](int32_t i, int32_t j) { return best.Visit(CellAt(i, j)); });
  best.Finish(result);
}

void CDS_Grid::GetDiskMax(RValue* result, double x, double y, double r) const {
  Extreme best(1, "ds_grid_get_disk_max");
  ForDisk(*this, x, y, r, [&](int32_t i, int32_t j) { return best.Visit(CellAt(i, j)); });
  best.Finish(result);
}

void CDS_Grid::GetDiskMin(RValue* result, double x, double y, double r) const {
  Extreme best(-1, "ds_grid_get_disk_min");
  ForDisk(*this, x, y, r, [&](int32_t i, int32_t j) { return best.Visit(CellAt(i, j)); });
  best.Finish(result);
}

void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  double sum = 0.0;
  ForRect(*this, x1, y1, x2, y2, [&](int32_t i, int32_t j) {
    // Numbers directly; the argument conversion (and its error) for the rest.
    const RValue* cell = CellAt(i, j);
    // Unlike the mean and disk reductions, the sum does not skip strings. It hands them to the
    // argument conversion.
    sum += cell->kind == KIND_NUMBER ? cell->real : Arg_GetReal(cell, 0);
    return true;
  });
  SetNumber(result, sum);
}

void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  double sum = 0.0;
  int64_t count = 0;
  ForRect(*this, x1, y1, x2, y2, [&](int32_t i, int32_t j) {
    const RValue* cell = CellAt(i, j);
    if (cell->kind == KIND_NUMBER) {
      sum += cell->real;
      ++count;
    }
    return true;
  });
  // Only number cells count. For example, cells 1, "a" and 3 give a mean of 2; with no number
  // cells the mean is 0.
  SetNumber(result, count > 0 ? sum / double(count) : 0.0);
}

void CDS_Grid::GetDiskSum(RValue* result, double x, double y, double r) const {
  double sum = 0.0;
  ForDisk(*this, x, y, r, [&](int32_t i, int32_t j) {
    const RValue* cell = CellAt(i, j);
    // The disk sum skips non-number cells, unlike the rectangle sum.
    if (cell->kind == KIND_NUMBER) sum += cell->real;
    return true;
  });
  SetNumber(result, sum);
}

void CDS_Grid::GetDiskMean(RValue* result, double x, double y, double r) const {
  double sum = 0.0;
  int64_t count = 0;
  ForDisk(*this, x, y, r, [&](int32_t i, int32_t j) {
    const RValue* cell = CellAt(i, j);
    if (cell->kind == KIND_NUMBER) {
      sum += cell->real;
      ++count;
    }
    return true;
  });
  SetNumber(result, count > 0 ? sum / double(count) : 0.0);
}

void CDS_Grid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const RValue* value) const {
  Search(result, *this, kExists, value, [&](auto&& f) { ForRect(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const RValue* value) const {
  Search(result, *this, kColumn, value, [&](auto&& f) { ForRect(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const RValue* value) const {
  Search(result, *this, kRow, value, [&](auto&& f) { ForRect(*this, x1, y1, x2, y2, f); });
}

void CDS_Grid::ValueDiskExists(RValue* result, double x, double y, double r,
                               const RValue* value) const {
  Search(result, *this, kExists, value, [&](auto&& f) { ForDisk(*this, x, y, r, f); });
}

void CDS_Grid::ValueDiskX(RValue* result, double x, double y, double r, const RValue* value) const {
  Search(result, *this, kColumn, value, [&](auto&& f) { ForDisk(*this, x, y, r, f); });
}

void CDS_Grid::ValueDiskY(RValue* result, double x, double y, double r, const RValue* value) const {
  Search(result, *this, kRow, value, [&](auto&& f) { ForDisk(*this, x, y, r, f); });
}

void CDS_Grid::SortColumn(int32_t column, int32_t direction) {
  // An out-of-range column, or an empty grid, leaves the rows in their order.
  if (column < 0 || column >= width || cells == nullptr) return;
  auto* rows = static_cast<int32_t*>(MM_Alloc(uint64_t(height) * sizeof(int32_t)));
  for (int32_t i = 0; i < height; ++i) rows[i] = i;
  const double precision = DS_GetPrecision();
  // Compared within a tolerance the order is not consistent; this sort
  // stays inside the rows however the comparison answers.
  bounded_sort::Sort(rows, height, [&](int32_t a, int32_t b) {
    // The direction scales the comparison, so -1 sorts the column in descending order.
    return direction * RValue_Compare(CellAt(column, a), CellAt(column, b), precision, false);
  });
  // Whole rows move as raw memory: no reference count changes.
  const uint64_t row_bytes = uint64_t(width) * sizeof(RValue);
  // The snapshot is needed because rows[i] may point at a row that has already been overwritten.
  // Each original row lands exactly once because rows is a permutation.
  auto* copy = static_cast<RValue*>(MM_AllocNoZero(row_bytes * uint64_t(height)));
  std::memcpy(copy, cells, row_bytes * uint64_t(height));
  for (int32_t i = 0; i < height; ++i) {
    if (rows[i] != i) std::memcpy(CellAt(0, i), &copy[int64_t(rows[i]) * width], row_bytes);
  }
  MM_Free(copy);
  MM_Free(rows);
}

void CDS_Grid::Shuffle() {
  if (cells == nullptr) return;
  // There are eight swaps per cell: a 10 x 10 grid makes 800 tries. A swap of a cell with itself
  // is skipped, not retried.
  const int64_t swaps = int64_t(width) * height * 8;
  for (int64_t i = 1; i <= swaps; ++i) {
    const int32_t x1 = int32_t(Random_Int(width));
    const int32_t x2 = int32_t(Random_Int(width));
    const int32_t y1 = int32_t(Random_Int(height));
    const int32_t y2 = int32_t(Random_Int(height));
    if (x1 == x2 && y1 == y2) continue;
    RValue held;
    // The first cell is held as a copy because setting it overwrites the only other reference
    // before the second set.
    RValue_CopyConstruct(&held, CellAt(x1, y1));
    DSGrid_SetCell(this, x1, y1, CellAt(x2, y2));
    DSGrid_SetCell(this, x2, y2, &held);
    RValue_Free(&held);
  }
}

void CDS_Grid::Assign(const CDS_Grid* source) {
  if (source == this) return;
  // SetSize discards this grid's values and leaves every cell at 0 before the source's values are
  // stored.
  SetSize(source->width, source->height);
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_GRID, this);
  DS_ProxyOwnerScope owner(proxy);
  const int64_t n = int64_t(width) * height;
  for (int64_t i = 0; i < n && cells != nullptr; ++i) DsValue_Store(&cells[i], &source->cells[i]);
}

void CDS_Grid::Mark() const {
  if (cells == nullptr) return;
  const int64_t n = int64_t(width) * height;
  for (int64_t i = 0; i < n; ++i) GC_QueueValue(&cells[i]);
}

void CDS_Grid::WriteToString(char** text) const {
  MemoryStream stream;
  // The stream holds the header number, then the width and height, then the cells column by
  // column, the order ReadFromString expects.
  stream.WriteInt32(603);
  stream.WriteInt32(width);
  stream.WriteInt32(height);
  for (int32_t x = 0; x < width && cells != nullptr; ++x) {
    for (int32_t y = 0; y < height; ++y) WriteValue(&stream, CellAt(x, y));
  }
  *text = DsText_Finish(&stream);
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
  DsTextReader reader;
  // When Open fails, the grid keeps its size and contents and false goes back.
  if (!reader.Open(text, 601, legacy)) return false;
  int32_t w = reader.ReadInt32();
  w = w < 0 ? 0 : w;
  // The cell count is the width times the height: checked as one count of
  // values, w per row.
  int32_t h = 0;
  // The height is checked against the remaining data as a count of w values per row. On failure
  // the grid is left unresized.
  if (!reader.ReadCount(&h, w)) return false;
  SetSize(w, h);
  // A single guarded value is reused for every read and freed once, when the guard leaves scope.
  ValueGuard value;
  for (int32_t x = 0; x < width && cells != nullptr; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      reader.Read(&value.value);
      DSGrid_SetCell(this, x, y, &value.value);
    }
  }
  return true;
}
