// Motion-planning grids and their breadth-first search. During a search a
// cell holds its distance from the start (the start 1), so the cells are
// both the visited set and the distances; every positive cell is back to 0
// when the search returns.
#include "runner/world/instances/motion_grid.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/path.h"

namespace {

// Blocked cells hold -1 and free ones 0. Positive values exist only during a search, so the reset
// at its end turns them back to 0 and keeps the walls.
constexpr int32_t kBlocked = -1;
// This must be a power of two, because the ring wraps with & (capacity - 1); doubling keeps it
// one.
constexpr int32_t kFirstQueueCapacity = 4096;

// Grids are stored by id. A destroyed grid leaves a null slot that the next create reuses, and the
// count never shrinks before FreeAll.
CGrid** g_grids = nullptr;
int32_t g_grid_count = 0;

// The search queue: a ring of cell indices kept between searches, doubled
// when a push finds one free slot left.
struct CellQueue {
  int32_t* items = nullptr;
  int32_t capacity = 0;
  int32_t head = 0;
  int32_t tail = 0;
  int32_t count = 0;

  void Clear() { head = tail = count = 0; }
  // When count reaches capacity - 1, growing copies the live items in order from head, so the new
  // ring starts at 0 with tail at count.
  void Push(int32_t cell) {
    if (capacity == 0) {
      items = static_cast<int32_t*>(MM_Alloc(kFirstQueueCapacity * sizeof(int32_t)));
      capacity = kFirstQueueCapacity;
    } else if (count >= capacity - 1) {
      auto* grown = static_cast<int32_t*>(MM_Alloc(uint64_t(capacity) * 2 * sizeof(int32_t)));
      for (int32_t k = 0; k < count; ++k) grown[k] = items[(head + k) & (capacity - 1)];
      MM_Free(items);
      items = grown;
      capacity *= 2;
      head = 0;
      tail = count;
    }
    items[tail] = cell;
    tail = (tail + 1) & (capacity - 1);
    ++count;
  }
  // An empty queue returns -1. Cell indices are never negative, so Path's loop ends on it.
  int32_t Pop() {
    if (count == 0) return -1;
    const int32_t cell = items[head];
    head = (head + 1) & (capacity - 1);
    --count;
    return cell;
  }
} g_queue;

// Room coordinate to cell, by 32-bit division truncating toward zero;
// the difference is taken wide so that no coordinate overflows it.
int32_t CellOf(int32_t v, int32_t origin, int32_t size) {
  // Division truncates toward zero, so with origin 0 and size 16 a coordinate of -5 gives cell 0,
  // not -1; CellRange then clamps to the grid.
  const int64_t cell = (int64_t(v) - origin) / size;
  return int32_t(std::clamp<int64_t>(cell, INT32_MIN, INT32_MAX));
}

// The clipped cell range of a room rectangle.
void CellRange(const CGrid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* c0,
               int32_t* r0, int32_t* c1, int32_t* r1) {
  *c0 = std::max(0, CellOf(std::min(x1, x2), g.left, g.cell_width));
  *c1 = std::min(g.columns - 1, CellOf(std::max(x1, x2), g.left, g.cell_width));
  *r0 = std::max(0, CellOf(std::min(y1, y2), g.top, g.cell_height));
  *r1 = std::min(g.rows - 1, CellOf(std::max(y1, y2), g.top, g.cell_height));
}

// The extent is half-open and computed wide: left 0 with 10 columns of 32 accepts x from 0 to 319.
bool OnGrid(const CGrid& g, int32_t x, int32_t y) {
  return x >= g.left && int64_t(x) < g.left + int64_t(g.columns) * g.cell_width && y >= g.top &&
         int64_t(y) < g.top + int64_t(g.rows) * g.cell_height;
}

// Neighbour steps: left, right, up, down, then down-left, up-left,
// down-right, up-right (the order cells are reached in).
constexpr int32_t kStepColumn[] = {-1, 1, 0, 0, -1, -1, 1, 1};
// Entry s of kStepColumn and of kStepRow together form one step, so these tables, kBeside and
// kBackOrder must keep the same numbering.
constexpr int32_t kStepRow[] = {0, 0, -1, 1, 1, -1, 1, -1};
// For each diagonal step, the two orthogonal steps beside it.
constexpr int32_t kBeside[8][2] = {{}, {}, {}, {}, {3, 0}, {2, 0}, {3, 1}, {2, 1}};
// The walk back tries the diagonals in another order: down-left,
// down-right, up-left, up-right.
constexpr int32_t kBackOrder[] = {0, 1, 2, 3, 4, 6, 5, 7};

}  // namespace

// MotionGrid_Create has already checked that columns * rows fits in int32.
CGrid::CGrid(int32_t l, int32_t t, int32_t c, int32_t r, int32_t w, int32_t h)
    : left(l), top(t), cell_width(w), cell_height(h), columns(c), rows(r), cell_count(c * r) {
  cells = static_cast<int32_t*>(MM_Alloc(uint64_t(cell_count) * sizeof(int32_t)));
}

