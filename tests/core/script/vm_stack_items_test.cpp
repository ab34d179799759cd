// Stack items of the interpreter: float, int and bool items take 4 bytes, as
// stored bytecode counts them, so values lie off the 8-byte boundary; the
// argument arrays native code takes and the frame records are moved to it.
// Under the sanitizers a misaligned value access stops the test. Bytecode is
// untrusted: items missing from the running call's stack, or of another
// type than the instruction says, are fatal errors, never memory read as
// what it is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_core.h"
#include "tests/core/script/code_test_support.h"
#include "tests/core/script/vm_calls_test_support.h"
#include "tests/core/script/vm_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace code_test;
using namespace vm_calls_test;

constexpr uint32_t kPush = 0xC0, kPushLocal = 0xC1, kPop = 0x45, kAdd = 0x0C;
constexpr uint32_t kPushEnv = 0xBA, kPopEnv = 0xBB;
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
  ScriptEntry callee("callee");
  callee.code.Word(kPushImmediate, VM_TYPE_INT, 0, 7);
  callee.code.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeArgumentDepth).Int32(int32_t(kArgument0));
  EmitCall(callee.code, aligned_sum_, 1);
  RetValue(callee.code);

  // Three 4-byte items (int 3, bool true, int 2), then the calls with values
  // as arguments; the items below are read back afterwards.
  ScriptEntry main("main");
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

// --- Items that are not there, or not what the word says ----------------------

int g_reached = 0;

void Reached(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_reached; }

void ThrowNumber(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = Real(7);
  JS_ThrowValue(&thrown);
}

class StackSafetyTest : public vm_test::VMBothLoopsTest {
 protected:
  void SetUp() override {
    VMBothLoopsTest::SetUp();
    g_reached = 0;
    reached_ = AddBuiltin("reached", Reached);
  }
  // The code stops at a fatal error (errors suppressed) before "reached";
  // nothing it reads lies outside its stack or is taken for another type.
  void ExpectRefused(BytecodeBuilder b) {
    vm_test::Call(b, reached_, 0);
    ErrorSuppressScope suppressed;
    RValue result = Run(NewCode(b));
    EXPECT_TRUE(suppressed.Pending()) << "a fatal error";
    EXPECT_EQ(g_reached, 0);
    EXPECT_EQ(g_CurrentVMContext, nullptr);
    RValue_Free(&result);
  }
  int32_t reached_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Loops, StackSafetyTest, ::testing::Values(false, true),
                         vm_test::LoopName);

TEST_P(StackSafetyTest, ItemsMissingFromTheCallsStackAreRefused) {
  struct Row {
    const char* what;
    std::function<void(BytecodeBuilder&)> emit;
  };
  const Row rows[] = {
      {"eight popz.v on an empty stack",
       [](BytecodeBuilder& b) {
         for (int i = 0; i < 8; ++i) b.Word(kPopZ, VM_TYPE_VARIABLE);
       }},
      {"add.v.v on an empty stack",
       [](BytecodeBuilder& b) { b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE); }},
      {"add.v.v on one value",
       [](BytecodeBuilder& b) {
         PushNumber(b, 1);
         b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
       }},
      {"popz.i past the frame", [](BytecodeBuilder& b) { b.Word(kPopZ, VM_TYPE_INT); }},
      {"bf with nothing to test", [](BytecodeBuilder& b) { b.Branch(kBranchFalse, 1); }},
      {"a call with more arguments than values",
       [](BytecodeBuilder& b) {
         PushNumber(b, 1);
         vm_test::Call(b, FUNCTION_INDEX_SCRIPT_BASE + 1000, 3);
       }},
      {"a variable write with no value",
       [](BytecodeBuilder& b) {
         b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal).Int32(int32_t(kLocal0));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BytecodeBuilder b;
    row.emit(b);
    ExpectRefused(b);
  }
}

