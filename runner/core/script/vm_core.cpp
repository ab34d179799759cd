// Running a code object's bytecode: the activation's stack block with the
// arguments and the bottom frame, the context and its locals, the guarded
// run of a dispatch loop, and what the caller gets back afterwards.
#include "runner/core/script/vm_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/stack_guard.h"
#include "runner/base/bucket.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/vm_running.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_debug_info.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/structs/js_errors.h"

VMContext* g_CurrentVMContext = nullptr;
bool g_VMTrace = false;

namespace {

// Flags of the bound object in slot 0 of the locals.
constexpr uint32_t kBoundObjectFlags = 5;

// One per VM_ExecuteCode on the native stack, innermost first: where the
// arguments go back to when its loop gives the stack block back.
struct Activation {
  VMContext* context;
  RValue* caller_args;
  int32_t caller_argc;
  int32_t distance;  // of the arguments on the stack, from the block's top
  Activation* outer;
};
Activation* g_activation = nullptr;

// The tag arrays of the pool's stack blocks.
CBucket<VMStack_TagBytes(VM_STACK_BLOCK_SIZE), 1048576, false> g_tag_pool;

struct LoopCall {
  VMContext* context;
  RValue* result;
};

void RunLoop(void* argument) {
  auto* call = static_cast<LoopCall*>(argument);
  if (Debug_IsConnected()) {
    VM_ExecuteLoop(call->context, call->result, false);
  } else {
    VM_ExecuteLoopPrepared(call->context, call->result);
  }
}

[[noreturn]] void ExitOnStackOverflow(const char* name) {
  std::fputs("Stack Overflow detected!!! exiting...\n", stdout);
  std::fflush(stdout);
  if (g_ErrorHeadless) {
    try {
      VM_ReportError("Stack overflow detected - %s", name);
    } catch (KKVSLException& e) {
      RValue_Free(&e.value);
    }
  } else {
    MessageBox_Show(name, "Stack overflow...");
  }
  std::exit(1);
}

// Slot 0 of the locals holds the bound object (object runtime only).
void BindObject(VMContext* context, KKObjectBase* bound) {
  context->bound_object.obj = bound;
  context->bound_object.flags = kBoundObjectFlags;
  context->bound_object.kind = KIND_OBJECT;
  VM_BindIntoLocals(context->locals, bound);
}



// Undoes what VM_ExecuteCode set up, also when a script exception leaves it.
class ActivationScope {
 public:
  ActivationScope(VMContext* context, Activation* activation, KKObjectBase* created_locals)
      : context_(context),
        activation_(activation),
        created_locals_(created_locals),
        saved_args_(g_CurrentArgs),
        saved_argc_(g_CurrentArgCount),
        saved_running_(g_VMRunning) {
    context->outer = g_CurrentVMContext;
    if (context->outer != nullptr) context->outer->inner = context;
    g_CurrentVMContext = context;
    g_activation = activation;
    g_VMRunning = true;
  }
  ~ActivationScope() {
    g_CurrentVMContext = context_->outer;
    if (context_->outer != nullptr) context_->outer->inner = nullptr;
    g_activation = activation_->outer;
    g_CurrentArgs = saved_args_;
    g_CurrentArgCount = saved_argc_;
    g_VMRunning = saved_running_;
    ArgTextArena_Reset();
    // The prepared loop recycles them itself and clears the field.
    if (created_locals_ != nullptr && context_->locals == created_locals_) {
      VM_RecycleLocals(created_locals_, false);
    }
  }
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

 private:
  VMContext* context_;
  Activation* activation_;
  KKObjectBase* created_locals_;
  RValue* saved_args_;
  int32_t saved_argc_;
  bool saved_running_;
};

}  // namespace

bool VM_CurrentCode(const char** script, int32_t* line, const char** source_line) {
  const VMContext* context = g_CurrentVMContext;
  if (context == nullptr) return false;
  *script = context->name != nullptr ? context->name : "";
  if (context->code == nullptr) return true;
  const VMDebugEntry* entry =
      Code_DebugInfo_FindEntry(context->debug_info, context->current_offset);
  *line = Code_GetSourceLine(entry, context->source, nullptr);
  *source_line = Code_GetSourceLineText(entry, context->source);
  return true;
}

