// The builtin-variable table, its name map and the global-variable marks.
#include "runner/core/foundation/variable_builtin.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/name_index_map.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

// Rows 0 to g_BuiltinVariableCount - 1 are filled, in registration order.
BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
NameIndexMap g_BuiltinVariableMap;
int32_t g_FirstGlobalBuiltinVariable = 0;
uint8_t* g_GlobalVariableMarks = nullptr;
int32_t g_GlobalVariableMarkCount = 0;

namespace {

// Capacity the name map is set up with on the first Add.
constexpr int32_t kNameMapCapacity = 128;
// Marks are indexed from this id: id 100005 reads mark 5.
constexpr int32_t kInstanceVariableBase = 100000;

}  // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          bool flag) {
  if (g_BuiltinVariableCount == BUILTIN_VARIABLE_MAX) {
    OutputConsole->Output("%s\n", "INTERNAL ERROR: Adding too many variables");
    return;
  }
  // The map is set up lazily, on the first Add and again after Clear has freed it, whenever its
  // capacity reads 0.
  if (g_BuiltinVariableMap.Capacity() == 0) g_BuiltinVariableMap.Init(kNameMapCapacity);
  BuiltinVariableEntry& row = g_BuiltinVariables[g_BuiltinVariableCount];
  // Any name the slot still holds is released before the new copy replaces it.
  MM_Free(row.name);
  row.name = String_Duplicate(name);
  row.getter = getter;
  row.setter = setter;
  row.can_set = setter != nullptr;
  // The map is keyed by the row's own copy, so the caller's name need not outlive the call.
  g_BuiltinVariableMap.Insert(row.name, g_BuiltinVariableCount);
  ++g_BuiltinVariableCount;
}

namespace {

struct ProvidedRow {
  const char* name;
  BuiltinVariableGetter getter;
  BuiltinVariableSetter setter;
};
constexpr int32_t kProvidedMax = 64;
// Names are kept as given, without a copy, so a provider's name string must outlive its provision.
ProvidedRow g_provided[kProvidedMax];
int32_t g_provided_count = 0;

ProvidedRow* FindProvided(const char* name) {
  for (int32_t i = 0; i < g_provided_count; ++i) {
    if (std::strcmp(g_provided[i].name, name) == 0) return &g_provided[i];
  }
  return nullptr;
}

}  // namespace

void Variable_BuiltIn_Provide(const char* name, BuiltinVariableGetter getter,
                              BuiltinVariableSetter setter) {
  ProvidedRow* row = FindProvided(name);
  if (getter == nullptr) {
    // Removal moves the last row into the freed slot, so provisions keep no order; FindProvided
    // searches them all.
    if (row != nullptr) *row = g_provided[--g_provided_count];
    return;
  }
  if (row == nullptr) {
    if (g_provided_count == kProvidedMax) {
      OutputConsole->Output("%s\n", "INTERNAL ERROR: Providing too many variables");
      return;
    }
    row = &g_provided[g_provided_count++];
    row->name = name;
  }
  row->getter = getter;
  row->setter = setter;
}

void Variable_BuiltIn_AddProvided(const char* name, BuiltinVariableGetter getter,
                                  BuiltinVariableSetter setter) {
  const ProvidedRow* row = FindProvided(name);
  if (row == nullptr) {
    Variable_BuiltIn_Add(name, getter, setter, false);
    return;
  }
  // The getter argument is ignored once a getter is provided, and the provided setter is used only
  // when the caller passes a setter of its own.
  Variable_BuiltIn_Add(name, row->getter, setter != nullptr ? row->setter : nullptr, false);
}

namespace {
char* g_working_directory = nullptr;
}  // namespace

void Variable_BuiltIn_InitWorkingDirectory(const char* game_path) {
  // Later calls do nothing until Variable_BuiltIn_FreeWorkingDirectory clears the text.
  if (g_working_directory != nullptr) return;
  const char* path = game_path != nullptr ? game_path : "";
  const char* separator = std::strrchr(path, '/');
  if (separator == nullptr) separator = std::strrchr(path, '\\');
  // The separator is kept: "games/a.win" gives length 6, "games/"; a path whose only separator is
  // its first character, such as "/a.win", gives 0.
  const size_t length = separator != nullptr && separator > path ? size_t(separator - path) + 1 : 0;
  g_working_directory = static_cast<char*>(
      MemoryManager::Alloc(length + 1, "Files/Variable/Variable_BuiltIn", __LINE__, true));
  // An empty result skips both the copy and the log lines.
  if (length == 0) return;
  std::memcpy(g_working_directory, path, length);
  const char* rule = "#########################################################################\n";
  SilentConsole->Output("%s", rule);
  SilentConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_working_directory);
  SilentConsole->Output("%s", rule);
}

const char* Variable_BuiltIn_WorkingDirectory() {
  return g_working_directory != nullptr ? g_working_directory : "";
}

void Variable_BuiltIn_FreeWorkingDirectory() {
  MM_Free(g_working_directory);
  g_working_directory = nullptr;
}

int32_t Variable_BuiltIn_Find(const char* name) {
  int32_t row = -1;
  // row stays -1 when the name is absent.
  return g_BuiltinVariableMap.Find(name, &row) ? row : -1;
}

const char* Variable_BuiltIn_GetName(int32_t row) {
  if (row < 0 || row >= g_BuiltinVariableCount) return "<unknown built-in variable>";
  return g_BuiltinVariables[row].name;
}

bool Variable_BuiltIn_Get(CInstance* object, int32_t row, int32_t array_index, RValue* out) {
  // out is cleared before the range check, so a refused read still leaves it unset.
  out->i64 = 0;
  out->flags = 0;
  out->kind = KIND_UNSET;
  if (row < 0 || row >= g_BuiltinVariableCount) return false;
  BuiltinVariableGetter getter = g_BuiltinVariables[row].getter;
  // A row with a null getter also returns false.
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
  g_GlobalVariableMarks = static_cast<uint8_t*>(MM_Alloc(GLOBAL_VARIABLE_MARK_COUNT));
  g_GlobalVariableMarkCount = GLOBAL_VARIABLE_MARK_COUNT;
}

uint8_t Variable_IsGlobalMarked(int32_t id) {
  int64_t index = int64_t(id) - kInstanceVariableBase;
  // Ids below 100000 or past the mark count read 0, as does every id before the marks are made,
  // since the count is 0 then.
  if (index < 0 || index >= g_GlobalVariableMarkCount) return 0;
  return g_GlobalVariableMarks[index];
}
