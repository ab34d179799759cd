// Frames and the stack block of a running activation: leaving a script
// call, growing the block, and the interpreter's fatal-error exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_stack.h"

namespace {

// Messages longer than this are cut by vsnprintf to 1023 characters plus the terminator.
constexpr int kFatalMessageSize = 1024;

// The address one past the block's last byte. Frame links and saved argument positions are kept as
// distances from this top, so they stay valid when VMStack_Grow copies the block to the high end
// of a larger one.
inline uint8_t* BlockTop(const VMContext* context) {
  return context->stack_block + context->stack_size;
}

// The units between the frame's end and the arguments' end become plain:
// a value and its padding, cleared by two overlapping stores rather than a
// library call.
inline void ExposeReturnSlot(const VMContext* context, uint8_t* from, uint8_t* to) {
  static_assert(VM_TAG_PLAIN == 0, "plain units have tag 0");
  // The two 4-byte tag stores cover every unit only when there are 4 to 8 units. With 6 units, the
  // stores cover units 0-3 and 2-5.
  const int64_t units = (to - from) / VM_UNIT_SIZE;
  // Below 4 units the second store would start before from's tags, and above 8 the two stores
  // would leave a gap. Both cases use the memset path instead.
  if (units < 4 || units > 8) {
    VMStack_Expose(context, from, to);
    return;
  }
  uint8_t* tags = VMItem_Tags(context, from);
  const uint32_t plain = 0;
  std::memcpy(tags, &plain, sizeof plain);
  std::memcpy(tags + units - 4, &plain, sizeof plain);
}

}  // namespace

// Reads each record's link before freeing it. A null chain frees nothing.
void VM_FreeTryRecords(TryRecord* record) {
  while (record != nullptr) {
    TryRecord* previous = record->previous;
    MM_Free(record);
    record = previous;
  }
}

// Leaves the running call and gives the new stack pointer. The stack grows down, so the call's
// operand stack lies between sp and its frame record. A record without a saved buffer is simply
// stepped over. Otherwise the caller's state comes back and the result lies just above the
// arguments, which are freed.
uint8_t* VM_PopFrame(uint8_t* sp, VMContext* context) {
  if (context->frame == nullptr) std::abort();
  Profiler_EndScope();
  // Read once: the context moves to the caller's frame below.
  const VMFrameRecord frame = *context->frame;
  // A damaged frame means the interpreter stack is corrupt.
  if (frame.magic != VM_FRAME_MAGIC) std::abort();
  // The depth drops even on the early return below.
  --context->call_depth;
  // What the call left on its operand stack goes with it.
  uint8_t* frame_at = reinterpret_cast<uint8_t*>(context->frame);
  // An sp at or above the record means the call left nothing on its operand stack.
  if (sp >= context->stack_block && sp < frame_at) VMStack_Release(context, sp, frame_at);
  uint8_t* above = frame_at + sizeof(VMFrameRecord);
  if (frame.saved_buffer == nullptr) return above;

  // The prototype is restored on the constructor's own self, before self switches to the caller's.
  if (context->code != nullptr && (context->code->flags & CODE_FLAG_CONSTRUCTOR) != 0 &&
      context->self != nullptr) {
    reinterpret_cast<KKObjectBase*>(context->self)->prototype = frame.saved_prototype;
  }
  // The running call's arguments and locals are read now, because the assignments below overwrite
  // these context fields with the caller's.
  RValue* args = context->args;
  const int32_t argc = context->argc;
  KKObjectBase* running_locals = context->locals;
  const bool supplied = context->locals_supplied != 0;

  uint8_t* top = BlockTop(context);
  context->self = frame.saved_self;
  context->other = frame.saved_other;
  context->code = frame.saved_code;
  context->pc = frame.saved_pc;
  context->debug_info = frame.saved_debug_info;
  context->source = frame.saved_source;
  context->name = frame.saved_name;
  context->caller_word = frame.saved_caller_word;
  // A negative distance marks the outermost frame. A distance of 64 puts the caller's record at
  // top - 64.
  context->frame = frame.previous_frame < 0
                       ? nullptr
                       : reinterpret_cast<VMFrameRecord*>(top - frame.previous_frame);
  // Locals that were supplied from outside are left to whoever supplied them. Only locals the call
  // created are recycled here.
  if (!supplied && running_locals != nullptr) VM_RecycleLocals(running_locals, true);
  context->locals = frame.saved_locals;
  context->locals_supplied = frame.saved_locals_supplied;

  VM_UseBuffer(context, frame.saved_buffer);
  VM_FreeTryRecords(frame.try_record);

  // Lent arguments go through VM_DisownLentArguments before every argument slot is freed.
  VM_DisownLentArguments(args, argc);
  for (int32_t i = 0; i < argc; ++i) RValue_Free(&args[i]);
  uint8_t* end = VM_ArgumentsEnd(context, reinterpret_cast<uint8_t*>(args), argc);
  // [above, end) covers the record's own bytes and the freed argument slots. Marking it plain
  // leaves no guard or stale item tags where the caller resumes.
  ExposeReturnSlot(context, above, end);
  // The caller's argument array is also stored as a distance from the top.
  g_CurrentArgs = reinterpret_cast<RValue*>(top - frame.saved_args);
  g_CurrentArgCount = frame.saved_argc;
  CurrentArrayOwner = context->self;
  context->args = g_CurrentArgs;
  context->argc = g_CurrentArgCount;
  // The caller resumes with the stack pointer at the end of the arguments, pad included.
  return end;
}