uint8_t* VMStack_Take(int32_t size, uint8_t** tags) {
  if (size == VM_STACK_BLOCK_SIZE) {
    *tags = static_cast<uint8_t*>(g_tag_pool.Alloc(false));
    return static_cast<uint8_t*>(VMStackPool_Alloc());
  }
  *tags = static_cast<uint8_t*>(
      MemoryManager::Alloc(uint64_t(VMStack_TagBytes(size)), "Files/Code/VM_Exec", 2923, false));
  return static_cast<uint8_t*>(
      MemoryManager::Alloc(uint64_t(size), "Files/Code/VM_Exec", 2923, false));
}

void VMStack_GiveBack(uint8_t* block, uint8_t* tags, int32_t size) {
  if (size == VM_STACK_BLOCK_SIZE) {
    VMStackPool_Free(block);
    g_tag_pool.Free(tags);
  } else {
    MM_Free(block);
    MM_Free(tags);
  }
}

void VM_ReleaseStack(VMContext* context) {
  Activation* activation = g_activation;
  if (activation != nullptr && activation->context == context && activation->caller_argc > 0) {
    auto* args = reinterpret_cast<RValue*>(context->stack_block + context->stack_size -
                                           activation->distance);
    if (activation->caller_args != nullptr) {
      // Also when a throw passes: the caller's array holds stale copies of
      // values that the code may have replaced.
      std::memcpy(static_cast<void*>(activation->caller_args), args,
                  uint64_t(activation->caller_argc) * sizeof(RValue));
    } else {
      for (int32_t i = 0; i < activation->caller_argc; ++i) RValue_Free(&args[i]);
    }
  }
  VMStack_GiveBack(context->stack_block, VMStack_Tags(context), context->stack_size);
  context->stack_block = nullptr;
}

void VM_DisownLentArguments(RValue* args, int32_t argc) {
  for (Activation* a = g_activation; a != nullptr; a = a->outer) {
    if (a->caller_args == nullptr || a->caller_args < args || a->caller_args >= args + argc) {
      continue;
    }
    const int32_t lent = std::min<int32_t>(a->caller_argc, int32_t(args + argc - a->caller_args));
    for (int32_t i = 0; i < lent; ++i) RValue_SetUndefined(&a->caller_args[i]);
    a->caller_args = nullptr;
  }
}

void VM_UseBuffer(VMContext* context, VMBuffer* buffer) {
  context->buffer = buffer;
  context->code_bytes = buffer->code;
  context->code_size = buffer->size;
  if (buffer->prepared_handlers == nullptr) buffer->Prepare();
  context->prepared_handlers = buffer->prepared_handlers;
  context->offset_map = buffer->offset_map;
  context->prepared_ops = buffer->prepared_ops;
  if (context->pc >= 0 && context->pc <= context->code_size) {
    context->prepared_index = context->offset_map[context->pc / 4];
  }
}

const char* VM_PrepareCode(CCode* code) {
  VMBuffer* buffer = code->bytecode;
  if (buffer->prepared_handlers == nullptr) buffer->Prepare();
  if (buffer->fault != nullptr) return buffer->fault;
  // The start comes from the code entry: it must name an instruction.
  if (!VM_IsInstructionStart(buffer->offset_map, buffer->size, code->start_offset)) {
    return "its start is not an instruction start";
  }
  return nullptr;
}

void VM_EnterCode(VMContext* context, CCode* code, int32_t pc) {
  context->code = code;
  context->name = code->name;
  context->debug_info = code->debug_info;
  context->source = code->interpreter_source;
  context->pc = pc;
  VM_UseBuffer(context, code->bytecode);
}

