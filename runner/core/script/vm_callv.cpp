// "call" of a callable value ("callv"): the callee at the top of the stack,
// the value naming self below it, then the arguments. Function objects of
// scripts enter the interpreter like a script call; native and compiled
// functions complete inside the instruction.
#include <algorithm>
#include <cstring>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/vm_call_internal.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_function_script.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/argument_pointers.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

bool IsNumberLike(uint32_t kind) {
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The callee, the self value and a method value made for a function number;
// taken off the stack and released when the instruction ends, however it
// ends.
struct CallValueTemporaries {
  CallValueTemporaries(const VMContext* context, const uint8_t* sp)
      : callee(VMItem_TakeValue(context, sp)),
        self_value(VMItem_TakeValue(context, sp + VM_VALUE_SIZE)) {
    RValue_SetUndefined(&made);
  }
  ~CallValueTemporaries() {
    RValue_Free(&made);
    RValue_Free(&callee);
    RValue_Free(&self_value);
  }
  CallValueTemporaries(const CallValueTemporaries&) = delete;
  CallValueTemporaries& operator=(const CallValueTemporaries&) = delete;
  RValue callee;
  RValue self_value;
  RValue made;
};

// The call that could not be made leaves undefined in place of its items,
// so the code that carries on (errors suppressed, bad references ignored)
// finds the stack as after any call.
uint8_t* GiveUndefined(const VMContext* context, uint8_t* sp, int32_t argc) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  return VMCall_ReplaceArguments(context, sp + 2 * VM_VALUE_SIZE, argc, undefined);
}

uint8_t* CallFailed(const VMContext* context, const CallValueTemporaries& temps, uint8_t* sp,
                    int32_t argc) {
  if (RValue_Kind(&temps.callee) == KIND_UNSET) {
    JS_ThrowReferenceError("Invalid callv target");
  } else if (!g_VMBadRefsIgnore) {
    JS_ThrowTypeError("Invalid callv target #2");
  }
  return GiveUndefined(context, sp, argc);
}

// The self a function runs for: its bound self, else the self value. False
// (reported) when the value names no instance.
bool ChooseSelf(const CScriptRef* function, const RValue* self_value, VMContext* context,
                CInstance** self) {
  if (RValue_Kind(&function->bound_self) == KIND_OBJECT) {
    *self = JS_AsSelf(function->bound_self.obj);
    return true;
  }
  // A pointer value (an element reference, say) names no object the
  // interpreter can check: it is read as a number like the other kinds.
  if (RValue_Kind(self_value) == KIND_OBJECT) {
    *self = JS_AsSelf(self_value->obj);
    return true;
  }
  const int32_t id = RValue_ToInt32(self_value);
  *self = g_TargetServices.find_first(context->self, context->other, id);
  if (*self != nullptr) return true;
  VM_ReportError("Unable to get object for index %d\n", id);
  return false;
}

// The element store of a bound function's "[[BoundArgs]]", or null.
KKObjectBase* BoundArgumentStore(KKObjectBase* function) {
  RValue* member = function->FindMemberByName("[[BoundArgs]]");
  if (member == nullptr || RValue_Kind(member) != KIND_OBJECT) return nullptr;
  KKObjectBase* store = JS_Array_GetStore(member->obj);
  return store != nullptr && store->slot_count > 0 ? store : nullptr;
}

int32_t BoundArgumentCount(KKObjectBase* function) {
  KKObjectBase* store = BoundArgumentStore(function);
  return store != nullptr ? store->slot_count : 0;
}

// Lays the function's bound arguments in front of the argc arguments at
// args (its last element nearest to them); gives the new start, *argc grown.
uint8_t* PlaceBoundArguments(const VMContext* context, KKObjectBase* function, uint8_t* args,
                             int32_t* argc) {
  KKObjectBase* store = BoundArgumentStore(function);
  if (store == nullptr) return args;
  const int32_t count = store->slot_count;
  uint8_t* start = args - int64_t(count) * VM_VALUE_SIZE;
  for (int32_t i = 0; i < count; ++i) {
    RValue placed;
    if (RValue_Kind(&store->slots[i]) == KIND_UNSET) {
      RValue_SetUndefined(&placed);
    } else {
      RValue_CopyConstruct(&placed, &store->slots[i]);
    }
    VMItem_PutValue(context, start + int64_t(i) * VM_VALUE_SIZE, placed);
  }
  *argc += count;
  return start;
}