CGrid::~CGrid() { MM_Free(cells); }

// The corners may come in any order and both ends are inclusive: with left 0 and cells 32 wide, x
// 40 to 100 covers columns 1 to 3.
void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  int32_t c0, r0, c1, r1;
  CellRange(*this, x1, y1, x2, y2, &c0, &r0, &c1, &r1);
  for (int32_t c = c0; c <= c1; ++c) {
    for (int32_t r = r0; r <= r1; ++r) Cell(c, r) = value;
  }
}

// Every active instance of the target is marked. Without a shape test, every cell its bounding box
// touches is blocked; with one, each cell's own rectangle is tested against the instance. Precise
// turns the test on, and an instance with no mask of its own gets it anyway when its sprite's mask
// is the rotated-rectangle kind.
void CGrid::AddInstances(int32_t target, bool precise) {
  InstanceIterator it;
  it.Init(target, nullptr, nullptr);
  for (CInstance* i = it.Current(); i != nullptr; it.Advance(), i = it.Current()) {
    if (!i->IsActive()) continue;
    // The bounding box is refreshed first, so the covered cells match the instance's current
    // place.
    if ((i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
    bool shape = precise;
    if (!shape && i->mask_index < 0) {
      InstanceSprite sprite;
      shape = i->GetMaskSprite(&sprite) && sprite.rotated_rectangle;
    }
    int32_t c0, r0, c1, r1;
    CellRange(*this, i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, &c0, &r0, &c1, &r1);
    for (int32_t c = c0; c <= c1; ++c) {
      for (int32_t r = r0; r <= r1; ++r) {
        int32_t& cell = Cell(c, r);
        if (!shape) {
          cell = kBlocked;
          continue;
        }
        // A cell that is already blocked skips the costlier shape test.
        if (cell == kBlocked) continue;
        // The cell rectangle is inclusive: left 0 and width 32 put column 2 at x 64 to 95.
        const float x1 = float(left + int64_t(c) * cell_width);
        const float y1 = float(top + int64_t(r) * cell_height);
        if (i->CollisionRectangle(x1, y1, x1 + float(cell_width - 1), y1 + float(cell_height - 1),
                                  true)) {
          cell = kBlocked;
        }
      }
    }
  }
}

bool CGrid::Path(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool diagonal) {
  // Both points must lie on the grid and in unblocked cells; otherwise the result is false and
  // neither the path nor the cells are touched.
  if (!OnGrid(*this, xstart, ystart) || !OnGrid(*this, xgoal, ygoal)) return false;
  const int32_t sc = CellOf(xstart, left, cell_width), sr = CellOf(ystart, top, cell_height);
  const int32_t gc = CellOf(xgoal, left, cell_width), gr = CellOf(ygoal, top, cell_height);
  if (Cell(sc, sr) == kBlocked || Cell(gc, gr) == kBlocked) return false;
  // Cells are indexed column * rows + row: with 10 rows, column 3 row 4 is 34.
  const int32_t start = sc * rows + sr;
  const int32_t goal = gc * rows + gr;
  const int32_t steps = diagonal ? 8 : 4;

  g_queue.Clear();
  // The start holds 1 so that 0 still means unreached.
  cells[start] = 1;
  g_queue.Push(start);
  bool found = false;
  for (int32_t at = g_queue.Pop(); at != -1; at = g_queue.Pop()) {
    if (at == goal) {
      found = true;
      break;
    }
    const int32_t c = at / rows, r = at % rows;
    const int32_t n = cells[at] + 1;
    // Which neighbours were free and unreached before this expansion.
    bool open[8];
    for (int32_t s = 0; s < 8; ++s) {
      const int32_t nc = c + kStepColumn[s], nr = r + kStepRow[s];
      // A neighbour is marked and queued as soon as it is reached, so each cell enters the queue
      // once and keeps the distance of its first visit, the shortest.
      open[s] = Inside(nc, nr) && Cell(nc, nr) == 0;
    }
    for (int32_t s = 0; s < steps; ++s) {
      if (!open[s]) continue;
      // A diagonal needs both orthogonal neighbours beside it to be open at this expansion;
      // down-left, for example, needs down and left. So it is never taken past a blocked side cell
      // or one already reached.
      if (s >= 4 && !(open[kBeside[s][0]] && open[kBeside[s][1]])) continue;
      const int32_t next = (c + kStepColumn[s]) * rows + (r + kStepRow[s]);
      cells[next] = n;
      g_queue.Push(next);
    }
  }

  if (found) {
    // The route is walked from the goal and handed to the path in one go:
    // point by point, the path would interpolate itself again each time.
    std::vector<PathPoint> route;
    route.push_back({float(xgoal), float(ygoal), 100.0f});
    int32_t c = gc, r = gr;
    bool moved = true;
    // Each step moves to a neighbour one closer to the start. If no such neighbour is found, the
    // walk ends with the points gathered so far.
    while (moved && c * rows + r != start) {
      const int32_t n = Cell(c, r);
      moved = false;
      for (int32_t k = 0; k < steps && !moved; ++k) {
        const int32_t s = kBackOrder[k];
        const int32_t pc = c + kStepColumn[s], pr = r + kStepRow[s];
        if (!Inside(pc, pr) || Cell(pc, pr) != n - 1) continue;
        // A diagonal never cuts past a blocked corner.
        if (s >= 4 && (Cell(c, pr) == kBlocked || Cell(pc, r) == kBlocked)) continue;
        c = pc;
        r = pr;
        moved = true;
      }
      if (!moved || c * rows + r == start) break;
      // Intermediate points are cell centres: left 0 and width 32 put the centre of column 2 at 64
      // + 16 = 80. The two end points keep their exact coordinates.
      route.push_back({float(left + int64_t(c) * cell_width + cell_width / 2),
                       float(top + int64_t(r) * cell_height + cell_height / 2), 100.0f});
    }
    route.push_back({float(xstart), float(ystart), 100.0f});
    // The route is reversed so the path runs from start to goal.
    std::reverse(route.begin(), route.end());
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AppendPoints(route.data(), int32_t(route.size()));
  }
  // This runs whether or not the goal was found, so the grid holds only -1 and 0 again for the
  // next call.
  for (int32_t k = 0; k < cell_count; ++k) {
    if (cells[k] > 0) cells[k] = 0;
  }
  return found;
}

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows,
                          int32_t cell_width, int32_t cell_height) {
  // Bad sizes report an error and return -1 instead of an id.
  if (columns < 1 || rows < 1 || cell_width < 1 || cell_height < 1) {
    VM_ReportError("mp_grid_create: columns, rows and cell sizes must be 1 or more");
    return -1;
  }
  // The product is checked wide: 65536 by 65536 cells would overflow cell_count and the allocation
  // size.
  if (int64_t(columns) * rows > INT32_MAX) {
    VM_ReportError("mp_grid_create: %d x %d cells is too many", columns, rows);
    return -1;
  }
  int32_t slot = 0;
  while (slot < g_grid_count && g_grids[slot] != nullptr) ++slot;
  if (slot == g_grid_count) {
    g_grids =
        static_cast<CGrid**>(MM_ReAlloc(g_grids, uint64_t(g_grid_count + 1) * sizeof(CGrid*)));
    ++g_grid_count;
  }
  g_grids[slot] = new CGrid(left, top, columns, rows, cell_width, cell_height);
  return slot;
}

CGrid* MotionGrid_Get(int32_t index) {
  return index >= 0 && index < g_grid_count ? g_grids[index] : nullptr;
}

// Unknown or already destroyed ids are ignored. The slot is cleared before the delete, so it never
// names a freed grid.
void MotionGrid_Destroy(int32_t index) {
  if (CGrid* grid = MotionGrid_Get(index)) {
    g_grids[index] = nullptr;
    delete grid;
  }
}

bool MotionGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal,
                     int32_t ygoal, bool diagonal) {
  CGrid* grid = MotionGrid_Get(index);
  // Also false for an unknown grid or a null path.
  return grid != nullptr && path != nullptr &&
         grid->Path(path, xstart, ystart, xgoal, ygoal, diagonal);
}

