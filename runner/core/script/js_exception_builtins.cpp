// The exception builtins: the script `throw` and the installation of the
// game's unhandled-exception handler.
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_exception.h"

namespace {

bool IsNumberKind(uint32_t kind) {
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// A builtin row, or the id of a script that exists.
bool IsFunctionNumber(int32_t index) {
  if (index < 0) return false;
  if (index < g_BuiltinFunctionCount) return true;
  return index >= FUNCTION_INDEX_SCRIPT_BASE && Script_Exists(index);
}

}  // namespace

void F_JS_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  RValue* value = argc >= 1 ? &args[0] : &undefined;
  // Compiled code catches the native exception; bytecode's try blocks are
  // found by the handler search.
  if (!VM_IsBytecodeCall(args)) JS_ThrowValue(value);
  JS_TakeThrownValue(value);
}

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int32_t argc,
                                 RValue* args) {
  RValue handler;
  RValue_SetUndefined(&handler);
  // A view of the argument: the handler takes its own copy at the end.
  if (argc >= 1) handler = args[0];
  uint32_t kind = RValue_Kind(&handler);
  if (IsNumberKind(kind)) {
    int32_t index = RValue_ToInt32(&handler);
    if (IsFunctionNumber(index)) {
      RValue_SetUndefined(&handler);
      Method_CreateForIndex(&handler, index, nullptr);
    } else {
      VM_ReportError("attempting to call invalid function with script index %d", index);
    }
  } else if (kind != KIND_UNDEFINED && !JS_IsCallable(&handler)) {
    VM_ReportError("argument needs to be callable");
  }
  // With errors suppressed a refused argument still becomes the handler.
  VM_SetUnhandledExceptionHandler(&handler, &result);
}