TEST_P(StackSafetyTest, ItemsOfAnotherTypeThanTheWordSaysAreRefused) {
  struct Row {
    const char* what;
    std::function<void(BytecodeBuilder&)> emit;
  };
  const Row rows[] = {
      {"an int64 taken for a string",
       [](BytecodeBuilder& b) {
         b.Word(kPush, VM_TYPE_INT64).Int64(0x4141414141);
         b.Word(kPopZ, VM_TYPE_STRING);
       }},
      {"two doubles taken for a value",
       [](BytecodeBuilder& b) {
         b.Word(kPush, VM_TYPE_DOUBLE).Double(1.0);
         b.Word(kPush, VM_TYPE_DOUBLE).Double(2.0);
         b.Word(kPopZ, VM_TYPE_VARIABLE);
       }},
      {"a string taken for an int64",
       [](BytecodeBuilder& b) {
         b.Word(kPushImmediate, VM_TYPE_INT, 0, 5);
         b.Word(kConv, VM_TYPE_INT, VM_TYPE_STRING);
         b.Word(kPopZ, VM_TYPE_INT64);
       }},
      {"a value read from its middle",
       [](BytecodeBuilder& b) {
         PushNumber(b, 1);
         b.Word(kPopZ, VM_TYPE_INT);
         b.Word(kPopZ, VM_TYPE_VARIABLE);
       }},
      {"a value taken for the arguments of a with block",
       [](BytecodeBuilder& b) {
         PushNumber(b, 1);
         b.Branch(kPushEnv, 1);
       }},
      {"popenv over words that pushenv did not push",
       [](BytecodeBuilder& b) {
         for (int64_t w : {int64_t(0x1000), int64_t(0x2000), int64_t(0x3000), int64_t(0x4000),
                           int64_t(-1)}) {
           b.Word(kPush, VM_TYPE_INT64).Int64(w);
         }
         b.Branch(kPopEnv, 1);
       }},
      {"a with frame taken apart by a rearranging pop",
       [](BytecodeBuilder& b) {
         b.Word(kPushImmediate, VM_TYPE_INT, 0, 0xFFFF);  // self
         b.Branch(kPushEnv, 3);
         b.Word(kPushImmediate, VM_TYPE_INT, 0, 1);
         b.Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 2);  // the int below a word of the frame
         b.Branch(kPopEnv, -2);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BytecodeBuilder b;
    row.emit(b);
    ExpectRefused(b);
  }
}

// An element reference (a pointer value made by an element read) points
// into an array's items: used as the object a variable lies in, or as the
// self of a call, it is refused with an error, not read as an object (the
// sanitizers stop a read of an object that is not one).
TEST_P(StackSafetyTest, PointerValuesAreNoObjects) {
  g_LocalVariableCount = 4;
  const uint32_t kElementOfLocal0 = 0x30000000u | 100000u;  // element form, index popped
  const uint32_t kLocal0WithIndex = 0x20000000u | 100000u;
  auto reference = [&](BytecodeBuilder& b) {
    PushNumber(b, 1);  // local0[0] = 1
    b.Word(kPushImmediate, VM_TYPE_INT, 0, 0);
    b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal).Int32(int32_t(kLocal0WithIndex));
    b.Word(kPushImmediate, VM_TYPE_INT, 0, 0);
    b.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeLocal).Int32(int32_t(kElementOfLocal0));
  };
  constexpr uint32_t kStackValueScope = 0xFFF7;  // -9
  const int32_t member = int32_t(0xA0000000u | 100001u);
  struct Row {
    const char* what;
    std::function<void(BytecodeBuilder&)> emit;
  };
  const Row rows[] = {
      {"a read through it",
       [&](BytecodeBuilder& b) {
         reference(b);
         b.Word(kPush, VM_TYPE_VARIABLE, 0, kStackValueScope).Int32(member);
       }},
      {"a write through it",
       [&](BytecodeBuilder& b) {
         PushNumber(b, 2);
         reference(b);
         b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kStackValueScope).Int32(member);
       }},
      {"the self of a call",
       [&](BytecodeBuilder& b) {
         reference(b);
         PushNumber(b, reached_);
         b.Word(kCallValue, VM_TYPE_VARIABLE, 0, 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BytecodeBuilder b;
    row.emit(b);
    g_reached = 0;
    ErrorSuppressScope suppressed;
    KKObjectBase* locals = VM_CreateLocals(4);
    RValue result = Run(NewCode(b), 0, nullptr, locals);
    EXPECT_TRUE(suppressed.Pending());
    EXPECT_EQ(g_reached, 0);
    RValue_Free(&result);
    VM_RecycleLocals(locals, false);
  }
}

// What a call or a run leaves on its stack goes with it: the references it
// holds are released.
TEST_P(StackSafetyTest, ItemsLeftOnTheStackAreReleased) {
  KKObjectBase* locals = VM_CreateLocals(4);
  RValue_InitString(&locals->slots[0], "kept");
  RefCountedString* kept = locals->slots[0].str;
  BytecodeBuilder leaves;
  for (int i = 0; i < 3; ++i) {
    leaves.Word(kPushLocal, VM_TYPE_VARIABLE, 0, kScopeLocal).Int32(int32_t(kLocal0));
    leaves.Word(kConv, VM_TYPE_VARIABLE, VM_TYPE_STRING);
  }
  leaves.Word(kPushImmediate, VM_TYPE_INT, 0, 1);
  RValue result = Run(NewCode(leaves), 0, nullptr, locals);
  EXPECT_EQ(result.real, -1) << "an int on top is no result";
  EXPECT_EQ(kept->ref_count, 1);
  VM_RecycleLocals(locals, false);
}

// A try block opened after an int item: the hook's arguments were moved to
// alignment, and the catch resumes where its result would have gone, the
// int below intact.
TEST_P(StackSafetyTest, ACatchAfterAnIntItemResumesAboveIt) {
  const int32_t hook = AddBuiltin("@@try_hook@@", F_JS_TryHook);
  const int32_t raise = AddBuiltin("throw_number", ThrowNumber);
  BytecodeBuilder b;
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 40);  // [0]
  const int32_t hook_at = b.Offset();
  vm_test::TryHook(b, hook, 0);                // [4], catch target patched below
  vm_test::Call(b, raise, 0);
  vm_test::Discard(b);
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 99);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  b.Word(kRet, VM_TYPE_VARIABLE);
  const int32_t catch_at = b.Offset();
  // The thrown 7 on top of the int 40: 47.
  b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_INT);
  b.Word(kRet, VM_TYPE_VARIABLE);
  std::vector<uint8_t> bytes = b.Bytes();
  // The catch target: the immediate of the push.i of the hook's first
  // argument, after the finally target's push.i and conv.
  bytes[size_t(hook_at) + 8] = uint8_t(catch_at);
  bytes[size_t(hook_at) + 9] = uint8_t(catch_at >> 8);
  RValue result = Run(NewCode(bytes));
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 47);
}

}  // namespace
