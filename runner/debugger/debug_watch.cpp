// Code the debugger compiles and sends: watch expressions and breakpoint
// conditions. A block names its variables, functions and strings; the
// runner patches its bytecode with the game's ids and runs it with errors
// suppressed. Every offset and count is checked against the block's own
// bytes: a block that does not fit is refused, never patched.
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/io/buffer.h"

namespace {

constexpr uint32_t kVariableKeepBits = 0xF8000000u;
constexpr uint32_t kPushWord = 0xC0070000u;

bool ReadWord(IBuffer* request, uint32_t* out) {
  if (request->size - request->position < 4) return false;
  std::memcpy(out, request->data + request->position, 4);
  request->position += 4;
  return true;
}

bool ReadString(IBuffer* request, std::string* out) {
  char* text = Debug_ReadText(request);
  if (text == nullptr) return false;
  out->assign(text);
  MM_Free(text);
  return true;
}

// At most the entries of `bytes` each that the rest of the block can hold.
bool FitCount(IBuffer* request, uint32_t count, int32_t bytes) {
  return count <= uint32_t((request->size - request->position) / bytes);
}

// A code block read and patched: its bytecode (a copy) and its strings.
struct CodeBlock {
  std::string name;
  std::vector<uint32_t> words;  // the bytecode, word-aligned
  int32_t size = 0;             // bytes
  std::vector<std::string> strings;
  std::vector<const char*> string_texts;
};

bool PutWord(CodeBlock* block, uint64_t offset, uint32_t word, uint32_t keep) {
  if (offset % 4 != 0 || offset + 4 > uint64_t(block->size)) return false;
  uint32_t& slot = block->words[offset / 4];
  slot = (slot & keep) | (word & ~keep);
  return true;
}

// "b", "bt", "bf", "pushenv" and "popenv": the instructions that move the
// program counter.
bool IsJump(uint32_t word) {
  const uint32_t handler = VM_HandlerIndex(word);
  return (handler >= 22 && handler <= 24) || handler == 26 || handler == 27;
}

// An expression runs forward only: a branch that goes back (or stays) could
// hold the game for ever, and a breakpoint word would stop inside the
// evaluation itself. Either refuses the block.
bool RunsForwardOnly(const CodeBlock& block) {
  const auto* code = reinterpret_cast<const uint8_t*>(block.words.data());
  int32_t at = 0;
  while (at + 4 <= block.size) {
    uint32_t word;
    std::memcpy(&word, code + at, 4);
    int32_t next = at + 4;
    if (VM_HasOperand(word)) next += VM_InstructionOperandSize(VM_FirstType(word));
    if (VM_IsBreak(word)) {
      if (VM_Immediate(word) == 0) return false;
    } else if (IsJump(word)) {
      // The interpreter dispatches on the low five bits of the opcode and
      // jumps from the word after any operand, as the branch handlers do.
      const int64_t target = int64_t(next) - 4 + 4 * int64_t(VM_BranchOffset(word));
      if (target <= at) return false;
    }
    at = next;
  }
  return true;
}

// Reads the block's layout and patches its bytecode; false when anything
// runs past the block or names what the game does not have.
bool ReadCodeBlock(IBuffer* request, bool watch, CodeBlock* block) {
  uint32_t n = 0;
  if (!ReadString(request, &block->name) || !ReadWord(request, &n) || !FitCount(request, n, 1) ||
      n % 4 != 0) {
    return false;
  }
  block->size = int32_t(n);
  block->words.assign(n / 4, 0);
  if (n > 0) std::memcpy(block->words.data(), request->data + request->position, n);
  request->position += int32_t(n);

  uint32_t groups = 0;
  if (!ReadWord(request, &groups) || !FitCount(request, groups, 8)) return false;
  for (uint32_t g = 0; g < groups; ++g) {
    std::string name;
    uint32_t k = 0;
    if (!ReadString(request, &name) || !ReadWord(request, &k) || !FitCount(request, k, 8)) {
      return false;
    }
    for (uint32_t i = 0; i < k; ++i) {
      uint32_t kind = 0;
      uint32_t offset = 0;
      ReadWord(request, &kind);
      ReadWord(request, &offset);
      const int32_t id = Code_Variable_FindByKind(name.c_str(), int32_t(kind));
      if (id < 0 || !PutWord(block, uint64_t(offset) + 4, uint32_t(id), kVariableKeepBits)) {
        return false;
      }
    }
  }
  if (!ReadWord(request, &groups) || !FitCount(request, groups, 8)) return false;
  for (uint32_t g = 0; g < groups; ++g) {
    std::string name;
    uint32_t k = 0;
    if (!ReadString(request, &name) || !ReadWord(request, &k) || !FitCount(request, k, 4)) {
      return false;
    }
    int32_t function = -1;
    if (!Code_Function_Find(name.c_str(), &function) || function < 0) return false;
    for (uint32_t i = 0; i < k; ++i) {
      uint32_t offset = 0;
      ReadWord(request, &offset);
      // Conditions name the word after the call's, watches the word itself.
      const uint64_t at = watch ? uint64_t(offset) : uint64_t(offset) + 4;
      if (!PutWord(block, at, uint32_t(function), 0)) return false;
    }
  }
  uint32_t strings = 0;
  if (!ReadWord(request, &strings) || !FitCount(request, strings, 4)) return false;
  block->strings.resize(strings);
  for (uint32_t i = 0; i < strings; ++i) {
    if (!ReadString(request, &block->strings[i])) return false;
  }
  for (const std::string& text : block->strings) block->string_texts.push_back(text.c_str());
  uint32_t pushes = 0;
  if (!ReadWord(request, &pushes) || !FitCount(request, pushes, 4)) return false;
  for (uint32_t i = 0; i < pushes; ++i) {
    uint32_t offset = 0;
    ReadWord(request, &offset);
    if (offset < 4 || !PutWord(block, uint64_t(offset) - 4, kPushWord, 0)) return false;
  }
  return RunsForwardOnly(*block);
}

void SetUnableToEvaluate(RValue* result) {
  RValue_Free(result);
  RValue_SetString(result, "Unable to evaluate");
}

// Runs the block's bytecode (verified as the game's is first); false when
// it is refused or raised an error.
bool RunBlock(CodeBlock* block, RValue* result) {
  auto* buffer =
      new VMBuffer(block->size, 0, 0, reinterpret_cast<const uint8_t*>(block->words.data()));
  buffer->Prepare();
  if (buffer->fault != nullptr) {
    delete buffer;
    SetUnableToEvaluate(result);
    return false;
  }
  CCode code("watch", buffer);
  DebuggerState& debugger = g_DebuggerState;
  const char** saved_strings = debugger.strings;
  const int32_t saved_count = debugger.string_count;
  debugger.strings = block->string_texts.data();
  debugger.string_count = int32_t(block->string_texts.size());
  const bool ran = Debug_RunCode("watch", &code, result);
  debugger.strings = saved_strings;
  debugger.string_count = saved_count;
  return ran;
}

}  // namespace

