// The builtin-function table: registration, replacement, lookup by name and
// the call by row index that all compiled code goes through.
#include "runner/core/script/code_function.h"

#include <cstring>

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"

BuiltinFunctionEntry* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;
int32_t g_BuiltinFunctionCapacity = 0;

namespace {

// The table grows by this many rows at a time; for example, the 501st registration raises the
// capacity from 500 to 1000.
constexpr int32_t kGrowthRows = 500;
// Argument counts up to this are copied on the stack; the rare longer
// calls take a block.
constexpr int32_t kStackArguments = 32;

// Restores the caller's builtin name and frees a long argument block also
// when a script exception unwinds through the builtin.
struct BuiltinCallScope {
  const char* caller_name;
  RValue* heap_args;
  // Runs on both normal return and unwinding: the caller's builtin name is restored first, then
  // any heap argument block is freed.
  ~BuiltinCallScope() {
    g_CurrentBuiltinName = caller_name;
    if (heap_args != nullptr) MM_Free(heap_args);
  }
};

// Counted copies of the arguments for a function-object call, released
// when the call ends, also when an exception unwinds through it.
class ArgumentCopies {
 public:
  ArgumentCopies(RValue** args, int32_t argc) : count_(argc) {
    // More than 32 arguments do not fit local_, so the copies go in a heap block instead.
    if (argc > kStackArguments) {
      values_ = static_cast<RValue*>(MM_AllocNoZero(uint64_t(argc) * sizeof(RValue)));
    }
    // These copies are counted, unlike the bit copies VM_CallBuiltin makes, so the destructor's
    // frees balance them.
    for (int32_t i = 0; i < argc; ++i) RValue_CopyConstruct(&values_[i], args[i]);
  }
  ~ArgumentCopies() {
    for (int32_t i = 0; i < count_; ++i) RValue_Free(&values_[i]);
    // values_ still points at local_ unless the constructor took a heap block.
    if (values_ != local_) MM_Free(values_);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;
  RValue* Get() { return values_; }

 private:
  int32_t count_;
  RValue local_[kStackArguments];
  RValue* values_ = local_;
};

bool IsNumberKind(uint32_t kind) {
  // Bool counts as a number kind here, so a bool callee is also converted to a function index.
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// Both epochs start at 1 and skip 0 on wraparound, so 0 never appears.
uint32_t g_names_epoch = 1;
uint32_t g_references_epoch = 1;

// These stubs find nothing and run nothing; they stay in place until the extension table installs
// its services.
int32_t NoExtension(const char*) { return -1; }
bool NoExtensionCall(int32_t, int32_t, RValue*, RValue*) { return false; }

}  // namespace

constexpr ExtensionServices kExtensionServicesDefaults = {NoExtension, NoExtensionCall};
ExtensionServices g_ExtensionServices = kExtensionServicesDefaults;
const HookTable kExtensionServicesHooks("g_ExtensionServices", g_ExtensionServices,
                                        kExtensionServicesDefaults, {"find", "call"});

BuiltinFunctionEntry* Code_Function_Register(const char* name, BuiltinRoutine function,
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
  row.referenced = false;
  ++g_BuiltinFunctionCount;
  // A new row can change what a by-name lookup answers, so the names epoch moves.
  Code_Function_NamesChanged();
  return g_BuiltinFunctions;
}

void Code_Function_Replace(const char* name, BuiltinRoutine function) {
  if (name == nullptr) return;
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    // The first match wins; any later row of the same name keeps its old function.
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
  // This guards against int32 overflow: with base 100000, a script id above INT32_MAX - 100000
  // would wrap, so it falls through to the next search.
  if (script >= 0 && script <= INT32_MAX - FUNCTION_INDEX_SCRIPT_BASE) {
    *index = script + FUNCTION_INDEX_SCRIPT_BASE;
    return true;
  }
  int32_t extension = g_ExtensionServices.find(name);
  if (extension >= 0 && extension <= INT32_MAX - FUNCTION_INDEX_EXTENSION_BASE) {
    *index = extension + FUNCTION_INDEX_EXTENSION_BASE;
    return true;
  }
  *index = -1;
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) {
      *index = i;
      // Only builtin answers are marked; script and extension answers are not.
      Code_Function_MarkReferenced(i);
      return true;
    }
  }
  return false;
}

void Code_Function_MarkReferenced(int32_t index) {
  // Marking a row that is already marked does not move the epoch, so the epoch moves only on first
  // marks.
  if (index < 0 || index >= g_BuiltinFunctionCount || g_BuiltinFunctions[index].referenced) return;
  g_BuiltinFunctions[index].referenced = true;
  if (++g_references_epoch == 0) g_references_epoch = 1;
}

