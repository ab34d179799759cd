// The compiled game's name table.
#include "runner/core/script/compiled_link.h"

namespace {
const CompiledCodeRow* g_rows = nullptr;
int32_t g_row_count = 0;
}  // namespace

void CompiledCode_SetTable(const CompiledCodeRow* rows, int32_t count) {
  // A count of zero or less, or null rows, leaves the count at 0. Count then gives 0 and every
  // GetRow gives null.
  g_rows = count > 0 ? rows : nullptr;
  g_row_count = g_rows != nullptr ? count : 0;
}

int32_t CompiledCode_Count() { return g_row_count; }

const CompiledCodeRow* CompiledCode_GetRow(int32_t index) {
  return index >= 0 && index < g_row_count ? &g_rows[index] : nullptr;
}
