// Fuzz target of the bytecode interpreter: each input is the bytes of one
// code entry, run in the prepared loop and again in the table loop, with two
// arguments, a struct as self, a few strings, a second script and the
// builtins of try blocks to call. Every instruction counts against two
// budgets, of instructions and of memory (the bytes the memory manager holds
// beyond what it held when the input started), whose end is a fatal error:
// the table loop's handlers and every entry of the prepared forms (the fast
// ones included) are wrapped. Errors are suppressed, so fatal errors end the
// run instead of the process. Nothing may crash, read outside the code or
// the stack, or leak. One instruction may still ask for more than there is
// (an array grown to a huge index): the allocator refuses any single block
// above 64 MB, and the memory manager's out-of-memory end, which ends the
// game too, ends this process quietly; scripts/fuzz runs this target in
// fork mode, so that only one job ends. Within these bounds no input runs
// long or holds much, so a time-out or running out of memory is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_fast_ops.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/structs/js_services.h"
#include "runner/data/code_link.h"
#include "tests/support/bytecode_builder.h"

namespace {

constexpr int64_t kBudget = 2000;
// Far more than the two runs of an input need (an array at its largest
// checked index takes half of it) unless it grows texts or arrays without
// end. It bounds the work too, as the time of an input goes with the bytes
// it allocates.
constexpr int64_t kMemoryBudget = int64_t(1) << 20;
constexpr int32_t kLocals = 8;

VMHandler g_handlers[32];
int64_t g_steps = 0;
int64_t g_memory_at_start = 0;
RValue g_self;

bool Spent(VMContext* context) {
  if (++g_steps > kBudget) {
    VM_FatalError(context, "instruction budget spent");
    return true;
  }
  if (MemoryManager::TrackedBytes() - g_memory_at_start > kMemoryBudget) {
    VM_FatalError(context, "memory budget spent");
    return true;
  }
  return false;
}

uint8_t* Counted(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context) {
  if (Spent(context)) return sp;
  return g_handlers[VM_HandlerIndex(word)](word, sp, operand, context);
}

// The prepared forms' own handlers, by the form's handler array.
std::map<const VMHandler*, std::vector<VMHandler>> g_prepared;

// The prepared loop has moved its index past the running instruction.
uint8_t* CountedPrepared(uint32_t word, uint8_t* sp, const uint8_t* operand,
                         VMContext* context) {
  if (Spent(context)) return sp;
  return g_prepared.at(context->prepared_handlers).at(size_t(context->prepared_index - 1))(
      word, sp, operand, context);
}

// Prepares the buffer and wraps each entry of its prepared form. Branches
// go through their handlers, so that every pass of a loop is counted; the
// inline forms between two counted instructions run as they run in a game,
// at most the code's length of them.
void CountPrepared(VMBuffer* buffer) {
  buffer->Prepare();
  std::vector<VMHandler>& own = g_prepared[buffer->prepared_handlers];
  own.clear();
  int32_t count = 0;
  for (int32_t i = 0; i <= buffer->size / 4; ++i) count = std::max(count, buffer->offset_map[i] + 1);
  for (int32_t k = 0; k <= count; ++k) {  // the entry past the end too
    own.push_back(buffer->prepared_handlers[k]);
    buffer->prepared_handlers[k] = CountedPrepared;
    uint8_t& op = buffer->prepared_ops[k].op;
    if (op == VM_FAST_BRANCH || op == VM_FAST_BRANCH_TRUE || op == VM_FAST_BRANCH_FALSE) {
      op = VM_FAST_HANDLER;
    }
  }
}

// Its first argument, or undefined.
void Identity(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 0) RValue_Copy(&result, &args[0]);
}