char* Debug_ReadText(IBuffer* request) {
  uint32_t n = 0;
  if (!ReadWord(request, &n) || n > uint32_t(request->size - request->position)) return nullptr;
  auto* text = static_cast<char*>(MM_AllocNoZero(uint64_t(n) + 1));
  if (n > 0) std::memcpy(text, request->data + request->position, n);
  text[n] = '\0';
  request->position += int32_t(n);
  return text;
}

bool Debug_RunCode(const char* name, CCode* code, RValue* result) {
  (void)name;  // the code carries its name
  RValue_SetUndefined(result);
  result->kind = KIND_UNSET;
  DebuggerState& debugger = g_DebuggerState;
  const int32_t saved_step = debugger.step_mode;
  debugger.step_mode = -1;
  VMContext* current = g_CurrentVMContext;
  // Without a running script the code has no self: reading one is an
  // error, answered as such.
  CInstance* self = current != nullptr ? current->self : nullptr;
  CInstance* other = current != nullptr ? current->other : nullptr;
  KKObjectBase* locals = current != nullptr ? current->locals : nullptr;
  bool failed;
  {
    ErrorSuppressScope suppress;
    g_ErrorPending = false;
    try {
      VM_ExecuteCode(code, self, other, result, locals, 0, nullptr, nullptr);
      failed = suppress.Pending();
    } catch (KKVSLException& e) {
      // The block threw: it evaluates to nothing, and the game goes on.
      RValue_Free(&e.value);
      failed = true;
    }
  }
  g_CurrentVMContext = current;
  debugger.step_mode = saved_step;
  if (failed) SetUnableToEvaluate(result);
  return !failed;
}

bool Debug_EvaluateCondition(const uint8_t* bytes, int32_t size, RValue* result) {
  Buffer_Standard buffer(const_cast<uint8_t*>(bytes), size, BUFFER_FIXED, 1, false);
  CodeBlock block;
  if (!ReadCodeBlock(&buffer, false, &block)) {
    RValue_SetUndefined(result);
    SetUnableToEvaluate(result);
    return false;
  }
  return RunBlock(&block, result);
}

void Debug_ReadWatches(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  // Each watch takes at least its id and the block's six counts.
  if (!FitCount(request, n, 28)) n = uint32_t((request->size - request->position) / 28);
  reply->WriteBytes(BUFFER_U8, &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    ReadWord(request, &id);
    reply->WriteBytes(BUFFER_U8, &id, 4);
    CodeBlock block;
    RValue result;
    RValue_SetUndefined(&result);
    if (ReadCodeBlock(request, true, &block)) {
      RunBlock(&block, &result);
    } else {
      SetUnableToEvaluate(&result);
    }
    Debug_WriteTransientValue(reply, &result);
    RValue_Free(&result);
  }
}
