// The two dispatch loops: the table loop, which looks every handler up by
// opcode and serves a connected debugger's stepping, and the prepared loop,
// which takes the buffer's prepared handler of each instruction. Both
// resume at a script exception's handler and pass an exception that no try
// block takes on to the native caller.
#include <cstring>

#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_call.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_debug_info.h"
#include "runner/core/script/vm_fast_ops.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/structs/js_errors.h"

namespace {

// A breakpoint break on the current instruction: the break handler runs the
// instruction's own word after the stop.
constexpr uint32_t kStepBreakWord = 0xFF0F0000u;

inline uint32_t ReadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The instruction at pc: its word and its operand's address, with pc moved
// past both. False, with nothing moved, when no whole instruction lies
// there (pc at or past the end, or a word or operand cut short by it): the
// code ends.
inline bool Fetch(VMContext* context, uint32_t* word, const uint8_t** operand) {
  const int64_t at = context->pc;
  if (at < 0 || at + 4 > context->code_size) return false;
  *word = ReadWord(context->code_bytes + at);
  int64_t next = at + 4;
  if (VM_HasOperand(*word)) next += VM_InstructionOperandSize(VM_FirstType(*word));
  if (next > context->code_size) return false;
  context->current_offset = int32_t(at);
  context->pc = int32_t(next);
  *operand = context->code_bytes + at + 4;
  return true;
}

// The thrown value goes onto the stack at the try block's position. What
// lay above that position (the protected code's items, the frames the
// search removed) goes; units the stack pointer comes back down over were
// popped before and hold nothing.
uint8_t* ResumeAtHandler(uint8_t* sp, VMContext* context) {
  uint8_t* position = g_UnwindStackPosition;
  uint8_t* resumed = position - sizeof(RValue);
  if (sp < position) VMStack_Release(context, sp, position);
  VMStack_Expose(context, resumed, sp);
  VMItem_PutValue(context, resumed, g_ThrownValue);
  RValue_SetReal(&g_ThrownValue, 0.0);
  g_ExceptionUnwinding = false;
  g_CurrentArgCount = g_UnwindArgCount;
  g_CurrentArgs = g_UnwindArgs;
  return resumed;
}

// Code that runs off its end returns the number 0 to its caller.
uint8_t* ReturnZero(uint8_t* sp, VMContext* context) {
  sp = VM_PopFrame(sp, context);
  RValue zero;
  RValue_SetReal(&zero, 0.0);
  return VMItem_PushValue(context, sp, zero);
}

enum class Next { kContinue, kLeave };

// The end handling: at the end of a nested call's code, or when a throw is
// unwinding to another activation.
inline Next EndOfCode(uint8_t** sp, VMContext* context) {
  if (context->call_depth > 0) {
    *sp = ReturnZero(*sp, context);
    return Next::kContinue;
  }
  return Next::kLeave;
}

// After each instruction: resume at this activation's handler, or leave
// when the handler lies in another one.
inline Next AfterUnwinding(uint8_t** sp, VMContext* context) {
  if (g_UnwindTarget == context) {
    *sp = ResumeAtHandler(*sp, context);
    return Next::kContinue;
  }
  return EndOfCode(sp, context);
}

// Leaving a loop. A fatal error under suppression ends the run with its
// frames in place: they are removed here (releasing their arguments). What
// such a run, or one that a throw leaves for an outer activation's handler,
// left on the stack is not a result. The result is a variable item on top;
// whatever else is left goes with the stack.
void Leave(VMContext* context, uint8_t* sp, RValue* result, int32_t entry_argc) {
  bool cut_short = false;
  while (context->frame != nullptr && context->frame->saved_buffer != nullptr) {
    sp = VM_PopFrame(sp, context);
    cut_short = true;
  }
  // Try blocks still open in the bottom frame end with the run.
  if (context->frame != nullptr && context->frame->try_record != nullptr) {
    VM_FreeTryRecords(context->frame->try_record);
    context->frame->try_record = nullptr;
  }
  g_CurrentArgCount = entry_argc;
  auto* bottom = reinterpret_cast<uint8_t*>(context->frame);
  if (!cut_short && !g_ExceptionUnwinding && result != nullptr && sp < bottom &&
      VMItem_Is(context, sp, VM_TYPE_VARIABLE)) {
    RValue taken = VMItem_TakeValue(context, sp);
    RValue_Free(result);
    *result = taken;
  }
  if (sp < bottom) VMStack_Release(context, sp, bottom);
  VM_ReleaseStack(context);
}

// A script exception reached the loop. Gives kLeave with *pass_on set when
// no try block can take it (the loop cleans up and rethrows), else hands it
// to the exception runtime and says how the loop goes on.
Next TakeException(KKVSLException& exception, uint8_t** sp, VMContext* context, bool* pass_on) {
  g_CurrentVMContext = context;
  if (!VM_IsInsideTryBlock()) {
    *pass_on = true;
    return Next::kLeave;
  }
  ValueGuard thrown;
  thrown.value = exception.value;
  RValue_SetUndefined(&exception.value);
  JS_SetThrownValue(&thrown.value);
  if (!g_ExceptionUnwinding) return Next::kContinue;
  return AfterUnwinding(sp, context);
}

// Debugger stepping: whether the instruction at the current offset stops.
bool StepStops(const VMContext* context) {
  DebuggerState& debugger = g_DebuggerState;
  if (debugger.break_requested) return true;
  if (debugger.step_mode < 0 || context->source == nullptr || context->source[0] == '\0') {
    return false;
  }
  const VMDebugEntry* entry =
      Code_DebugInfo_FindEntry(context->debug_info, context->current_offset);
  const int32_t line = Code_GetSourceLine(entry, context->source, nullptr);
  const bool other_source = context->source != debugger.step_source;
  if (!other_source && line == debugger.step_line) return false;
  int32_t depth = 0;
  for (const VMContext* c = context; c != nullptr; c = c->outer) depth += c->call_depth + 1;
  switch (debugger.step_mode) {
    case 0: return true;
    case 1: return depth <= debugger.step_depth;
    case 2: return depth <= debugger.step_depth && other_source;
    default: return false;
  }
}

// The table loop's instructions, until the code leaves (its end, or a
// throw to another activation's handler): each handler is looked up by
// opcode, and the debugger's stepping is served.
inline void DispatchTable(VMContext* context, uint8_t** sp_at) {
  uint8_t* sp = *sp_at;
  for (;;) {
    uint32_t word;
    const uint8_t* operand;
    if (!Fetch(context, &word, &operand)) {
      if (EndOfCode(&sp, context) == Next::kLeave) break;
      continue;
    }
    // A stop runs the break word in place of the instruction, with pc just
    // past the word: the break reads the instruction itself.
    if (Debug_IsConnected() &&
        ++g_DebuggerState.instruction_count > DEBUG_SERVICE_INSTRUCTIONS) {
      g_DebuggerState.instruction_count = 0;
      if (g_DebugBreakHooks.service != nullptr) g_DebugBreakHooks.service();
    }
    if (Debug_IsConnected() && StepStops(context)) {
      word = kStepBreakWord;
      context->pc = context->current_offset + 4;
      g_DebuggerState.break_requested = false;
      g_DebuggerState.step_mode = -1;
    }
    g_CurrentVMContext = context;
    const VMHandler handler = g_VMHandlers[VM_HandlerIndex(word)];
    // Every instruction pushes less than the low-water margin, save those
    // that check their own room.
    if (sp - context->stack_block < VM_STACK_LOW_WATER) {
      uint8_t* grown = VM_GrowStack(sp, context);
      if (grown == nullptr) continue;  // the fatal error ended the code
      sp = grown;
    }
    // The stack pointer is the caller's again before a handler can throw.
    *sp_at = sp;
    sp = handler(word, sp, operand, context);
    g_CurrentVMContext = context;
    if (g_ExceptionUnwinding && AfterUnwinding(&sp, context) == Next::kLeave) break;
  }
  *sp_at = sp;
}

constexpr uint32_t kPumpMask = 4096 - 1;

// Whether the next branch counted is one that pumps the window messages:
// the inline forms leave that branch to its handler.
inline bool PumpIsDue() { return ((g_VMBranchCount + 1) & kPumpMask) == 0; }

// The prepared loop's instructions, until the code leaves. Inline forms run
// in place; every other instruction, and every one an inline form
// declines, calls the buffer's prepared handler. Between handler calls the
// loop keeps its place as the running entry (`e`) and leaves the context's
// pc, prepared index and current offset behind; they are written before
// every handler call and read again after it, pc deciding where the loop
// goes on, as it decides where a fetch reads.
inline void DispatchPrepared(VMContext* context, uint8_t** sp_at) {
  static const void* const kLabels[VM_FAST_OP_COUNT] = {
      &&handler, &&end,       &&push_immediate, &&push_4,     &&push_8,    &&push_local,
      &&pop_local, &&conv_int, &&add,           &&sub,        &&mul,       &&op_and,
      &&op_or,   &&op_xor,    &&compare,        &&branch,     &&branch_true, &&branch_false,
      &&call_script, &&ret_value,
  };
  uint8_t* sp = *sp_at;
  const VMPreparedOp* ops;
  const VMPreparedOp* e;
  const uint8_t* stack_block;
  VMFastFrame f;
  bool condition;
  uint8_t* next_sp;

// Where the context's pc says the code goes on: the entry of the
// instruction there, or the end of the code.
#define VM_RELOAD()                                                                    \
  do {                                                                                 \
    ops = context->prepared_ops;                                                       \
    stack_block = context->stack_block;                                                \
    f.tag_bias = context->item_tag_bias;                                               \
    f.locals = context->locals;                                                        \
    const int32_t pc = context->pc;                                                    \
    if (pc < 0 || pc + 4 > context->code_size || (pc & 3) != 0 ||                      \
        context->offset_map[pc / 4] < 0) {                                             \
      goto ended;                                                                      \
    }                                                                                  \
    e = ops + context->offset_map[pc / 4];                                             \
  } while (0)
// Every instruction pushes less than the low-water margin, save those that
// check their own room.
#define VM_DISPATCH()                                                    \
  do {                                                                   \
    if (sp - stack_block < VM_STACK_LOW_WATER) [[unlikely]] goto grow;   \
    goto* kLabels[e->op];                                                \
  } while (0)
#define VM_NEXT() \
  do {            \
    ++e;          \
    VM_DISPATCH(); \
  } while (0)

  VM_RELOAD();
  VM_DISPATCH();

handler : {
  const uint8_t* code = context->code_bytes;
  uint32_t word;
  std::memcpy(&word, code + e->at, sizeof word);
  context->current_offset = e->at;
  context->pc = e[1].at;
  context->prepared_index = int32_t(e - ops) + 1;
  // The stack pointer is the caller's again before a handler can throw.
  *sp_at = sp;
  sp = context->prepared_handlers[e - ops](word, sp, code + e->at + 4, context);
  if (g_ExceptionUnwinding) {
    // Through a copy: the stack pointer's address stays out of calls.
    uint8_t* resumed = sp;
    const Next next = AfterUnwinding(&resumed, context);
    sp = resumed;
    if (next == Next::kLeave) goto leave;
  }
  VM_RELOAD();
  VM_DISPATCH();
}
end:
  context->pc = e->at;
  context->prepared_index = int32_t(e - ops);
ended : {
  uint8_t* returned = sp;
  const Next next = EndOfCode(&returned, context);
  sp = returned;
  if (next == Next::kLeave) goto leave;
}
  VM_RELOAD();
  VM_DISPATCH();
grow : {
  // The end of the code comes before the margin, as it needs no room.
  if (e->op == VM_FAST_END) goto end;
  context->current_offset = e->at;
  context->pc = e[1].at;
  context->prepared_index = int32_t(e - ops) + 1;
  uint8_t* grown = VM_GrowStack(sp, context);
  if (grown == nullptr) {  // the fatal error ended the code
    VM_RELOAD();
    VM_DISPATCH();
  }
  sp = grown;
  stack_block = context->stack_block;
  f.tag_bias = context->item_tag_bias;
  goto* kLabels[e->op];
}
push_immediate:
  sp = VMFast_Push(f, sp, e->arg);
  VM_NEXT();
push_4:
  sp = VMFast_Push(f, sp, e->arg);
  VM_NEXT();
push_8:
  sp = VMFast_Push(f, sp, VMItem_Get<uint64_t>(context->code_bytes + e->at + 4));
  VM_NEXT();
push_local:
  if ((next_sp = VMFast_PushLocal(f, sp, e->arg)) == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
pop_local:
  if ((next_sp = VMFast_PopLocal(f, sp, e->arg)) == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
conv_int:
  if ((next_sp = VMFast_ConvInt(f, sp)) == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
add:
  next_sp = VMFast_Arith(f, e->word, sp, [](double a, double b) { return a + b; }, IntArith_Add32);
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
sub:
  next_sp = VMFast_Arith(f, e->word, sp, [](double a, double b) { return a - b; }, IntArith_Sub32);
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
mul:
  next_sp = VMFast_Arith(f, e->word, sp, [](double a, double b) { return a * b; }, IntArith_Mul32);
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
op_and:
  next_sp = VMFast_Bitwise(f, e->word, sp, [](int64_t a, int64_t b) { return a & b; });
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
op_or:
  next_sp = VMFast_Bitwise(f, e->word, sp, [](int64_t a, int64_t b) { return a | b; });
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
op_xor:
  next_sp = VMFast_Bitwise(f, e->word, sp, [](int64_t a, int64_t b) { return a ^ b; });
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
compare:
  if ((next_sp = VMFast_Compare(f, e->word, sp)) == nullptr) goto handler;
  sp = next_sp;
  VM_NEXT();
branch:
  if (e->arg < 0 || PumpIsDue()) goto handler;
  ++g_VMBranchCount;
  e = ops + e->arg;
  VM_DISPATCH();
branch_true:
  condition = true;
  goto conditional;
branch_false:
  condition = false;
conditional:
  if (!VMFast_IsPlainUnit(f, sp) || PumpIsDue()) goto handler;
  if ((VMItem_Get<int32_t>(sp) != 0) == condition) {
    if (e->arg < 0) goto handler;
    ++g_VMBranchCount;
    sp += sizeof(int32_t);
    e = ops + e->arg;
    VM_DISPATCH();
  }
  ++g_VMBranchCount;
  sp += sizeof(int32_t);
  VM_NEXT();
// A script call or return that goes through no more than its frame; the
// context is left as the handler would leave it, then the loop goes on
// where its pc says.
call_script:
  context->current_offset = e->at;
  context->pc = e[1].at;
  context->prepared_index = int32_t(e - ops) + 1;
  *sp_at = sp;
  next_sp = VM_CallScriptPrepared(e->arg, int32_t(e->word & 0xFFFF), sp, context);
  if (next_sp == nullptr) goto handler;
  sp = next_sp;
  goto entered;
ret_value:
  if (context->call_depth == 0 || !VMFast_IsValue(f, sp)) goto handler;
  context->current_offset = e->at;
  context->pc = e[1].at;
  context->prepared_index = int32_t(e - ops) + 1;
  *sp_at = sp;
  sp = VM_ReturnValue(sp, context);
// Neither moves the stack block. The prepared index is that of pc, or
// negative where no instruction starts (the end of the code), which the
// full reload takes.
entered:
  if (context->prepared_index < 0 ||
      context->prepared_ops[context->prepared_index].at != context->pc) {
    VM_RELOAD();
    VM_DISPATCH();
  }
  ops = context->prepared_ops;
  f.locals = context->locals;
  e = ops + context->prepared_index;
  VM_DISPATCH();

leave:
  *sp_at = sp;
#undef VM_RELOAD
#undef VM_DISPATCH
#undef VM_NEXT
}

// Runs the loop until the code leaves, resuming at the handlers that script
// exceptions reach in this activation, and leaves the activation's stack
// (the result taken). An exception that no try block takes, or whose
// handler search throws, leaves too and goes on to the native caller.
template <bool kTable>
void RunLoop(VMContext* context, RValue* result) {
  const int32_t entry_argc = g_CurrentArgCount;
  uint8_t* sp = reinterpret_cast<uint8_t*>(context->frame);
  bool pass_on = false;
  for (bool running = true; running;) {
    try {
      if constexpr (kTable) {
        DispatchTable(context, &sp);
      } else {
        DispatchPrepared(context, &sp);
      }
      running = false;
    } catch (KKVSLException& exception) {
      try {
        running = TakeException(exception, &sp, context, &pass_on) == Next::kContinue;
      } catch (...) {
        // The handler search itself threw (no handler after all).
        Leave(context, sp, nullptr, entry_argc);
        throw;
      }
      if (pass_on) {
        Leave(context, sp, nullptr, entry_argc);
        throw;
      }
    }
  }
  Leave(context, sp, result, entry_argc);
}

}  // namespace

void VM_ExecuteLoop(VMContext* context, RValue* result, bool release_locals) {
  RunLoop<true>(context, result);
  if (release_locals && context->locals_supplied != 0 && context->locals != nullptr) {
    VM_RecycleLocals(context->locals, false);
    context->locals = nullptr;
  }
}

void VM_ExecuteLoopPrepared(VMContext* context, RValue* result) {
  g_CurrentVMContext = context;
  if (context->pc < context->code_size) {
    context->prepared_index = context->offset_map[context->pc / 4];
  }
  RunLoop<false>(context, result);
  // Locals that VM_ExecuteCode made for this run.
  if (context->locals_supplied == 0 && context->locals != nullptr) {
    VM_RecycleLocals(context->locals, true);
    context->locals = nullptr;
  }
}
