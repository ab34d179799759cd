// "call" with a function number: builtins, scripts and extension functions,
// and VM_CallScript, which enters a script's bytecode with a new frame
// record. The arguments on the stack are the builtins' argument arrays,
// moved to alignment where a 4-byte item below them left them off it.
#include "runner/core/script/vm_call.h"

#include <cstring>
#include <new>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_call_internal.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_errors.h"

namespace {

// The stack's argument values laid out with undefined up to the count a
// builtin's row declares. The builtin works on the copy; when it returns or
// throws, the first argc values go back to the stack, which owns them, and
// whatever it left in the padding is released.
class PaddedArguments {
 public:
  // The first argc values are copied bitwise, so the copy and the stack briefly hold the same
  // references, and slots argc to slots-1 become undefined. With argc 2 and slots 5, copies_[0..1]
  // mirror the stack and copies_[2..4] are undefined.
  PaddedArguments(RValue* values, int32_t argc, int32_t slots)
      : values_(values), argc_(argc), slots_(slots) {
    // Up to kLocal (16) slots, the copy lives in local_ inside this object. Seventeen or more
    // slots take a heap block, and only that block is freed in the destructor.
    if (slots > kLocal) copies_ = static_cast<RValue*>(MM_AllocNoZero(uint64_t(slots) * sizeof(RValue)));
    std::memcpy(static_cast<void*>(copies_), values, uint64_t(argc) * sizeof(RValue));
    for (int32_t i = argc; i < slots; ++i) RValue_SetUndefined(&copies_[i]);
  }
  // Copies the first argc slots back bitwise, so whatever the builtin left in them replaces the
  // stack's bytes. Only the padding slots are freed here.
  ~PaddedArguments() {
    std::memcpy(static_cast<void*>(values_), copies_, uint64_t(argc_) * sizeof(RValue));
    for (int32_t i = argc_; i < slots_; ++i) RValue_Free(&copies_[i]);
    if (copies_ != local_) MM_Free(copies_);
  }
  PaddedArguments(const PaddedArguments&) = delete;
  PaddedArguments& operator=(const PaddedArguments&) = delete;
  RValue* Get() { return copies_; }

 private:
  static constexpr int32_t kLocal = 16;
  RValue* values_;
  int32_t argc_;
  int32_t slots_;
  RValue local_[kLocal];
  // Starts at local_; the constructor replaces it only for the heap case, which is what the
  // destructor tests.
  RValue* copies_ = local_;
};

// 499999 names no script itself: the number comes from the first argument.
constexpr int32_t kScriptFromArgument = 499999;

// The builtin's bookkeeping around its call, undone on every exit (a script
// exception passing through the builtin included).
class BuiltinCallScope {
 public:
  // Saves the current builtin name and array owner, and links record_ at the head of the call
  // trace so debug_get_callstack lists this builtin (line -1 gives the bare name). It also pushes
  // a null GC owner, which Return pops.
  BuiltinCallScope(const char* name, VMContext* context)
      : context_(context),
        saved_name_(g_CurrentBuiltinName),
        saved_owner_(CurrentArrayOwner),
        record_{g_CallTraceHead, name, -1} {
    g_CurrentBuiltinName = name;
    g_CallTraceHead = &record_;
    GCOwner_Push(nullptr);
  }
  // Return runs first and does nothing after an explicit call. Then the trace head goes back to
  // the record that was current before this one, and the array owner goes back to the saved one.
  ~BuiltinCallScope() {
    Return();
    CallTrace_Restore(record_.previous);
    ArrayOwner_Restore(saved_owner_);
  }
  BuiltinCallScope(const BuiltinCallScope&) = delete;
  BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

  // Right after the builtin returns: before its arguments are released.
  void Return() {
    // returned_ makes the body run once, so the GC owner pushed in the constructor is popped
    // exactly once, whether Return is called by hand, by the destructor or both.
    if (returned_) return;
    returned_ = true;
    GCOwner_PopOne();
    g_CurrentBuiltinName = saved_name_;
    // The current context is set back to this call's context, whatever the builtin left there.
    g_CurrentVMContext = context_;
    ArgTextArena_Reset();
  }

