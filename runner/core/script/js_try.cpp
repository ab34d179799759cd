// Try blocks of interpreted code. A throw records the value and removes the
// frames up to the innermost try block with a catch or finally target; the
// interpreter then resumes there after the current instruction, with the
// value on the stack (see vm_unwind.h).
#include "runner/core/script/js_try.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"

bool g_ThrowPending = false;

namespace {

// The thrown value as a finally block without catch received it, for
// @@finish_finally@@ to pass on.
RValue g_finally_value = {{.i64 = 0}, 0, KIND_UNDEFINED};

constexpr int32_t kNoTarget = -1;

uint8_t* BlockTop(const VMContext* context) { return context->stack_block + context->stack_size; }

int32_t DistanceFromTop(const VMContext* context, const void* p) {
  return int32_t(BlockTop(context) - static_cast<const uint8_t*>(p));
}

template <typename T>
T* AtDistance(const VMContext* context, int32_t distance) {
  return reinterpret_cast<T*>(BlockTop(context) - distance);
}

// A frame record that is not one means the interpreter stack is corrupt:
// nothing can safely run any more.
VMFrameRecord* Checked(VMFrameRecord* frame) {
  if (frame != nullptr && frame->magic != VM_FRAME_MAGIC) std::abort();
  return frame;
}

bool HasHandler(const TryRecord* record) {
  return record->catch_target != kNoTarget || record->finally_target != kNoTarget;
}

const char* TextOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_STRING && v.str != nullptr ? v.str->text : nullptr;
}

// No try block took the thrown value.
void ReportUnhandled() {
  ValueGuard text;
  if (JS_ToString(&text.value, &g_ThrownValue) != JS_STATUS_OK) return;
  const char* thrown = TextOf(text.value);
  if (thrown == nullptr) return;
  ValueGuard stack;
  const char* callstack = "NO CALLSTACK";
  if (RValue_Kind(&g_ThrownValue) == KIND_OBJECT && g_ThrownValue.obj != nullptr) {
    const RValue* member = g_ThrownValue.obj->FindMemberByName("callstack");
    if (member != nullptr && RValue_Kind(member) != KIND_UNSET &&
        JS_ToString(&stack.value, member) == JS_STATUS_OK && TextOf(stack.value) != nullptr) {
      callstack = TextOf(stack.value);
    }
  }
  VM_ReportError("Unable to find a handler for exception %s\n%s\n", thrown, callstack);
}

}  // namespace

bool VM_IsBytecodeCall(const RValue* args) {
  const VMContext* context = g_CurrentVMContext;
  if (context == nullptr || args == nullptr) return false;
  const auto p = reinterpret_cast<uintptr_t>(args);
  const auto base = reinterpret_cast<uintptr_t>(context->stack_block);
  return p >= base && p < base + uintptr_t(context->stack_size);
}

void F_JS_TryHook(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  VMContext* context = g_CurrentVMContext;
  // The stack position comes from the arguments' place on the stack.
  if (!VM_IsBytecodeCall(args)) return;
  VMFrameRecord* frame = Checked(context->frame);
  if (frame == nullptr) return;
  const int32_t catch_target = argc > 0 ? Arg_GetInt32(args, 0) : kNoTarget;
  const int32_t finally_target = argc > 1 ? Arg_GetInt32(args, 1) : kNoTarget;
  // The handler search moves the running code to these offsets.
  for (const int32_t target : {catch_target, finally_target}) {
    if (target != kNoTarget &&
        !VM_IsInstructionStart(context->offset_map, context->code_size, target)) {
      VM_FatalError(context, "@@try_hook@@ :: target %d outside the instructions of %s", target,
                    context->name != nullptr ? context->name : "<unknown>");
      return;
    }
  }
  auto* record = static_cast<TryRecord*>(MM_AllocNoZero(sizeof(TryRecord)));
  record->previous = frame->try_record;
  record->saved_self = context->self;
  record->saved_other = context->other;
  // Where the call's result goes: the end of its two arguments, their pad
  // (when they were moved to alignment) included.
  record->stack_position =
      DistanceFromTop(context, VM_ArgumentsEnd(context, reinterpret_cast<uint8_t*>(args), 2));
  record->catch_target = catch_target;
  record->finally_target = finally_target;
  record->argc = context->argc;
  record->args_position = DistanceFromTop(context, context->args);
  frame->try_record = record;
}

void F_JS_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  VMContext* context = g_CurrentVMContext;
  if (context == nullptr) return;
  VMFrameRecord* frame = Checked(context->frame);
  TryRecord* record = frame != nullptr ? frame->try_record : nullptr;
  if (record == nullptr) return;
  context->self = record->saved_self;
  context->other = record->saved_other;
  frame->try_record = record->previous;
  MM_Free(record);
}

void F_JS_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  g_ThrowPending = false;
  g_UnwindTarget = nullptr;
}

void F_JS_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!g_ThrowPending) return;
  // Resuming at the finally block moved the thrown value onto the stack and
  // left the number 0 in its place: the search goes on with the kept copy.
  RValue_Free(&g_ThrownValue);
  g_ThrownValue = g_finally_value;
  RValue_SetUndefined(&g_finally_value);
  JS_UnwindToHandler();
  // A copy of its own: the caller releases the result however it ends.
  RValue_Copy(&result, &g_ThrownValue);
}

void JS_SetThrownValue(const RValue* value) {
  // Copied before the release: the value may be a view of the old one.
  RValue copy;
  RValue_CopyConstruct(&copy, value);
  JS_TakeThrownValue(&copy);
}

void JS_TakeThrownValue(RValue* value) {
  RValue taken = *value;
  RValue_SetUndefined(value);
  RValue_Free(&g_ThrownValue);
  g_ThrownValue = taken;
  g_ThrowPending = true;
  JS_UnwindToHandler();
}

void JS_UnwindToHandler() {
  for (VMContext* context = g_CurrentVMContext; context != nullptr; context = context->outer) {
    VMFrameRecord* frame = Checked(context->frame);
    while (frame != nullptr && context->call_depth > 0 && frame->try_record == nullptr) {
      VM_PopFrame(reinterpret_cast<uint8_t*>(frame), context);
      frame = Checked(context->frame);
    }
    const TryRecord* record = frame != nullptr ? frame->try_record : nullptr;
    if (record != nullptr && HasHandler(record)) {
      int32_t target = record->catch_target;
      if (target == kNoTarget) {
        target = record->finally_target;
        RValue_Copy(&g_finally_value, &g_ThrownValue);
      }
      context->pc = target;
      if (target >= 0 && target <= context->code_size) {
        context->prepared_index = context->offset_map[target / 4];
      }
      g_ExceptionUnwinding = true;
      g_UnwindTarget = context;
      g_UnwindStackPosition = AtDistance<uint8_t>(context, record->stack_position);
      g_UnwindArgCount = record->argc;
      g_UnwindArgs = AtDistance<RValue>(context, record->args_position);
      return;
    }
  }
  g_ExceptionUnwinding = false;
  ReportUnhandled();
}

bool VM_IsInsideTryBlock() {
  for (const VMContext* context = g_CurrentVMContext; context != nullptr;
       context = context->outer) {
    VMFrameRecord* frame = Checked(context->frame);
    for (int32_t steps = context->call_depth; frame != nullptr; --steps) {
      if (const TryRecord* record = frame->try_record) {
        if (HasHandler(record)) return true;
        break;
      }
      const int32_t previous = frame->previous_frame;
      if (steps <= 0 || previous < 0) break;
      frame = Checked(AtDistance<VMFrameRecord>(context, previous));
    }
  }
  return false;
}