// With 16-byte values and argc 2, the end is args + 32, or args + 36 when the unit there is a pad
// unit.
uint8_t* VM_ArgumentsEnd(const VMContext* context, uint8_t* args, int32_t argc) {
  uint8_t* end = args + int64_t(argc) * VM_VALUE_SIZE;
  if (*VMItem_Tags(context, end) == VM_TAG_PAD) end += VM_UNIT_SIZE;
  return end;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMContext* context) {
  // Growth happens only once fewer than VM_STACK_LOW_WATER bytes remain below sp.
  if (sp - context->stack_block >= VM_STACK_LOW_WATER) return sp;
  return VMStack_Grow(sp, context);
}

bool VMStack_Reserve(uint8_t** sp, int64_t bytes, VMContext* context) {
  // Each growth adds VM_STACK_GROWTH bytes. The loop ends once bytes plus the low-water margin fit
  // below sp, and *sp follows every move.
  while (*sp - context->stack_block < bytes + VM_STACK_LOW_WATER) {
    uint8_t* grown = VMStack_Grow(*sp, context);
    if (grown == nullptr) return false;
    *sp = grown;
  }
  return true;
}

uint8_t* VMStack_Grow(uint8_t* sp, VMContext* context) {
  uint8_t* old_block = context->stack_block;
  uint8_t* old_tags = VMStack_Tags(context);
  const int32_t old_size = context->stack_size;
  // Written as a subtraction so the check cannot overflow int32. It returns only if VM_FatalError
  // returns, which happens while errors are suppressed.
  if (old_size > VM_STACK_MAX_SIZE - VM_STACK_GROWTH) {
    VM_FatalError(context, "Stack overflow: the interpreter stack of %s passed %d bytes",
                  context->name != nullptr ? context->name : "<unknown>", VM_STACK_MAX_SIZE);
    return nullptr;
  }
  const int32_t new_size = old_size + VM_STACK_GROWTH;
  uint8_t* tags;
  uint8_t* block = VMStack_Take(new_size, &tags);
  // Old bytes and tags go to the high end. With an old size of 4096 and a growth of 4096, they
  // land at block + 4096 in the new 8192-byte block.
  std::memcpy(block + VM_STACK_GROWTH, old_block, uint64_t(old_size));
  std::memcpy(tags + VMStack_TagBytes(VM_STACK_GROWTH), old_tags,
              uint64_t(VMStack_TagBytes(old_size)));
  // Every address inside the block keeps its distance from the top.
  const ptrdiff_t shift = (block + VM_STACK_GROWTH) - old_block;
  // Argument arrays outside the old block keep their address.
  auto inside = [&](const void* p) {
    auto* at = static_cast<const uint8_t*>(p);
    return at >= old_block && at < old_block + old_size;
  };
  auto moved = [&](auto* p) {
    return reinterpret_cast<decltype(p)>(reinterpret_cast<uint8_t*>(p) + shift);
  };
  VMStack_Use(context, block, tags, new_size);
  if (context->frame != nullptr) context->frame = moved(context->frame);
  if (inside(g_CurrentArgs)) g_CurrentArgs = moved(g_CurrentArgs);
  if (inside(context->args)) context->args = moved(context->args);
  // The old block is given back only after every pointer into it has been moved.
  VMStack_GiveBack(old_block, old_tags, old_size);
  return sp + shift;
}

void VM_FatalError(VMContext* context, const char* format, ...) {
  // While errors are suppressed, the call returns, so callers must handle coming back
  // (VMStack_Grow gives null). Without suppression the process exits with -1 after showing the
  // message.
  g_ErrorPending = true;
  if (g_ErrorSuppressed) {
    // The loop leaves after the current instruction.
    context->pc = context->code_size;
    context->call_depth = 0;
    return;
  }
  char message[kFatalMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Error_Show(message, true);
  std::exit(-1);
}
