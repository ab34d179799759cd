// Helpers of the comparison, call and break instruction tests: the shared
// test stack, small programs of bytecode scripts in a data image, and the message of the
// interpreter's fatal error (the process exits, so a death test reads it
// from standard error).
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "tests/core/script/script_test_support.h"
#include "tests/core/script/vm_stack_test_support.h"
#include "tests/support/bytecode_builder.h"
#include "tests/support/runtime_test_support.h"

namespace vm_calls_test {

using namespace test_support;
using namespace vm_stack_test;
using test_support::BytecodeBuilder;

inline uint32_t Word(uint32_t opcode, uint32_t first_type = 0, uint32_t second_type = 0,
                     uint32_t low = 0) {
  return opcode << 24 | (second_type & 0xF) << 20 | (first_type & 0xF) << 16 | (low & 0xFFFF);
}
inline uint32_t BreakWord(int32_t number) { return 0xFFFF0000u | (uint32_t(number) & 0xFFFF); }

// Opcodes the tests assemble.
constexpr uint32_t kCallInt = 0xD9, kCallValue = 0x99, kRet = 0x9C, kExit = 0x9D;
constexpr uint32_t kPushImmediate = 0x84, kConv = 0x07, kDup = 0x86, kPopZ = 0x9E;
constexpr uint32_t kSub = 0x0D, kSet = 0x15, kBranch = 0xB6, kBranchTrue = 0xB7;
constexpr uint32_t kBranchFalse = 0xB8;

// Bytecode pieces: a number value pushed, a call with an int function
// number, a return of the variable on top.
inline void PushNumber(BytecodeBuilder& b, int32_t n) {
  b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(n) & 0xFFFF);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
}
inline void EmitCall(BytecodeBuilder& b, int32_t function, int32_t argc) {
  b.Word(kCallInt, VM_TYPE_INT, 0, uint32_t(argc)).Int32(function);
}
inline void RetValue(BytecodeBuilder& b) { b.Word(kRet, VM_TYPE_VARIABLE); }

struct ScriptEntry {
  explicit ScriptEntry(const char* name) : name(name) {}
  const char* name;
  BytecodeBuilder code;
  uint32_t args = 0;
  bool without_bytecode = false;
  bool constructor = false;
};

// A data image with one CODE entry per script (its own block, locals 4),
// the script chunk naming them, and the script table prepared from it; the
// table and the code chunk go with the image.
class Program {
 public:
  ~Program() {
    script_test::FreeScriptsQuietly();
    CodeChunk_Clear();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  explicit Program(const std::vector<ScriptEntry>& scripts) {
    script_test::ImageBuilder b;
    std::vector<uint32_t> names, blocks, entries;
    for (const ScriptEntry& s : scripts) names.push_back(b.Text(s.name));
    for (const ScriptEntry& s : scripts) {
      blocks.push_back(b.Offset());
      const std::vector<uint8_t>& bytes = s.code.Bytes();
      for (size_t i = 0; i < bytes.size(); i += 4) {
        b.U32(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
              uint32_t(bytes[i + 3]) << 24);
      }
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
      entries.push_back(b.CodeEntry(names[i], uint32_t(scripts[i].code.Bytes().size()), 4,
                                    scripts[i].args, blocks[i], 0));
    }
    const uint32_t code = b.List(entries);
    const uint32_t code_size = b.Offset() - code;
    std::vector<uint32_t> records;
    for (size_t i = 0; i < scripts.size(); ++i) {
      records.push_back(b.U32(names[i]));
      b.U32((scripts[i].without_bytecode ? 999 : uint32_t(i)) |
            (scripts[i].constructor ? CODE_FLAG_CONSTRUCTOR : 0));
    }
    const uint32_t chunk = b.List(records);
    const uint32_t chunk_size = b.Offset() - chunk;
    image_ = std::make_unique<script_test::ExactImage>(b);
    EXPECT_TRUE(CodeChunk_Set(image_->Image(), code, code_size));
    EXPECT_TRUE(Script_Load(image_->Image(), chunk, chunk_size));
    EXPECT_TRUE(Script_Prepare());
  }

  // Runs script 0 with self and no arguments; gives its result.
  RValue Run(CInstance* self = nullptr) {
    RValue result = Undefined();
    VM_ExecuteCode(Script_Get(0)->GetCode(), self, self, &result, nullptr, 0, nullptr, nullptr);
    return result;
  }

 private:
  std::unique_ptr<script_test::ExactImage> image_;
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
  StderrConsole console;
  OutputConsole = &console;
  DebugOutputConsole = &console;
  operation();
}

}  // namespace vm_calls_test
