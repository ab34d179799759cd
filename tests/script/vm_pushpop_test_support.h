// Helpers of the push/pop, conversion and listing tests: instruction words
// and variable references, a stack block with the context a handler sees,
// a code object that runs built bytecode through the interpreter, and the
// error display on standard error for death tests of fatal errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/base/console.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/script/code_object.h"
#include "runner/script/vm.h"
#include "runner/script/vm_core.h"
#include "runner/script/vm_instructions.h"
#include "tests/support/bytecode_builder.h"

namespace vm_pushpop_test {

constexpr uint32_t kPop = 0x45;
constexpr uint32_t kConv = 0x07;
constexpr uint32_t kPush = 0xC0;
constexpr uint32_t kPushLocal = 0xC1;
constexpr uint32_t kPushGlobal = 0xC2;
constexpr uint32_t kPushBuiltin = 0xC3;
constexpr uint32_t kPushImmediate = 0x84;
constexpr uint32_t kDup = 0x86;
constexpr uint32_t kPopZ = 0x9E;

inline uint32_t Word(uint32_t opcode, uint32_t first_type = 0, uint32_t second_type = 0,
                     uint32_t low = 0) {
  return opcode << 24 | (second_type & 0xF) << 20 | (first_type & 0xF) << 16 | (low & 0xFFFF);
}

// A variable reference: the scope is the instruction's immediate unless
// scope_on_stack; no index unless index_on_stack.
struct Ref {
  int32_t id;
  bool index_on_stack = false;
  bool scope_on_stack = false;
  bool element = false;
  bool instance_scope = false;
  uint32_t Bits() const {
    return (uint32_t(id) & 0x07FFFFFFu) | (element ? 0x10000000u : 0) |
           (scope_on_stack ? 0 : 0x20000000u) | (instance_scope ? 0x40000000u : 0) |
           (index_on_stack ? 0 : 0x80000000u);
  }
};

// A stack block of its own whose whole length is the operand stack (no
// frame record): handlers see an outermost activation.
class TestStack {
 public:
  TestStack() {
    std::memset(block_, 0xA5, sizeof block_);
    std::memset(static_cast<void*>(&context), 0, sizeof context);
    context.stack_block = block_;
    context.stack_size = int32_t(sizeof block_);
    context.code_size = 64;
    context.pc = 4;
    sp = Top();
  }
  TestStack(const TestStack&) = delete;
  TestStack& operator=(const TestStack&) = delete;

  void PushBytes(const void* bytes, size_t n) {
    sp -= n;
    std::memcpy(sp, bytes, n);
  }
  void PushInt(int32_t v) { PushWord(VM_TYPE_INT, &v); }
  void PushFloat(float v) { PushWord(VM_TYPE_FLOAT, &v); }
  // A 4-byte item fills the first half of a stack slot; the rest is zero.
  void PushWord(uint32_t type, const void* four_bytes) {
    uint8_t slot[8] = {};
    std::memcpy(slot, four_bytes, 4);
    EXPECT_EQ(VM_OperandSize(type), int32_t(sizeof slot));
    PushBytes(slot, sizeof slot);
  }
  void PushDouble(double v) { PushBytes(&v, 8); }
  void PushValue(const RValue& v) { PushBytes(&v, 16); }
  // A record of its own (count 1), or null.
  RefCountedString* PushString(const char* text) {
    RefCountedString* record = text != nullptr ? RefCountedString_FromText(text) : nullptr;
    PushBytes(&record, 8);
    return record;
  }

  template <typename T>
  T At(size_t offset = 0) const {
    T v;
    std::memcpy(&v, sp + offset, sizeof v);
    return v;
  }
  RValue Value(size_t offset = 0) const { return At<RValue>(offset); }

  uint8_t* Top() { return block_ + sizeof block_; }
  int64_t Used() { return Top() - sp; }

  // Runs one handler; sp follows. Operand: the reference or constant bits.
  uint8_t* Run(VMHandler handler, uint32_t word, const void* operand = nullptr) {
    sp = handler(word, sp, static_cast<const uint8_t*>(operand), &context);
    return sp;
  }
  uint8_t* Run(VMHandler handler, uint32_t word, const Ref& ref) {
    uint32_t bits = ref.Bits();
    return Run(handler, word | 0x40000000u, &bits);
  }

  VMContext context;
  uint8_t* sp;

 private:
  alignas(16) uint8_t block_[4096];
};

// Built bytecode as a code object (which owns its buffer), run through the
// interpreter.
class TestCode {
 public:
  explicit TestCode(const test_support::BytecodeBuilder& program)
      : bytes_(program.Bytes()), code_(std::make_unique<CCode>(0)) {
    code_->bytecode = new VMBuffer(int32_t(bytes_.size()), 0, 0, bytes_.data());
    code_->name = "test_code";
  }
  TestCode(const TestCode&) = delete;
  TestCode& operator=(const TestCode&) = delete;

  // The value the code leaves on the stack (unset when it leaves none).
  RValue Run(CInstance* self, CInstance* other = nullptr, KKObjectBase* locals = nullptr,
             int32_t argc = 0, RValue* args = nullptr) {
    RValue result;
    result.i64 = 0;
    result.flags = 0;
    result.kind = KIND_UNSET;
    VM_ExecuteCode(code_.get(), self, other, &result, locals, argc, args, nullptr);
    return result;
  }
  CCode* Code() { return code_.get(); }

 private:
  std::vector<uint8_t> bytes_;
  std::unique_ptr<CCode> code_;
};

// Writes what is printed on it to standard error, where a death test looks.
class StderrConsole : public tagIConsole {
 public:
  void OutputV(const char* format, va_list args) override { std::vfprintf(stderr, format, args); }
};

// Runs the operation with the error display on standard error; for
// EXPECT_EXIT, whose child ends at the fatal error.
template <typename F>
void ShowingErrorsOnStderr(F&& operation) {
  static StderrConsole console;
  OutputConsole = &console;
  DebugOutputConsole = &console;
  operation();
}

}  // namespace vm_pushpop_test