 private:
  VMContext* context_;
  const char* saved_name_;
  void* saved_owner_;
  CallTraceRecord record_;
  bool returned_ = false;
};

// The extension id is the function number minus FUNCTION_INDEX_EXTENSION_BASE, so 500003 calls
// extension 3. The arguments guard exists before the call, so a failed call or an unwinding C++
// exception releases them; only a completed call replaces them with the result.
uint8_t* CallExtension(int32_t function, int32_t argc, uint8_t* sp, VMContext* context) {
  if (!VMCall_CheckValues(context, sp, argc)) return sp;
  ValueGuard result;
  uint8_t* args = sp;
  // Aligning may move the arguments; args is updated to their new start, which the guard and
  // Replace then use.
  RValue* values = VMCall_NativeArguments(context, &args, argc);
  VMCallArguments arguments(context, args, argc);
  if (!g_ExtensionServices.call(function - FUNCTION_INDEX_EXTENSION_BASE, argc, values,
                                &result.value)) {
    VM_FatalError(context, "DoCall :: invalid function number %d", function);
    return sp;
  }
  g_CurrentVMContext = context;
  return arguments.Replace(result.Take());
}

}  // namespace

// at_ is null once Replace has run, so the arguments are released here only when the call did not
// complete.
VMCallArguments::~VMCallArguments() {
  if (at_ != nullptr) VMCall_ReleaseValues(context_, at_, count_);
}

// at_ is cleared before the replacement, so the destructor never releases the same items a second
// time.
uint8_t* VMCallArguments::Replace(const RValue& result) {
  uint8_t* at = at_;
  at_ = nullptr;
  return VMCall_ReplaceArguments(context_, at, count_, result);
}

// Steps through the items at VM_VALUE_SIZE intervals and stops at the first mismatch, whose fatal
// error VMItem_Expect raises. A count of 0 gives true.
bool VMCall_CheckValues(VMContext* context, const uint8_t* at, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (!VMItem_Expect(context, at + i * VM_VALUE_SIZE, "DoCall", VM_TYPE_VARIABLE)) return false;
  }
  return true;
}

void VMCall_ReleaseValues(const VMContext* context, uint8_t* at, int64_t count) {
  // Items without the whole-value tags go through VMStack_Release one slot at a time. Tagged
  // values are taken out, freed and written back, so the slot no longer holds a live reference.
  for (int64_t i = 0; i < count; ++i, at += VM_VALUE_SIZE) {
    // Arguments stay whole values while the call has them.
    if (VMItem_Tags32(VMItem_Tags(context, at)) != VM_VALUE_TAGS) {
      VMStack_Release(context, at, at + VM_VALUE_SIZE);
      continue;
    }
    RValue value = VMItem_TakeValue(context, at);
    RValue_Free(&value);
    std::memcpy(at, static_cast<const void*>(&value), sizeof value);  // undefined
  }
}

uint8_t* VMCall_ReplaceArguments(const VMContext* context, uint8_t* args, int32_t argc,
                                 const RValue& result) {
  // The end is found from the arguments as they stand, then they are released and the result is
  // pushed at that end, so the argc slots give way to one result.
  uint8_t* end = VM_ArgumentsEnd(context, args, argc);
  VMCall_ReleaseValues(context, args, argc);
  return VMItem_PushValue(context, end, result);
}