void VM_BindIntoLocals(KKObjectBase* locals, KKObjectBase* bound) {
  if (locals == nullptr || locals->slots == nullptr || locals->slot_count < 1) return;
  GCOwner_Push(locals);
  RValue_Free(&locals->slots[0]);
  locals->slots[0].obj = bound;
  locals->slots[0].flags = kBoundObjectFlags;
  locals->slots[0].kind = KIND_OBJECT;
  if (bound != nullptr) GC_WriteBarrier(GCOwner_Top(), bound);
  GCOwner_Pop(1);
}

void VM_RecycleLocals(KKObjectBase* locals, bool keep_map) {
  if (GC_GENERATIONAL && GC_AnyRemembered(locals->generation)) GC_ForgetObject(locals);
  KKObjectBase_RecycleSlotted(locals, keep_map);
}

KKObjectBase* VM_CreateLocals(int32_t slot_count) {
  KKObjectBase* locals = KKObjectBase_AllocSlotted(slot_count);
  locals->class_name = "Locals";
  return locals;
}

void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result,
                    KKObjectBase* locals, int32_t argc, RValue* args, KKObjectBase* bound) {
  if (g_VMTrace) {
    DebugOutputConsole->Output("script = %s\n", code->name != nullptr ? code->name : "");
  }
  if (argc < 0 || args == nullptr) argc = 0;
  const int32_t declared = std::max(argc, code->argument_count);

  // The arguments sit just below the block's last 16 bytes, the bottom frame
  // below them; a long argument list gets a block large enough for both.
  const int64_t args_bytes = int64_t(declared + 1) * int64_t(sizeof(RValue));
  const int64_t needed = args_bytes + int64_t(sizeof(VMFrameRecord)) + VM_STACK_LOW_WATER;
  int32_t size = VM_STACK_BLOCK_SIZE;
  while (size < needed) size += VM_STACK_GROWTH;
  uint8_t* tags;
  uint8_t* block = VMStack_Take(size, &tags);
  uint8_t* top = block + size;
  auto* vm_args = reinterpret_cast<RValue*>(top - args_bytes);
  if (argc > 0) std::memcpy(static_cast<void*>(vm_args), args, uint64_t(argc) * sizeof(RValue));
  for (int32_t i = argc; i < declared; ++i) RValue_SetUndefined(&vm_args[i]);

  auto* frame = new (reinterpret_cast<uint8_t*>(vm_args) - sizeof(VMFrameRecord)) VMFrameRecord{};
  frame->magic = VM_FRAME_MAGIC;
  frame->previous_frame = -1;
  frame->saved_argc = declared;
  frame->saved_args = int32_t(top - reinterpret_cast<uint8_t*>(vm_args));

  VMContext context{};
  VMStack_Use(&context, block, tags, size);
  // Everything from the frame record up is out of the operand stack's reach.
  VMStack_Guard(&context, reinterpret_cast<uint8_t*>(frame), top - reinterpret_cast<uint8_t*>(frame));
  context.self = self;
  context.other = other;
  VM_EnterCode(&context, code, code->start_offset);
  context.frame = frame;
  context.args = vm_args;
  context.argc = declared;
  KKObjectBase* created_locals = nullptr;
  if (locals != nullptr) {
    context.locals = locals;
    context.locals_supplied = 1;
  } else {
    created_locals = VM_CreateLocals(g_LocalVariableCount);
    context.locals = created_locals;
  }

  Activation activation{&context, args, argc, frame->saved_args, g_activation};
  ActivationScope scope(&context, &activation, created_locals);
  g_CurrentArgs = vm_args;
  g_CurrentArgCount = declared;
  CurrentArrayOwner = self;
  if (g_GameHeaderFlags.object_runtime) BindObject(&context, bound);

  if (const char* fault = VM_PrepareCode(code)) {
    VM_FatalError(&context, "VM_ExecuteCode :: %s: %s", code->name != nullptr ? code->name : "",
                  fault);
  }
  LoopCall call{&context, result};
  if (!PlatStackGuard_Run(RunLoop, &call)) {
    // The stack was cut back without unwinding: the innermost context is
    // still current, and its record is still intact below the stack pointer.
    const char* name = g_CurrentVMContext->name;
    ExitOnStackOverflow(name != nullptr ? name : "");
  }
}
