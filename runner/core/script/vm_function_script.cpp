// Function objects' scripts run through VM_ExecuteCode.
#include "runner/core/script/vm_function_script.h"

#include <climits>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

// Reads the "length" property. Number and bool kinds are read from the real field, and both int
// kinds are converted to double.
int32_t VM_FunctionLength(KKObjectBase* function) {
  RValue declared;
  JS_GetProperty(function, &declared, "length");
  double x;
  switch (RValue_Kind(&declared)) {
    case KIND_NUMBER:
    case KIND_BOOL: x = declared.real; break;
    case KIND_INT32: x = declared.i32; break;
    case KIND_INT64: x = double(declared.i64); break;
    default: return 0;
  }
  // The negated test also sends NaN to 0. A fraction is truncated, so 2.7 gives 2, and anything at
  // or above INT32_MAX gives INT32_MAX.
  if (!(x > 0)) return 0;
  return x >= double(INT32_MAX) ? INT32_MAX : int32_t(x);
}

CCode* VM_FunctionScriptCode(const CScriptRef* function) {
  CScript* script = ScriptRef_GetScript(function);
  CCode* code = script != nullptr ? script->GetCode() : nullptr;
  // Null when there is no script, no code, no bytecode or empty bytecode.
  if (code == nullptr || code->bytecode == nullptr || code->bytecode->size == 0) return nullptr;
  return code;
}

void VM_RunFunctionScript(CScriptRef* function, CCode* code, CInstance* self, CInstance* other,
                          RValue* result, int32_t argc, RValue* args, VMFunctionCall call) {
  // A negative count or a null array both count as no arguments.
  if (argc < 0 || args == nullptr) argc = 0;
  KKObjectBase* locals = VM_CreateLocals(g_LocalVariableCount);
  if (RValue_Kind(&function->captured_scope) == KIND_OBJECT) {
    locals->scope_link = function->captured_scope.obj;
  }
  // Padding lives in a block of its own; the caller's values come back
  // from it after the run and the padding is released.
  RValue* values = args;
  int32_t count = argc;
  // Only kCall pads. With a length of 3 and argc of 1, a new array holds the one caller value and
  // two undefined values, and count becomes 3.
  if (call == VMFunctionCall::kCall) {
    const int32_t length = VM_FunctionLength(function);
    if (length > argc) {
      values = static_cast<RValue*>(MM_AllocNoZero(uint64_t(length) * sizeof(RValue)));
      if (argc > 0) std::memcpy(static_cast<void*>(values), args, uint64_t(argc) * sizeof(RValue));
      for (int32_t i = argc; i < length; ++i) RValue_SetUndefined(&values[i]);
      count = length;
    }
  }
  struct Padding {
    RValue* values;
    RValue* args;
    int32_t argc;
    int32_t count;
    // The destructor runs when the function ends, after the code has run. It copies the first argc
    // values back to the caller's array bitwise, frees only the padding values, and frees the
    // array.
    ~Padding() {
      if (values == args) return;
      if (argc > 0) std::memcpy(static_cast<void*>(args), values, uint64_t(argc) * sizeof(RValue));
      for (int32_t i = argc; i < count; ++i) RValue_Free(&values[i]);
      MM_Free(values);
    }
  } padding{values, args, argc, count};

  const bool reads_arguments = (code->flags & CODE_FLAG_READS_ARGUMENTS) != 0;
  RValue arguments;
  RValue_SetUndefined(&arguments);
  // The arguments object is built over the padded values.
  if (reads_arguments) JS_CreateArgumentsObject(&arguments, function, count, values, false);
  KKObjectBase* bound = RValue_Kind(&arguments) == KIND_OBJECT ? arguments.obj : nullptr;

  {
    // The profiler scope closes before the locals are recycled.
    ProfilerScope profiled(PROFILER_KIND_CODE, uint32_t(code->index));
    VM_ExecuteCode(code, self, other, result, locals, count, values, bound);
  }

  bool keep = (code->flags & CODE_FLAG_KEEPS_LOCALS) != 0;
  // For a kCall, code that reads its arguments also keeps its locals.
  if (call == VMFunctionCall::kCall && reads_arguments) keep = true;
  if (!keep) VM_RecycleLocals(locals, false);
}
