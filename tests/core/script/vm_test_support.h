// Helpers shared by the interpreter's tests: instruction words, the error
// display on standard error for death tests, and a fixture that runs built
// bytecode through the interpreter in either dispatch loop, with scripts,
// test builtins and the interpreter's global state put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_unwind.h"
#include "tests/core/script/code_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace vm_test {

using namespace test_support;

// An instruction word: opcode, first type (top item), second type, low 16
// bits.
inline uint32_t Word(uint32_t opcode, uint32_t first_type = 0, uint32_t second_type = 0,
                     uint32_t low = 0) {
  return opcode << 24 | (second_type & 0xF) << 20 | (first_type & 0xF) << 16 | (low & 0xFFFF);
}

// Opcodes the tests assemble.
constexpr uint32_t kConv = 0x07;
constexpr uint32_t kSub = 0x0D;
constexpr uint32_t kPop = 0x45;
constexpr uint32_t kPushImmediate = 0x84;
constexpr uint32_t kCallValue = 0x99;
constexpr uint32_t kRet = 0x9C;
constexpr uint32_t kPopZ = 0x9E;
constexpr uint32_t kBranchFalse = 0xB8;
constexpr uint32_t kPushEnv = 0xBA;
constexpr uint32_t kPopEnv = 0xBB;
constexpr uint32_t kPush = 0xC0;
constexpr uint32_t kPushLocal = 0xC1;
constexpr uint32_t kCall = 0xD9;
constexpr uint32_t kScopeLocal = 0xFFF9;  // -7
constexpr uint32_t kScopeSelf = 0xFFFF;   // -1
// Reference word of a local: scope in the immediate, no index popped.
constexpr uint32_t kLocalReference = 0xA0000000u;
constexpr int32_t kFirstLocal = 100000;
constexpr int32_t kScript0 = 100000;

inline void PushInt(BytecodeBuilder& b, int32_t value) {
  b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(value) & 0xFFFF);
}
// A number value: push.i, then conv.i.v.
inline void PushNumber(BytecodeBuilder& b, int32_t value) {
  PushInt(b, value);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
}
inline void Call(BytecodeBuilder& b, int32_t function, int32_t argc) {
  b.Word(kCall, VM_TYPE_INT, 0, uint32_t(argc)).Int32(function);
}
inline void Discard(BytecodeBuilder& b) { b.Word(kPopZ, VM_TYPE_VARIABLE); }
inline void Return(BytecodeBuilder& b) { b.Word(kRet, VM_TYPE_VARIABLE); }
inline void StoreLocal(BytecodeBuilder& b, int32_t slot) {
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal)
      .Int32(int32_t(kLocalReference | uint32_t(kFirstLocal + slot)));
}
inline void LoadLocal(BytecodeBuilder& b, int32_t slot) {
  b.Word(kPushLocal, VM_TYPE_VARIABLE, 0, kScopeLocal)
      .Int32(int32_t(kLocalReference | uint32_t(kFirstLocal + slot)));
}

// @@try_hook@@ (catch_at, no finally) through the builtin row `hook`; its
// result dropped.
inline void TryHook(BytecodeBuilder& b, int32_t hook, int32_t catch_at) {
  PushNumber(b, -1);  // finally target (argument 1)
  PushNumber(b, catch_at);
  Call(b, hook, 2);
  Discard(b);
}

// Writes what is printed on it to standard error, where a death test looks;
// takes the place of the console in `slot` for its lifetime.
class StderrConsole : public tagIConsole {
 public:
  explicit StderrConsole(tagIConsole*& slot) : slot_(slot), previous_(slot) { slot = this; }
  ~StderrConsole() override { slot_ = previous_; }
  StderrConsole(const StderrConsole&) = delete;
  StderrConsole& operator=(const StderrConsole&) = delete;
  void OutputV(const char* format, va_list args) override { std::vfprintf(stderr, format, args); }

 private:
  tagIConsole*& slot_;
  tagIConsole* previous_;
};

