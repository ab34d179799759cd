// The builtin-function table: registration, replacement, lookup by name and
// the call by row index that all compiled code goes through.
#include "runner/script/code_function.h"

#include <cstring>

#include "runner/foundation/memory_manager.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/script/script_table.h"
#include "runner/services/extension.h"

BuiltinFunctionEntry* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;
int32_t g_BuiltinFunctionCapacity = 0;
const char* g_CurrentBuiltinName = nullptr;

namespace {

constexpr int32_t kGrowthRows = 500;
// Argument counts up to this are copied on the stack; the rare longer
// calls take a block.
constexpr int32_t kStackArguments = 32;

// Restores the caller's builtin name and frees a long argument block also
// when a script exception unwinds through the builtin.
struct BuiltinCallScope {
  const char* caller_name;
  RValue* heap_args;
  ~BuiltinCallScope() {
    g_CurrentBuiltinName = caller_name;
    if (heap_args != nullptr) MM_Free(heap_args);
  }
};

}  // namespace

BuiltinFunctionEntry* Code_Function_Register(const char* name, TRoutine function,
                                             int32_t argument_count, bool flag) {
  if (g_BuiltinFunctionCount == g_BuiltinFunctionCapacity) {
    g_BuiltinFunctionCapacity += kGrowthRows;
    g_BuiltinFunctions = static_cast<BuiltinFunctionEntry*>(MM_ReAlloc(
        g_BuiltinFunctions, uint64_t(g_BuiltinFunctionCapacity) * sizeof(BuiltinFunctionEntry)));
  }
  BuiltinFunctionEntry& row = g_BuiltinFunctions[g_BuiltinFunctionCount];
  // A longer name would overrun the row; cut it at the field's size.
  int32_t length = name != nullptr ? Text_BoundedLength(name, int32_t(sizeof(row.name)) - 1) : 0;
  if (length != 0) std::memcpy(row.name, name, length);
  row.name[length] = '\0';
  row.function = function;
  row.argument_count = argument_count;
  row.last_column = -1;
  ++g_BuiltinFunctionCount;
  return g_BuiltinFunctions;
}

void Code_Function_Replace(const char* name, TRoutine function) {
  if (name == nullptr) return;
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) {
      g_BuiltinFunctions[i].function = function;
      return;
    }
  }
}

bool Code_Function_Find(const char* name, int32_t* index) {
  *index = -1;
  if (name == nullptr || name[0] == '\0') return false;

  // The offsets must keep the function number inside int32.
  int32_t script = Script_Find(name);
  if (script >= 0 && script <= INT32_MAX - FUNCTION_INDEX_SCRIPT_BASE) {
    *index = script + FUNCTION_INDEX_SCRIPT_BASE;
    return true;
  }
  int32_t extension = Extension_FindFunction(name);
  if (extension >= 0 && extension <= INT32_MAX - FUNCTION_INDEX_EXTENSION_BASE) {
    *index = extension + FUNCTION_INDEX_EXTENSION_BASE;
    return true;
  }
  *index = -1;
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

void Code_Function_GetEntry(int32_t index, const char** name, TRoutine* function,
                            int32_t* argument_count) {
  if (index < 0 || index >= g_BuiltinFunctionCount) return;
  const BuiltinFunctionEntry& row = g_BuiltinFunctions[index];
  *name = row.name;
  *function = row.function;
  *argument_count = row.argument_count;
}

void Code_Function_Free() {
  MM_Free(g_BuiltinFunctions);
  g_BuiltinFunctions = nullptr;
  g_BuiltinFunctionCount = 0;
  g_BuiltinFunctionCapacity = 0;
}

RValue& VM_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                       int32_t index, RValue** args) {
  RValue stack_args[kStackArguments];
  BuiltinCallScope scope{g_CurrentBuiltinName, nullptr};
  RValue* copies = stack_args;
  if (argc > kStackArguments) {
    copies = static_cast<RValue*>(MM_AllocNoZero(uint64_t(argc) * sizeof(RValue)));
    scope.heap_args = copies;
  }
  // Bit copies: the builtin borrows the caller's values, no counts change.
  for (int32_t i = 0; i < argc; ++i) std::memcpy(&copies[i], args[i], sizeof(RValue));

  RValue_Free(&result);
  const BuiltinFunctionEntry& row = g_BuiltinFunctions[index];
  g_CurrentBuiltinName = row.name;
  row.function(result, self, other, argc, copies);
  return result;
}