namespace {

// Enters code whose buffer is prepared and runs from its start, with the
// `declared` arguments at sp: the frame record below them saves the
// caller's state, and the context takes the callee's. Gives the frame
// record.
[[gnu::always_inline]] inline uint8_t* PushFrame(CCode* code, int32_t declared, uint8_t* sp,
                                                 VMContext* context, KKObjectBase* locals,
                                                 KKObjectBase* bound, CInstance* callee_self) {
  // The arguments are aligned first so that context->args, set below, can be read as an RValue
  // array; the frame record goes directly under them.
  sp = VM_AlignArguments(context, sp, declared);

  // Offsets from top, not pointers, are stored for the previous frame and the arguments, because
  // the block may move when it grows.
  uint8_t* top = context->stack_block + context->stack_size;
  KKObjectBase* self_object = reinterpret_cast<KKObjectBase*>(callee_self);
  uint8_t* frame_at = sp - sizeof(VMFrameRecord);
  VMStack_Guard(context, frame_at, sizeof(VMFrameRecord));
  // Every field is written below: no clearing first.
  VMFrameRecord& frame = *new (frame_at) VMFrameRecord;
  frame.magic = VM_FRAME_MAGIC;
  frame.saved_pc = context->pc;
  frame.saved_caller_word = context->caller_word;
  frame.saved_argc = context->argc;
  // -1 marks an outermost call with no enclosing frame.
  frame.previous_frame =
      context->frame != nullptr ? int32_t(top - reinterpret_cast<uint8_t*>(context->frame)) : -1;
  frame.saved_locals_supplied = context->locals_supplied;
  frame.saved_args = int32_t(top - reinterpret_cast<uint8_t*>(context->args));
  frame.saved_self = context->self;
  frame.saved_other = context->other;
  frame.saved_code = context->code;
  frame.saved_buffer = context->buffer;
  frame.saved_debug_info = context->debug_info;
  frame.saved_source = context->source;
  frame.saved_name = context->name;
  frame.try_record = nullptr;
  frame.saved_locals = context->locals;
  // Read here, before the constructor branch below can replace the callee self's prototype.
  frame.saved_prototype = self_object != nullptr ? self_object->prototype : nullptr;

  // Every caller field the frame keeps has been saved above, before entering the code switches the
  // context to the callee.
  VM_EnterCode(context, code, code->start_offset);
  context->caller_word = 0;
  context->frame = &frame;
  context->args = reinterpret_cast<RValue*>(sp);
  // The callee sees the padded count, e.g. 4 when the code declares 4 and the caller passed 1.
  context->argc = declared;
  context->self = callee_self;
  // Constructor code gets its self's prototype set to the code's static object; a null self is
  // left alone.
  if ((code->flags & CODE_FLAG_CONSTRUCTOR) != 0 && self_object != nullptr) {
    self_object->SetPrototype(code->GetStaticObject());
  }
  g_CurrentArgs = context->args;
  g_CurrentArgCount = declared;
  CurrentArrayOwner = callee_self;

  // locals_supplied 1 marks locals the frame did not create (or none at all). 0 marks locals made
  // here, which frame removal frees, as the callv path relies on when it clears the flag.
  if ((code->flags & CODE_FLAG_NO_LOCALS) != 0) {
    context->locals = nullptr;
    context->locals_supplied = 1;
  } else if (locals != nullptr) {
    context->locals = locals;
    context->locals_supplied = 1;
    if (g_GameHeaderFlags.object_runtime) VM_BindIntoLocals(locals, bound);
  } else {
    context->locals = VM_CreateLocals(code->locals_count);
    context->locals_supplied = 0;
  }
  ++context->call_depth;
  if (profilingActive) Profiler_Push(PROFILER_KIND_CODE, uint32_t(code->index));
  // The new stack pointer is the frame record itself, now the top item.
  return frame_at;
}

}  // namespace