// Runs the operation with the error display and the debug output on
// standard error; for EXPECT_EXIT, whose child ends at the fatal error.
template <typename F>
void ShowingErrorsOnStderr(F&& operation) {
  StderrConsole output(OutputConsole);
  StderrConsole debug(DebugOutputConsole);
  operation();
}

// Runs bytecode as code objects. The code bytes are exact-size copies, so
// that a read past the code's end is caught.
class VMProgramTest : public code_test::CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    std::memcpy(saved_handlers_, g_VMHandlers, sizeof saved_handlers_);
    g_DebuggerState = DebuggerState{};
  }
  void TearDown() override {
    std::memcpy(g_VMHandlers, saved_handlers_, sizeof saved_handlers_);
    g_DebuggerState = DebuggerState{};
    g_ThrowPending = false;
    RValue_Free(&g_ThrownValue);
    RValue_SetReal(&g_ThrownValue, 0);
    g_UnwindTarget = nullptr;
    g_ErrorSuppressed = false;
    g_ErrorPending = false;
    codes_.clear();
    CodeTest::TearDown();
    image_.reset();
  }

  // A code object over a copy of the bytes, starting at `start`; the
  // fixture keeps both.
  CCode* NewCode(const std::vector<uint8_t>& bytes, int32_t start = 0, int32_t arguments = 0) {
    bytes_.emplace_back(new uint8_t[bytes.size()]);
    std::memcpy(bytes_.back().get(), bytes.data(), bytes.size());
    auto* code = new CCode(0);
    code->bytecode = new VMBuffer(int32_t(bytes.size()), 0, 0, bytes_.back().get());
    code->argument_count = arguments;
    code->start_offset = start;
    code->name = "test_code";
    codes_.emplace_back(code);
    return code;
  }
  CCode* NewCode(const BytecodeBuilder& b, int32_t start = 0, int32_t arguments = 0) {
    return NewCode(b.Bytes(), start, arguments);
  }

  // Scripts 0, 1, ... (function numbers 100000 + i) run the given codes,
  // which the script table then owns.
  void SetScripts(std::initializer_list<CCode*> codes) {
    static const char* const kNames[] = {"s0", "s1", "s2", "s3"};
    script_test::ImageBuilder b;
    std::vector<uint32_t> names;
    for (size_t i = 0; i < codes.size(); ++i) names.push_back(b.Text(kNames[i]));
    std::vector<uint32_t> records;
    for (size_t i = 0; i < codes.size(); ++i) {
      records.push_back(b.U32(names[i]));
      b.U32(uint32_t(i));
    }
    uint32_t chunk = b.List(records);
    uint32_t size = b.Offset() - chunk;
    image_ = std::make_unique<script_test::ExactImage>(b);
    ASSERT_TRUE(Script_Load(image_->Image(), chunk, size));
    int32_t i = 0;
    for (CCode* code : codes) {
      for (auto& owned : codes_) {
        if (owned.get() == code) owned.release();
      }
      Script_Get(i++)->code = code;
    }
  }

  // The builtin's row number.
  static int32_t AddBuiltin(const char* name, BuiltinRoutine function) {
    Code_Function_Register(name, function, -1, false);
    return g_BuiltinFunctionCount - 1;
  }

  // Runs the code with the arguments; the result starts as the number -1.
  RValue Run(CCode* code, int32_t argc = 0, RValue* args = nullptr,
             KKObjectBase* locals = nullptr) {
    RValue result = Real(-1);
    VM_ExecuteCode(code, nullptr, nullptr, &result, locals, argc, args, nullptr);
    return result;
  }

 private:
  std::deque<std::unique_ptr<uint8_t[]>> bytes_;
  std::vector<std::unique_ptr<CCode>> codes_;
  std::unique_ptr<script_test::ExactImage> image_;
  VMHandler saved_handlers_[32];
};

// The same in both loops: the table loop runs while a debugger is
// connected, the prepared loop otherwise.
class VMBothLoopsTest : public VMProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    VMProgramTest::SetUp();
    g_DebuggerState.connected = GetParam();
  }
};

inline std::string LoopName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "TableLoop" : "PreparedLoop";
}

}  // namespace vm_test
