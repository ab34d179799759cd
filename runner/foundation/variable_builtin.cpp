// The builtin-variable table, its name map and the global-variable marks.
#include "runner/foundation/variable_builtin.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/name_index_map.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"

// Rows are kept in the order they were added. The row number is what the name map stores and what
// the functions below take.
BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
NameIndexMap g_BuiltinVariableMap;
int32_t g_FirstGlobalBuiltinVariable = 0;
// Holds one byte per variable id, starting at id 100000.
uint8_t* g_GlobalVariableMarks = nullptr;
int32_t g_GlobalVariableMarkCount = 0;

namespace {

constexpr int32_t kNameMapCapacity = 128;
constexpr int32_t kInstanceVariableBase = 100000;

}  // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          bool flag) {
  // When the table is full, the variable is dropped after a console message.
  if (g_BuiltinVariableCount == BUILTIN_VARIABLE_MAX) {
    OutputConsole->Output("%s\n", "INTERNAL ERROR: Adding too many variables");
    return;
  }
  // The name map is made on the first add.
  if (g_BuiltinVariableMap.Capacity() == 0) g_BuiltinVariableMap.Init(kNameMapCapacity);
  BuiltinVariableEntry& row = g_BuiltinVariables[g_BuiltinVariableCount];
  // Any name a reused row still holds is freed before the row gets a fresh copy.
  MM_Free(row.name);
  row.name = String_Duplicate(name);
  row.getter = getter;
  row.setter = setter;
  row.can_set = setter != nullptr;
  // The map keys on the row's own copy of the name. A repeated name points the map at the newer
  // row, while the older row stays in the table.
  g_BuiltinVariableMap.Insert(row.name, g_BuiltinVariableCount);
  ++g_BuiltinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name) {
  int32_t row = -1;
  return g_BuiltinVariableMap.Find(name, &row) ? row : -1;
}

const char* Variable_BuiltIn_GetName(int32_t row) {
  if (row < 0 || row >= g_BuiltinVariableCount) return "<unknown built-in variable>";
  return g_BuiltinVariables[row].name;
}

bool Variable_BuiltIn_Get(CInstance* object, int32_t row, int32_t array_index, RValue* out) {
  // out is made unset first, so a failed read leaves no stale value.
  out->i64 = 0;
  out->flags = 0;
  out->kind = KIND_UNSET;
  if (row < 0 || row >= g_BuiltinVariableCount) return false;
  BuiltinVariableGetter getter = g_BuiltinVariables[row].getter;
  // Returns false for a row out of range, a missing getter, or a getter that reports failure.
  return getter != nullptr && getter(object, array_index, out);
}

void Variable_BuiltIn_Clear() {
  for (BuiltinVariableEntry& row : g_BuiltinVariables) {
    MM_Free(row.name);
    row = BuiltinVariableEntry{};
  }
  g_BuiltinVariableCount = 0;
  // The map's keys were the row names just freed.
  g_BuiltinVariableMap.Free();
  MM_Free(g_GlobalVariableMarks);
  g_GlobalVariableMarks = nullptr;
  g_GlobalVariableMarkCount = 0;
}

void Variable_InitGlobalMarks() {
  MM_Free(g_GlobalVariableMarks);
  // Replaces any earlier buffer.
  g_GlobalVariableMarks = static_cast<uint8_t*>(MM_Alloc(GLOBAL_VARIABLE_MARK_COUNT));
  g_GlobalVariableMarkCount = GLOBAL_VARIABLE_MARK_COUNT;
}

uint8_t Variable_IsGlobalMarked(int32_t id) {
  // The index is computed in 64 bits, so subtracting the base cannot overflow for ids near
  // INT32_MIN. Id 100000 reads byte 0, and ids outside the buffer read 0.
  int64_t index = int64_t(id) - kInstanceVariableBase;
  if (index < 0 || index >= g_GlobalVariableMarkCount) return 0;
  return g_GlobalVariableMarks[index];
}