// *entered turns true only just before the frame is pushed. Every early return (fatal error, no
// bytecode, failed reserve, failed preparation) leaves it false.
uint8_t* VMCall_EnterScript(CScript* script, int32_t argc, uint8_t* sp, VMContext* context,
                            KKObjectBase* locals, KKObjectBase* bound, CInstance* callee_self,
                            bool* entered) {
  *entered = false;
  if (script == nullptr) {
    VM_FatalError(context, "call to non-existent script\n");
    return sp;
  }
  CCode* code = script->GetCode();
  // With no code or no bytecode, nothing runs and the arguments are replaced by undefined at once,
  // as if the script had returned undefined.
  if (code == nullptr || code->bytecode == nullptr) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    return VMCall_ReplaceArguments(context, sp, argc, undefined);
  }
  if (g_VMTrace) DebugOutputConsole->Output("script call = %s\n", script->name);

  // declared is the larger of the code's argument count and argc. Code declaring 4 called with 1
  // gives declared 4 and three value slots of padding; extra arguments beyond the declaration are
  // kept.
  const int32_t declared = code->argument_count > argc ? code->argument_count : argc;
  const int64_t padding = int64_t(declared - argc) * VM_VALUE_SIZE;
  // The frame keeps distances from the top of the block: growth may move it.
  const int64_t below = padding + VM_UNIT_SIZE + int64_t(sizeof(VMFrameRecord));
  // Reserve takes &sp because growing may move the stack. Room is reserved before the code is
  // prepared, and on failure sp is returned as it now stands.
  if (!VMStack_Reserve(&sp, below, context)) return sp;
  if (const char* fault = VM_PrepareCode(code)) {
    VM_FatalError(context, "DoCall :: %s: %s", script->name, fault);
    return sp;
  }

  if (padding > 0) sp = VMCall_PadArguments(context, sp, argc, declared);
  *entered = true;
  return PushFrame(code, declared, sp, context, locals, bound, callee_self);
}

// The argc values move down by the padding, then slots argc to count-1 above them become
// undefined. With argc 1 and count 3, argument 0 moves from args to two slots lower, and the two
// slots above it hold undefined. The caller must have reserved that room below.
uint8_t* VMCall_PadArguments(VMContext* context, uint8_t* args, int32_t argc, int32_t count) {
  const int64_t padding = int64_t(count - argc) * VM_VALUE_SIZE;
  VMStack_Move(context, args - padding, args, int64_t(argc) * VM_VALUE_SIZE);
  args -= padding;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  for (int32_t i = argc; i < count; ++i) {
    VMItem_PutValue(context, args + int64_t(i) * VM_VALUE_SIZE, undefined);
  }
  return args;
}

// Every refusal returns null before the stack or the context changes, leaving the generic handler
// to run the call or report it. It never pads, never grows the stack, keeps the caller's self and
// makes new locals.
uint8_t* VM_CallScriptPrepared(int32_t index, int32_t argc, uint8_t* sp, VMContext* context) {
  for (int32_t i = 0; i < argc; ++i) {
    if (!VMItem_Is(context, sp + int64_t(i) * VM_VALUE_SIZE, VM_TYPE_VARIABLE)) return nullptr;
  }
  CScript* script = Script_Get(index);
  // With the trace on, null leaves the call to the handler's path, which prints the script call
  // line.
  if (script == nullptr || g_VMTrace) return nullptr;
  CCode* code = script->GetCode();
  if (code == nullptr || code->bytecode == nullptr || code->argument_count > argc) return nullptr;
  // Code that cannot run is the handler's fatal error.
  if (VM_PrepareCode(code) != nullptr) return nullptr;
  const int64_t below = VM_UNIT_SIZE + int64_t(sizeof(VMFrameRecord));
  // sp must sit at least a frame, one unit and the low-water margin above the block start. A
  // shorter stack falls back to the handler rather than growing here.
  if (sp - context->stack_block < below + VM_STACK_LOW_WATER) return nullptr;
  return PushFrame(code, argc, sp, context, nullptr, nullptr, context->self);
}

// The callee runs for the caller's self; whether a frame was pushed is not passed on.
uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMContext* context,
                       KKObjectBase* locals, KKObjectBase* bound) {
  bool entered;
  return VMCall_EnterScript(script, argc, sp, context, locals, bound, context->self, &entered);
}