bool Code_Function_AnyReferenced(bool (*accept)(const char* name)) {
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    if (g_BuiltinFunctions[i].referenced && accept(g_BuiltinFunctions[i].name)) return true;
  }
  return false;
}

uint32_t Code_Function_ReferencesEpoch() { return g_references_epoch; }

uint32_t Code_Function_NamesEpoch() { return g_names_epoch; }

void Code_Function_NamesChanged() {
  if (++g_names_epoch == 0) g_names_epoch = 1;
}

void Code_Function_GetEntry(int32_t index, const char** name, BuiltinRoutine* function,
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
  Code_Function_NamesChanged();
  // Freeing drops every mark, so the references epoch moves as well.
  if (++g_references_epoch == 0) g_references_epoch = 1;
}

RValue& VM_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                       int32_t index, RValue** args) {
  // There is no bounds check here; the caller must pass a valid row.
  const BuiltinFunctionEntry& row = g_BuiltinFunctions[index];
  // For example, a row declaring 3 arguments called with 1 gets 3 slots: one bit copy and two
  // undefined. A row declaring -1 called with 5 gets 5.
  const int32_t slots = Code_Function_ArgumentSlots(row, argc);
  RValue stack_args[kStackArguments];
  // The scope exists before any allocation, so an exception from the builtin still restores the
  // name and frees the block.
  BuiltinCallScope scope{g_CurrentBuiltinName, nullptr};
  RValue* copies = stack_args;
  if (slots > kStackArguments) {
    copies = static_cast<RValue*>(MM_AllocNoZero(uint64_t(slots) * sizeof(RValue)));
    scope.heap_args = copies;
  }
  // Bit copies: the builtin borrows the caller's values, no counts change.
  // Two a round: the loop's own work is most of a copy.
  int32_t i = 0;
  for (; i + 2 <= argc; i += 2) {
    std::memcpy(&copies[i], args[i], sizeof(RValue));
    std::memcpy(&copies[i + 1], args[i + 1], sizeof(RValue));
  }
  if (i < argc) std::memcpy(&copies[i], args[i], sizeof(RValue));
  // Padding slots are undefined; the builtin is still given argc, not slots.
  for (int32_t i = argc; i < slots; ++i) RValue_SetUndefined(&copies[i]);

  // The result is released before the call, so a builtin that writes nothing returns undefined.
  RValue_Free(&result);
  g_CurrentBuiltinName = row.name;
  row.function(result, self, other, argc, copies);
  return result;
}

int32_t Code_Function_ArgumentSlots(const BuiltinFunctionEntry& row, int32_t argc) {
  return row.argument_count > argc ? row.argument_count : argc;
}

RValue& VM_CallMethodValue(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           const RValue& callee, RValue** args) {
  const RValue* function = &callee;
  RValue made;
  RValue_SetUndefined(&made);
  if (IsNumberKind(RValue_Kind(&callee))) {
    // For example, 12 names builtin row 12 when the table has more than 12 rows, and 100003 names
    // a script when Script_Exists accepts it.
    int32_t index = RValue_ToInt32(&callee);
    if ((index >= 0 && index < g_BuiltinFunctionCount) ||
        (index >= FUNCTION_INDEX_SCRIPT_BASE && Script_Exists(index))) {
      Method_CreateForIndex(&made, index, nullptr);
    } else {
      // After this report made stays undefined, so the kind check below reports again and returns
      // the result untouched.
      VM_ReportError("attempting to call invalid function with script index %d", index);
    }
    function = &made;
  }
  if (RValue_Kind(function) != KIND_OBJECT || function->obj == nullptr ||
      function->obj->object_kind != OBJECT_KIND_SCRIPTREF) {
    VM_ReportError("argument is not a method, unable to call");
    return result;
  }
  // Taken before the release: the result may be the callee itself.
  auto* method = static_cast<CScriptRef*>(function->obj);
  RValue_Free(&result);
  // A compiled function runs on the caller's argument pointers directly; any other method goes
  // through JS_CallFunction with counted copies.
  if (CompiledScriptFunction compiled = ScriptRef_GetCompiled(method)) {
    // Only a bound self that is an object replaces self; other always stays the caller's.
    if (RValue_Kind(&method->bound_self) == KIND_OBJECT) {
      self = JS_AsSelf(method->bound_self.obj);
    }
    return compiled(self, other, result, argc, args);
  }
  ArgumentCopies copies(args, argc);
  JS_CallFunction(self, other, &result, method, argc, copies.Get());
  return result;
}