uint8_t* CallScriptFunction(CScriptRef* function, CInstance* self, uint8_t* args, int32_t argc,
                            VMContext* context) {
  CScript* script = ScriptRef_GetScript(function);
  CCode* code = script->GetCode();
  KKObjectBase* locals = nullptr;
  if (code != nullptr && (code->flags & CODE_FLAG_NO_LOCALS) == 0) {
    locals = VM_CreateLocals(g_LocalVariableCount);
    if (RValue_Kind(&function->captured_scope) == KIND_OBJECT) {
      locals->scope_link = function->captured_scope.obj;
      GC_WriteBarrier(locals, locals->scope_link);
    }
  }

  args = PlaceBoundArguments(context, function, args, &argc);
  const int32_t length = VM_FunctionLength(function);
  if (length > argc) {
    args = VMCall_PadArguments(context, args, argc, length);
    argc = length;
  }
  RValue* values = VMCall_NativeArguments(context, &args, argc);

  KKObjectBase* bound = nullptr;
  if (code != nullptr && (code->flags & CODE_FLAG_READS_ARGUMENTS) != 0) {
    RValue arguments;
    RValue_SetUndefined(&arguments);
    JS_CreateArgumentsObject(&arguments, function, argc, values, false);
    bound = arguments.obj;
  }
  bool entered;
  uint8_t* sp = VMCall_EnterScript(script, argc, args, context, locals, bound, self, &entered);
  if (entered && locals != nullptr && (code->flags & CODE_FLAG_KEEPS_LOCALS) == 0) {
    // The frame removal frees the locals made here.
    context->locals_supplied = 0;
  }
  return sp;
}

uint8_t* CallNativeFunction(CScriptRef* function, CInstance* self, uint8_t* args, int32_t argc,
                            VMContext* context) {
  args = PlaceBoundArguments(context, function, args, &argc);
  ValueGuard result;
  RValue* values = VMCall_NativeArguments(context, &args, argc);
  VMCallArguments arguments(context, args, argc);
  {
    GCOwnerScope owner(nullptr);
    if (BuiltinRoutine native = ScriptRef_GetBuiltin(function)) {
      native(result.value, self, context->other, argc, values);
    } else {
      ArgumentPointers pointers(argc, values);
      ScriptRef_GetCompiled(function)(self, context->other, result.value, argc, pointers.Get());
    }
  }
  if (g_ExceptionUnwinding) return args;
  return arguments.Replace(result.Take());
}

}  // namespace

uint8_t* VMCall_CallValue(int32_t argc, uint8_t* sp, VMContext* context) {
  if (!VMCall_CheckValues(context, sp, int64_t(argc) + 2)) return sp;
  CallValueTemporaries temps(context, sp);
  const RValue* callee = &temps.callee;
  if (IsNumberLike(RValue_Kind(callee))) {
    const int32_t index = RValue_ToInt32(callee);
    if ((index >= 0 && index < g_BuiltinFunctionCount) ||
        (index >= FUNCTION_INDEX_SCRIPT_BASE && Script_Exists(index))) {
      Method_CreateForIndex(&temps.made, index, nullptr);
      callee = &temps.made;
    } else {
      VM_ReportError("attempting to call invalid function with script index %d", index);
      return CallFailed(context, temps, sp, argc);
    }
  }
  if (RValue_Kind(callee) != KIND_OBJECT || !JS_IsFunctionObject(callee->obj)) {
    return CallFailed(context, temps, sp, argc);
  }
  auto* function = static_cast<CScriptRef*>(callee->obj);
  const bool is_script = function->script != nullptr;
  const bool is_native = ScriptRef_GetBuiltin(function) != nullptr ||
                         ScriptRef_GetCompiled(function) != nullptr;
  if (!is_script && !is_native) {
    JS_ThrowTypeError("Invalid callv target #1");
    return GiveUndefined(context, sp, argc);
  }

  CInstance* self = nullptr;
  if (!ChooseSelf(function, &temps.self_value, context, &self)) {
    return GiveUndefined(context, sp, argc);
  }

  // Bound arguments take the callee and self slots and more below them;
  // a script's "length" pads further down.
  const int32_t bound_count = BoundArgumentCount(function);
  int64_t below = int64_t(bound_count) - 2;
  if (is_script) {
    below += std::max<int64_t>(0, int64_t(VM_FunctionLength(function)) - argc - bound_count);
  }
  if (below > 0 && !VMStack_Reserve(&sp, below * VM_VALUE_SIZE, context)) return sp;
  uint8_t* args = sp + 2 * VM_VALUE_SIZE;
  return is_script ? CallScriptFunction(function, self, args, argc, context)
                   : CallNativeFunction(function, self, args, argc, context);
}