// A code object over its own copy of the bytes.
struct Code {
  explicit Code(std::vector<uint8_t> code_bytes) : bytes(std::move(code_bytes)) {
    code = std::make_unique<CCode>(0);
    code->bytecode = new VMBuffer(int32_t(bytes.size()), kLocals, 1, bytes.data());
    code->name = "fuzz";
    code->locals_count = kLocals;
    code->argument_count = 1;
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<CCode> code;
};

// Scripts 0 (the input) and 1 (its first argument, plus 1).
void LoadScripts() {
  static std::vector<uint8_t> image;
  auto u32 = [](uint32_t v) {
    for (int i = 0; i < 4; ++i) image.push_back(uint8_t(v >> (8 * i)));
  };
  u32(0xFFFFFFFF);
  const uint32_t names = uint32_t(image.size());
  for (const char* text : {"s0\0\0", "s1\0\0"}) image.insert(image.end(), text, text + 4);
  const uint32_t records = uint32_t(image.size());
  for (uint32_t i = 0; i < 2; ++i) {
    u32(names + 4 * i);
    u32(i);
  }
  const uint32_t chunk = uint32_t(image.size());
  u32(2);
  u32(records);
  u32(records + 8);
  Script_Load(DataImage{image.data(), image.size()}, chunk, image.size() - chunk);
  test_support::BytecodeBuilder b;
  b.Word(0xC0, VM_TYPE_VARIABLE, 0, 0xFFF3).Int32(int32_t(0xA0000000u));  // argument0
  b.Word(0x84, VM_TYPE_INT, 0, 1);                                        // push.i 1
  b.Word(0x0C, VM_TYPE_INT, VM_TYPE_VARIABLE);                            // add.i.v
  b.Word(0x9C, VM_TYPE_VARIABLE);                                         // ret.v
  static Code second(b.Bytes());
  CountPrepared(second.code->bytecode);
  Script_Get(1)->code = second.code.release();
}

void ClearThrowState() {
  g_ThrowPending = false;
  g_ExceptionUnwinding = false;
  g_UnwindTarget = nullptr;
  RValue_Free(&g_ThrownValue);
  RValue_SetReal(&g_ThrownValue, 0);
}

// The table loop dispatches through the handler table: counted only while
// it runs, so that preparation takes the handlers themselves.
void RunOnce(CCode* code, bool table_loop) {
  g_DebuggerState.connected = table_loop;
  for (int i = 0; i < 32; ++i) g_VMHandlers[i] = table_loop ? Counted : g_handlers[i];
  g_steps = 0;
  RValue args[2];
  RValue_SetReal(&args[0], 1);
  RValue_InitString(&args[1], "text");
  RValue result;
  RValue_SetUndefined(&result);
  try {
    VM_ExecuteCode(code, reinterpret_cast<CInstance*>(g_self.obj), nullptr, &result, nullptr, 2,
                   args, nullptr);
  } catch (KKVSLException& e) {
    RValue_Free(&e.value);
  }
  RValue_Free(&result);
  RValue_Free(&args[0]);
  RValue_Free(&args[1]);
  ClearThrowState();
  g_ErrorPending = false;
  std::memcpy(g_VMHandlers, g_handlers, sizeof g_handlers);
}

// The memory manager's fatal memory error, whose box comes before it ends
// the process: the game would end so too. Only a single block above the
// allocator's cap comes here; the memory budget ends any slower growth
// first. Every other box shows nothing, as before a window exists.
int32_t OutOfMemoryBox(const char*, const char* caption) {
  if (caption == nullptr || std::strcmp(caption, "Fatal Memory Error") != 0) return 0;
  std::fputs("interpreter_fuzz: the input asked for a block too large\n", stderr);
  std::_Exit(0);
}

}  // namespace

// The cap on a single block: one huge request is refused rather than taken
// for running out of memory (-rss_limit_mb) or made into a slow input, and
// a text doubled until the memory budget ends it stays below it.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MemoryManager_SetHeadless(false);
  g_MessageBox = OutOfMemoryBox;
  Fuzz_StartScriptRuntime();
  g_LocalVariableCount = kLocals;
  static const char* const kStrings[] = {"hello", nullptr, "12.5", ""};
  g_StringTable = StringTable{4, kStrings};
  Code_Function_Register("identity", Identity, -1, false);
  Code_Function_Register("@@try_hook@@", F_JS_TryHook, 2, true);
  Code_Function_Register("@@try_unhook@@", F_JS_TryUnhook, 0, true);
  Code_Function_Register("@@throw@@", F_JS_Throw, 1, true);
  Code_Function_Register("@@finish_catch@@", F_JS_FinishCatch, 0, true);
  Code_Function_Register("@@finish_finally@@", F_JS_FinishFinally, 0, true);
  LoadScripts();
  RValue_SetUndefined(&g_self);
  RValue_SetNewObject(&g_self);
  std::memcpy(g_handlers, g_VMHandlers, sizeof g_handlers);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Code input(std::vector<uint8_t>(data, data + size));
  CountPrepared(input.code->bytecode);
  Script_Get(0)->code = input.code.get();
  g_memory_at_start = MemoryManager::TrackedBytes();
  g_ErrorSuppressed = true;
  RunOnce(input.code.get(), false);
  RunOnce(input.code.get(), true);
  g_ErrorSuppressed = false;
  Script_Get(0)->code = nullptr;
  g_prepared.erase(input.code->bytecode->prepared_handlers);
  return 0;
}
