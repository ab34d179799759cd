// Code offsets that bytecode and its code entry supply, all checked as the
// targets of branches are: where a code starts, code cut short by its end,
// and the targets of try blocks and with blocks. None may take the
// interpreter outside the code or onto a place where no instruction starts.
#include <gtest/gtest.h>

#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_core.h"
#include "tests/core/script/vm_test_support.h"

namespace {

using namespace vm_test;

int g_reached = 0;

void Reached(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_reached; }

void ThrowNumber(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = Real(7);
  JS_ThrowValue(&thrown);
}

void CallAndDiscard(BytecodeBuilder& b, int32_t function, int32_t argc) {
  Call(b, function, argc);
  Discard(b);
}

class CodeOffsetsTest : public VMBothLoopsTest {
 protected:
  void SetUp() override {
    VMBothLoopsTest::SetUp();
    g_reached = 0;
    reached_ = AddBuiltin("reached", Reached);
  }
  // The code stops at a fatal error (errors suppressed) before "reached".
  // Gives what the code left.
  RValue ExpectRefused(CCode* code) {
    ErrorSuppressScope suppressed;
    RValue result = Run(code);
    EXPECT_TRUE(suppressed.Pending()) << "a fatal error";
    EXPECT_EQ(g_reached, 0);
    EXPECT_FALSE(g_ExceptionUnwinding);
    EXPECT_EQ(g_CurrentVMContext, nullptr);
    return result;
  }
  int32_t reached_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Loops, CodeOffsetsTest, ::testing::Values(false, true), LoopName);

TEST_P(CodeOffsetsTest, AStartWhereNoInstructionStartsIsRefused) {
  // [0] push.d with its 8-byte operand, [12] call reached, [20] popz.v.
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_DOUBLE).Double(0.0);
  CallAndDiscard(b, reached_, 0);
  for (int32_t start : {4, 8, 2, 13}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(ExpectRefused(NewCode(b, start)).real, -1) << "nothing ran";
  }
}

// Code whose bytes are no whole sequence of instructions is refused before
// any of it runs.
TEST_P(CodeOffsetsTest, CodeCutShortByItsEndIsRefusedBeforeItRuns) {
  BytecodeBuilder whole;
  CallAndDiscard(whole, reached_, 0);
  PushNumber(whole, 5);
  // The call's function number is missing.
  BytecodeBuilder no_operand = whole;
  no_operand.Word(kCall, VM_TYPE_INT, 0, 0);
  // A push.d whose 8-byte operand has 4 bytes.
  BytecodeBuilder half_operand = whole;
  half_operand.Word(kPush, VM_TYPE_DOUBLE).Int32(0);
  // Two bytes that are no whole word.
  std::vector<uint8_t> half_word = whole.Bytes();
  half_word.push_back(0x84);
  half_word.push_back(0x00);
  for (CCode* code : {NewCode(no_operand), NewCode(half_operand), NewCode(half_word)}) {
    EXPECT_EQ(ExpectRefused(code).real, -1) << "nothing ran";
  }
  // A script whose code is cut short is refused where it is called.
  SetScripts({NewCode(no_operand)});
  BytecodeBuilder caller;
  CallAndDiscard(caller, kScript0, 0);
  CallAndDiscard(caller, reached_, 0);
  ExpectRefused(NewCode(caller));
}

TEST_P(CodeOffsetsTest, TryTargetsWhereNoInstructionStartsAreRefused) {
  const int32_t hook = AddBuiltin("@@try_hook@@", F_JS_TryHook);
  const int32_t raise = AddBuiltin("throw_number", ThrowNumber);
  // The targets are patched in; the code is laid out the same for each.
  for (int32_t target : {-8, 2, 44, 1000}) {
    SCOPED_TRACE(target);
    BytecodeBuilder b;
    TryHook(b, hook, target);                    // [0]
    CallAndDiscard(b, raise, 0);                 // [28]
    b.Word(kPush, VM_TYPE_DOUBLE).Double(0.0);  // [40], operand [44, 52)
    b.Word(kPopZ, VM_TYPE_DOUBLE);
    CallAndDiscard(b, reached_, 0);
    ExpectRefused(NewCode(b));
  }
}

TEST_P(CodeOffsetsTest, AWithBlockThatSkipsIntoAnOperandIsRefused) {
  BytecodeBuilder b;
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 0xFFFC);  // [0] noone: the body is skipped
  b.Branch(kPushEnv, 2);                           // [4] to [12]: inside the operand
  b.Word(kPush, VM_TYPE_DOUBLE).Double(0.0);       // [8], operand [12, 20)
  b.Word(kPopZ, VM_TYPE_DOUBLE);                   // [20]
  b.Branch(kPopEnv, -4);                           // [24] back to the body
  CallAndDiscard(b, reached_, 0);
  ExpectRefused(NewCode(b));
}

}  // namespace
