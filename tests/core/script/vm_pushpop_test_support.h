// Helpers of the push/pop, conversion and listing tests: instruction words,
// the shared test stack and variable references, a code object that runs
// built bytecode through the interpreter, and the error display on
// standard error for death tests of fatal errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "tests/core/script/vm_stack_test_support.h"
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

using vm_stack_test::Ref;
using vm_stack_test::TestStack;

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
