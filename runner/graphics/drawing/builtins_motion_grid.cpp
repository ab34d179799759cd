// The mp_grid rows: each takes the grid index first and does nothing (or
// gives its neutral value) for a bad index. The draw row is why they live
// with the drawing.
#include "runner/graphics/drawing/builtins_motion_grid.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/world/instances/motion_grid.h"
#include "runner/world/instances/path_table.h"

namespace {

// Script-facing wrappers around the motion grid store. Each builtin reads integer arguments, looks
// up the grid from the index in argument 0, and then changes cells, reads one, fills a path or
// draws the grid. Cells hold 0 for free and -1 for blocked. The draw row paints any negative cell
// in kBlockedColour and every other cell in kFreeColour. In the colour layout of colour.h, these
// two colours are a full red byte and a green byte of 0x80. MotionGrid_RegisterFunctions lists the
// twelve rows with the argument count each handler reads.
constexpr uint32_t kBlockedColour = 255;
constexpr uint32_t kFreeColour = 0x8000;

// A null result stands for a bad index, and every caller here tests it before touching cells.
CGrid* GridArg(const RValue* args) { return MotionGrid_Get(Arg_GetInt32(args, 0)); }

// The six integers go straight to MotionGrid_Create, and its result comes back to the script as a
// real.
void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, MotionGrid_Create(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                            Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                            Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

void F_Destroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  MotionGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_ClearAll(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CGrid* g = GridArg(args)) {
    // Zeroes the flat store through cell_count, so the whole grid becomes free without any column
    // or row arithmetic.
    for (int32_t k = 0; k < g->cell_count; ++k) g->cells[k] = 0;
  }
}

// Shared by the clear and add rows, with the column in argument 1 and the row in argument 2. A bad
// grid or a cell where Inside is false is ignored with no error.
void SetCell(const RValue* args, int32_t value) {
  CGrid* g = GridArg(args);
  const int32_t c = Arg_GetInt32(args, 1), r = Arg_GetInt32(args, 2);
  if (g != nullptr && g->Inside(c, r)) g->Cell(c, r) = value;
}

void F_ClearCell(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SetCell(args, 0); }
// -1 marks the cell blocked, which mp_grid_draw then paints in kBlockedColour.
void F_AddCell(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SetCell(args, -1); }

void F_GetCell(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CGrid* g = GridArg(args);
  const int32_t c = Arg_GetInt32(args, 1), r = Arg_GetInt32(args, 2);
  // A bad grid or an outside cell gives -1, the same value as a blocked cell, so the script cannot
  // tell the two apart.
  RValue_SetReal(&result, g != nullptr && g->Inside(c, r) ? g->Cell(c, r) : -1);
}

// Arguments 1 to 4 reach CGrid::SetRectangle unchanged, with 0 to clear and -1 to block.
void SetRectangle(const RValue* args, int32_t value) {
  if (CGrid* g = GridArg(args)) {
    g->SetRectangle(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4), value);
  }
}

void F_ClearRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetRectangle(args, 0);
}
void F_AddRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetRectangle(args, -1);
}

void F_AddInstances(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CGrid* g = GridArg(args)) g->AddInstances(Arg_GetInt32(args, 1), Arg_GetBool(args, 2));
}

// The path in argument 1 is looked up here because MotionGrid_Path takes a pointer. The grid index
// goes on as a plain integer.
void F_Path(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CPath* path = Path_Get(Arg_GetInt32(args, 1));
  if (path == nullptr) {
    // On a missing path the handler returns before setting the result, so the result keeps
    // whatever the caller put there.
    VM_ReportError("Trying to assign to a non-existing path.");
    return;
  }
  const bool found =
      MotionGrid_Path(Arg_GetInt32(args, 0), path, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                      Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), Arg_GetBool(args, 6));
  // The script sees 1 when MotionGrid_Path reports a path found and 0 otherwise.
  RValue_SetReal(&result, found ? 1.0 : 0.0);
}

void F_Draw(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CGrid* g = GridArg(args);
  if (g == nullptr) return;
  // Each cell becomes one filled rectangle, with columns outer and rows inner. Widening to int64
  // keeps left + c * cell_width from overflowing int32 before the float conversion. For example,
  // left 32, cell_width 16 and column 3 give x1 = 80 and x2 = 96.
  for (int32_t c = 0; c < g->columns; ++c) {
    for (int32_t r = 0; r < g->rows; ++r) {
      const float x1 = float(g->left + int64_t(c) * g->cell_width);
      const float y1 = float(g->top + int64_t(r) * g->cell_height);
      const uint32_t colour = g->Cell(c, r) < 0 ? kBlockedColour : kFreeColour;
      Draw_Rectangle(x1, y1, x1 + float(g->cell_width), y1 + float(g->cell_height), colour, colour,
                     colour, colour, false);
    }
  }
}

// Both indexes pass unchecked to MotionGrid_ToDsGrid.
void F_ToDsGrid(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  MotionGrid_ToDsGrid(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

}  // namespace

void MotionGrid_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"mp_grid_create", F_Create, 6},
      {"mp_grid_destroy", F_Destroy, 1},
      {"mp_grid_clear_all", F_ClearAll, 1},
      {"mp_grid_clear_cell", F_ClearCell, 3},
      {"mp_grid_add_cell", F_AddCell, 3},
      {"mp_grid_get_cell", F_GetCell, 3},
      {"mp_grid_clear_rectangle", F_ClearRectangle, 5},
      {"mp_grid_add_rectangle", F_AddRectangle, 5},
      {"mp_grid_add_instances", F_AddInstances, 3},
      {"mp_grid_path", F_Path, 7},
      {"mp_grid_draw", F_Draw, 1},
      {"mp_grid_to_ds_grid", F_ToDsGrid, 2},
  };
  BuiltinRows_Register(kRows);
}
