// Loading and resolving the compiled game's link record.
#include "runner/data/link_record.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/structs/js_globals.h"
#include "runner/data/code_link.h"

namespace {

// Null until LinkRecord_SetLinkFunction is called; while it is null, loading does nothing and no
// compiled code is used.
LinkCompiledCodeFunction g_link = nullptr;
// Owned here and freed by LinkRecord_Free; null when no record is loaded.
VSLLinkRecord* g_record = nullptr;

// Counts up to the terminating null; a null list counts 0.
int32_t VariableCount(const VSLLinkRecord& record) {
  int32_t n = 0;
  while (record.variables != nullptr && record.variables[n] != nullptr) ++n;
  return n;
}

}  // namespace

void LinkRecord_SetLinkFunction(LinkCompiledCodeFunction link) { g_link = link; }

VSLLinkRecord* LinkRecord_Get() { return g_record; }

void LinkRecord_Load() {
  // Any earlier record is dropped first, so repeated loads keep only one.
  LinkRecord_Free();
  if (g_link == nullptr) return;
  g_record = static_cast<VSLLinkRecord*>(
      MemoryManager::Alloc(sizeof(VSLLinkRecord), "Files\\Rarera\\Rarera_Form", __LINE__, true));
  // The link function fills the record; the compiled-code table then points at its rows.
  g_link(g_record);
  CompiledCode_SetTable(g_record->rows, g_record->code_count);
  g_GameHeaderFlags.compiled_mode = true;
}

bool LinkRecord_DefineVariables() {
  if (g_record == nullptr) return true;
  const VSLLinkRecord& record = *g_record;
  // A restart keeps the global count of the game that made the global object.
  if (g_JSGlobalObject == nullptr && record.global_count > 0) {
    g_GlobalVariableCount = record.global_count;
  }
  if (record.instance_count > 0) g_InstanceVariableCount = record.instance_count;
  // Runs before the name check, so the tables are sized even when the record is refused.
  Code_Variable_Init(g_GlobalVariableCount, g_InstanceVariableCount);
  const int32_t listed = VariableCount(record);
  // Both kinds are named from the front of the same list: instance variable i and global i share
  // name i. Example: 5 names for 3 globals and 6 instance variables is refused.
  if (g_InstanceVariableCount > listed || g_GlobalVariableCount > listed) {
    OutputConsole->Output(
        "Link record: %d variable names for %d global and %d instance variables\n", listed,
        g_GlobalVariableCount, g_InstanceVariableCount);
    return false;
  }
  for (int32_t i = 0; i < g_InstanceVariableCount; ++i) {
    Code_Variable_Define(record.variables[i]->name, VARIABLE_KIND_SELF, i);
  }
  for (int32_t i = 0; i < g_GlobalVariableCount; ++i) {
    Code_Variable_AddGlobalName(record.variables[i]->name);
  }
  for (int32_t i = 0; i < listed; ++i) {
    VSLVariableRecord* variable = record.variables[i];
    // An id of -1 marks a variable with no fixed id; only those take the builtin lookup here.
    if (variable->id == -1) variable->id = Variable_BuiltIn_Find(variable->name);
  }
  return true;
}

void LinkRecord_Resolve() {
  if (g_record == nullptr) return;
  const VSLLinkRecord& record = *g_record;
  // Builtin variable first, else the instance variable id (a new name gets
  // one): the record's fixed ids were registered in this numbering.
  for (int32_t i = 0; record.variables != nullptr && record.variables[i] != nullptr; ++i) {
    VSLVariableRecord* variable = record.variables[i];
    const int32_t row = Variable_BuiltIn_Find(variable->name);
    variable->id = row >= 0 ? row : Code_Variable_FindOrAdd(variable->name);
  }
  for (int32_t i = 0; record.functions != nullptr && record.functions[i] != nullptr; ++i) {
    // The found index is written straight into the function's record.
    Code_Function_Find(record.functions[i]->name, &record.functions[i]->index);
  }
  for (int32_t i = 0; i < record.code_count; ++i) {
    auto* self = static_cast<VSLFunctionRecord*>(record.rows[i].record);
    if (self == nullptr) continue;
    int32_t index = -1;
    Code_Function_Find(record.rows[i].name, &index);
    // Only a positive index replaces the record's own, so 0 and not-found keep it.
    if (index > 0) self->index = index;
  }
}

void LinkRecord_Free() {
  if (g_record == nullptr) return;
  MM_Free(g_record);
  g_record = nullptr;
  // The compiled table and the compiled mode are cleared with the record, so nothing keeps
  // pointing at its rows.
  CompiledCode_SetTable(nullptr, 0);
  g_GameHeaderFlags.compiled_mode = false;
}