// Rows run from 0 to g_BuiltinFunctionCount - 1. A negative number or one past the table is a
// fatal error with the stack untouched.
uint8_t* VM_CallBuiltinRow(int32_t function, int32_t argc, uint8_t* sp, VMContext* context) {
  if (function < 0 || function >= g_BuiltinFunctionCount) {
    VM_FatalError(context, "DoCall :: invalid function number %d", function);
    return sp;
  }
  if (!VMCall_CheckValues(context, sp, argc)) return sp;
  const BuiltinFunctionEntry& row = g_BuiltinFunctions[function];
  ValueGuard result;
  uint8_t* args = sp;
  RValue* values = VMCall_NativeArguments(context, &args, argc);
  // Before the scope: released after its bookkeeping is undone.
  VMCallArguments arguments(context, args, argc);
  ProfilerScope profiled(PROFILER_KIND_BUILTIN, uint32_t(function));
  BuiltinCallScope scope(row.name, context);
  // When the row asks for more slots than were passed (say 3 for argc 1), the builtin gets a
  // padded copy but still sees the caller's argc.
  const int32_t slots = Code_Function_ArgumentSlots(row, argc);
  if (slots > argc) {
    // padded is destroyed at the end of this block, so the arguments are back on the stack before
    // scope.Return runs.
    PaddedArguments padded(values, argc, slots);
    row.function(result.value, context->self, context->other, argc, padded.Get());
  } else {
    row.function(result.value, context->self, context->other, argc, values);
  }
  // Bookkeeping is undone before Replace releases the arguments; the destructor's Return then does
  // nothing.
  scope.Return();
  // While an exception unwinds, the result is dropped and the arguments guard releases the
  // arguments instead of replacing them.
  if (g_ExceptionUnwinding) return sp;
  return arguments.Replace(result.Take());
}

uint8_t* VM_CallScriptNumber(int32_t function, int32_t argc, uint8_t* sp, VMContext* context) {
  // Extension ids start at 0, so 500000 itself names extension 0.
  if (function >= FUNCTION_INDEX_EXTENSION_BASE) return CallExtension(function, argc, sp, context);
  // Only non-extension numbers are checked here; CallExtension runs the same check itself.
  if (!VMCall_CheckValues(context, sp, argc)) return sp;
  // For 499999, the first argument is popped and converted to the script number, and the call goes
  // on with the rest. A call with (100007, a, b) becomes script number 100007 with argc 2.
  if (function == kScriptFromArgument) {
    if (argc < 1) {
      VM_FatalError(context, "call to non-existent script\n");
      return sp;
    }
    // Taking the value and moving sp up one slot removes that argument from the stack. It is freed
    // once its number has been read.
    RValue first = VMItem_TakeValue(context, sp);
    sp += VM_VALUE_SIZE;
    --argc;
    function = RValue_ToInt32(&first);
    RValue_Free(&first);
  }
  // A number taken from the argument goes through the same test: below FUNCTION_INDEX_SCRIPT_BASE
  // it gives a null script, which VM_CallScript reports as a fatal error.
  CScript* script = function >= FUNCTION_INDEX_SCRIPT_BASE
                        ? Script_Get(function - FUNCTION_INDEX_SCRIPT_BASE)
                        : nullptr;
  return VM_CallScript(script, argc, sp, context, nullptr, nullptr);
}

VM_HANDLER(DoCall) {
  // The argument count is the low 16 bits of the word, so at most 65535.
  const int32_t argc = int32_t(word & 0xFFFF);
  switch (VM_FirstType(word)) {
    // An int call needs its function number in the operand, read by memcpy without assuming
    // alignment. Without an operand it falls through to the type error.
    case VM_TYPE_INT: {
      if (!VM_HasOperand(word)) break;
      int32_t function;
      std::memcpy(&function, operand, sizeof function);
      // Script numbers, including 499999 and extension numbers, go to VM_CallScriptNumber.
      // Anything lower, negatives included, is a builtin row, checked there.
      if (function >= FUNCTION_INDEX_SCRIPT_BASE) {
        return VM_CallScriptNumber(function, argc, sp, context);
      }
      return VM_CallBuiltinRow(function, argc, sp, context);
    }
    case VM_TYPE_VARIABLE: return VMCall_CallValue(argc, sp, context);
    default: break;
  }
  VM_FatalError(context, "DoCall :: Execution Engine type error");
  return sp;
}