// Copies each cell (-1 blocked, 0 free) into the ds grid, with the column as x and the row as y.
// Both grids must exist and be the same size, or an error is reported and nothing is copied.
void MotionGrid_ToDsGrid(int32_t source, int32_t destination) {
  CGrid* grid = MotionGrid_Get(source);
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  CDS_Grid* ds = destination >= 0 && destination < count ? table[destination] : nullptr;
  if (grid == nullptr || ds == nullptr) {
    VM_ReportError("Invalid source or destination grid");
    return;
  }
  if (ds->width != grid->columns || ds->height != grid->rows) {
    VM_ReportError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  RValue value;
  for (int32_t r = 0; r < grid->rows; ++r) {
    for (int32_t c = 0; c < grid->columns; ++c) {
      RValue_SetReal(&value, grid->Cell(c, r));
      DSGrid_SetCell(ds, c, r, &value);
    }
  }
}

int32_t MotionGrid_Count() {
  int32_t n = 0;
  // Counts live grids only, not slots.
  for (int32_t k = 0; k < g_grid_count; ++k) n += g_grids[k] != nullptr ? 1 : 0;
  return n;
}

void MotionGrid_FreeAll() {
  // Deleting a null slot does nothing. Once the table is emptied, ids start again from 0.
  for (int32_t k = 0; k < g_grid_count; ++k) delete g_grids[k];
  MM_Free(g_grids);
  g_grids = nullptr;
  g_grid_count = 0;
}
