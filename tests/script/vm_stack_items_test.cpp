// Stack items of the interpreter: float, int and bool items take whole
// 8-byte slots, so whatever lies above them (values, argument arrays, frame
// records) stays aligned. Under the sanitizers a misaligned value access
// stops the test.
#include <gtest/gtest.h>

#include <cstdint>

#include "runner/foundation/code_variable.h"
#include "runner/script/debugger_state.h"
#include "runner/script/vm_arguments.h"
#include "runner/script/vm_core.h"
#include "tests/script/code_test_support.h"
#include "tests/script/vm_calls_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace code_test;
using namespace vm_calls_test;

constexpr uint32_t kPush = 0xC0, kPushLocal = 0xC1, kPop = 0x45, kAdd = 0x0C;
constexpr uint32_t kScopeLocal = 0xFFF9;               // -7
constexpr uint32_t kScopeArgumentDepth = 0xFFF3;       // -13
constexpr uint32_t kLocal0 = 0xA0000000u | 100000u;    // scope immediate, no index
constexpr uint32_t kArgument0 = 0xA0000000u;           // argument 0 at depth 0
constexpr int32_t kCallee = FUNCTION_INDEX_SCRIPT_BASE + 1;

struct Seen {
  int calls = 0;
  int misaligned = 0;
};
Seen g_seen;

bool Misaligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % alignof(RValue) != 0; }

// The sum of its arguments, read as the values they are; counts argument
// arrays, current arguments and frames that are not where values may lie.
void AlignedSum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ++g_seen.calls;
  const VMContext* context = g_CurrentVMContext;
  if (Misaligned(args) || Misaligned(g_CurrentArgs) || Misaligned(context->frame)) {
    ++g_seen.misaligned;
  }
  double sum = 0;
  for (int32_t i = 0; i < argc; ++i) sum += args[i].real;
  RValue_SetReal(&result, sum);
}

// Both dispatch loops: the table loop when a debugger is connected (general
// handlers), the prepared loop otherwise (the fast call, conv and pop).
class StackItemsTest : public CodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    g_seen = Seen();
    saved_locals_ = g_LocalVariableCount;
    g_LocalVariableCount = 4;
    g_GameHeaderFlags.compiled_mode = false;
    g_GameHeaderFlags.has_code_chunk = true;
    g_GameHeaderFlags.bytecode_format = 15;
    g_DebuggerState = DebuggerState{};
    g_DebuggerState.connected = GetParam();
    Code_Function_Register("aligned_sum", AlignedSum, -1, false);
    aligned_sum_ = g_BuiltinFunctionCount - 1;
  }
  void TearDown() override {
    g_DebuggerState = DebuggerState{};
    g_LocalVariableCount = saved_locals_;
    CodeTest::TearDown();
  }

  int32_t aligned_sum_ = -1;

 private:
  int32_t saved_locals_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Loops, StackItemsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TableLoop" : "PreparedLoop";
                         });

void StoreLocal0(BytecodeBuilder& b) {
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal).Int32(int32_t(kLocal0));
}
void AddLocal0(BytecodeBuilder& b) {
  b.Word(kPushLocal, VM_TYPE_VARIABLE, 0, kScopeLocal).Int32(int32_t(kLocal0));
  b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
}

TEST_P(StackItemsTest, CallsAfterIntAndBoolItemsSeeAlignedValues) {
  // The callee pushes an int item of its own, then passes its argument on.
  ScriptSpec callee("callee");
  callee.code.Word(kPushImmediate, VM_TYPE_INT, 0, 7);
  callee.code.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeArgumentDepth).Int32(int32_t(kArgument0));
  EmitCall(callee.code, aligned_sum_, 1);
  RetValue(callee.code);

  // Three 4-byte items (int 3, bool true, int 2), then the calls with values
  // as arguments; the items below are read back afterwards.
  ScriptSpec main("main");
  BytecodeBuilder& b = main.code;
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 3);
  b.Word(kPush, VM_TYPE_BOOL).Int32(1);
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 2);
  PushNumber(b, 5);
  PushNumber(b, 4);
  EmitCall(b, aligned_sum_, 2);  // 9
  EmitCall(b, kCallee, 1);       // 9 again, through the callee
  StoreLocal0(b);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  AddLocal0(b);  // 2 + 9
  StoreLocal0(b);
  const int32_t on_false = b.Offset();
  b.Branch(kBranchFalse, 0);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  AddLocal0(b);  // 3 + 11
  const int32_t to_end = b.Offset();
  b.Branch(kBranch, 0);
  b.PatchBranch(on_false, (b.Offset() - on_false) / 4);
  b.Word(kPopZ, VM_TYPE_INT);
  PushNumber(b, -1);
  b.PatchBranch(to_end, (b.Offset() - to_end) / 4);

  Program program({main, callee});
  RValue result = program.Run();
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 14);
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(g_seen.misaligned, 0);
  EXPECT_EQ(g_CurrentVMContext, nullptr);
}

}  // namespace
