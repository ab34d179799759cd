// Fuzz target of the CSV reader: the input's bytes are the text of a CSV
// file read from memory. Reading must never crash or read outside the
// text; a grid made has at least one cell, at most one row per byte and
// one more, and its cells' texts together no longer than the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_setup.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_table.h"
#include "runner/io/csv_grid.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const int32_t id = CSV_GridFromText(reinterpret_cast<const char*>(data), int32_t(size));
  if (id < 0) return 0;
  DsTable* table = DsTable_Of(DS_KIND_GRID);
  if (!DsTable_IsValid(table, id)) std::abort();
  auto* grid = static_cast<CDS_Grid*>(table->slots[id]);
  if (grid->width < 1 || grid->height < 1 || int64_t(grid->height) > int64_t(size) + 1) {
    std::abort();
  }
  size_t text = 0;
  for (int32_t y = 0; y < grid->height; ++y) {
    for (int32_t x = 0; x < grid->width; ++x) {
      const RValue* cell = grid->CellAt(x, y);
      if (RValue_Kind(cell) == KIND_STRING && cell->str != nullptr && cell->str->text != nullptr) {
        text += std::strlen(cell->str->text);
      }
    }
  }
  if (text > size) std::abort();
  table->slots[id] = nullptr;
  delete grid;
  return 0;
}
