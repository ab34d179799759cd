// The one operator case table run through both sets of rules: the value
// operators that compiled code calls, and the interpreter's instructions
// on two variable items (the comparisons on a variable and an int item).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/vm_instructions.h"
#include "tests/core/script/vm_stack_test_support.h"
#include "tests/support/collected_test.h"
#include "tests/support/operator_cases.h"

namespace {

using namespace operator_cases;
using test_support::RaisedMessage;
using test_support::TextOf;
using vm_stack_test::TestStack;

// Shows a value with its kind for failure messages. Bools are printed from their real field
// because that is where they store their value.
std::string Describe(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case KIND_NUMBER: return "number " + std::to_string(v.real);
    case KIND_BOOL: return "bool " + std::to_string(v.real);
    case KIND_INT32: return "int32 " + std::to_string(v.i32);
    case KIND_INT64: return "int64 " + std::to_string(v.i64);
    case KIND_STRING: return "string \"" + TextOf(v) + "\"";
    default: return "kind " + std::to_string(RValue_Kind(&v));
  }
}

// Same kind and value; NaNs are equal.
bool SameValue(const RValue& a, const RValue& b) {
  // Kinds must match first, so an int32 1 and a number 1 count as different.
  if (RValue_Kind(&a) != RValue_Kind(&b)) return false;
  switch (RValue_Kind(&a)) {
    case KIND_NUMBER:
    // NaN never compares equal with ==, so two NaNs are accepted as the same to let table rows
    // that expect NaN pass.
    case KIND_BOOL: return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
    case KIND_INT32: return a.i32 == b.i32;
    case KIND_STRING: return TextOf(a) == TextOf(b);
    // Any other kind is compared through its 64-bit field.
    default: return a.i64 == b.i64;
  }
}

const char* OpName(Op op) {
  // Indexed by Op's order (add, sub, mul, div, mod, equal-int, greater-int); kInstructions must
  // follow the same order.
  static const char* const kNames[] = {"+", "-", "*", "/", "%", "== int", "> int"};
  return kNames[int(op)];
}

// What compiled code gives; errors are runtime errors.
Outcome Compiled(const OperatorCase& c, RValue* result) {
  ValueGuard left;
  ValueGuard right;
  left.value = MakeScalar(c.left);
  right.value = MakeScalar(c.right);
  // The comparisons take their right operand as a plain int from the case's int field, not as a
  // value.
  const int32_t n = int32_t(c.right.i);
  std::string message = RaisedMessage([&] {
    switch (c.op) {
      case Op::kAdd: RValue_Add_VV(result, &left.value, &right.value); break;
      case Op::kSub: RValue_Sub_VV(result, &left.value, &right.value); break;
      case Op::kMul: RValue_Mul_VV(result, &left.value, &right.value); break;
      // Division and modulo are called through their assigning forms, so the left copy is changed
      // and then copied into the result.
      case Op::kDiv:
        RValue_DivAssign(&left.value, &right.value);
        RValue_CopyConstruct(result, &left.value);
        break;
      case Op::kMod:
        RValue_ModAssign(&left.value, &right.value);
        RValue_CopyConstruct(result, &left.value);
        break;
      case Op::kEqualInt: RValue_SetBool(result, RValue_EqualsInt(&left.value, n)); break;
      case Op::kGreaterInt: RValue_SetBool(result, RValue_GreaterInt(&left.value, n)); break;
    }
  });
  // The result travels through *result, so the outcome's value is left unset; any raised message
  // counts as an error.
  return {U(), !message.empty()};
}

// What the instruction gives on the stack; errors end the code (they are
// suppressed here).
Outcome Interpreted(const OperatorCase& c, RValue* result) {
  struct Instruction {
    VMHandler handler;
    uint32_t opcode;
    uint32_t mode;
  };
  // The two DoSet rows differ only in mode, which selects the comparison for kEqualInt and
  // kGreaterInt.
  static const Instruction kInstructions[] = {
      {DoAdd, 0x0C, 0}, {DoSub, 0x0D, 0}, {DoMul, 0x08, 0}, {DoDiv, 0x09, 0},
      {DoMod, 0x0B, 0}, {DoSet, 0x15, 3}, {DoSet, 0x15, 6},
  };
  const Instruction& instruction = kInstructions[int(c.op)];
  const bool compare = c.op == Op::kEqualInt || c.op == Op::kGreaterInt;
  const uint32_t right_type = compare ? VM_TYPE_INT : VM_TYPE_VARIABLE;
  ErrorSuppressScope suppress;
  TestStack stack;
  stack.PushValue(MakeScalar(c.left));
  if (compare) {
    stack.PushInt(int32_t(c.right.i));
  } else {
    stack.PushValue(MakeScalar(c.right));
  }
  // The opcode goes in the top byte, the left type in bits 20 to 23, the right type in bits 16 to
  // 19 and the mode from bit 8. For example, DoAdd becomes 0x0C in the top byte with variable
  // types on both sides.
  const uint32_t word = instruction.opcode << 24 | VM_TYPE_VARIABLE << 20 | right_type << 16 |
                        instruction.mode << 8;
  stack.Run(instruction.handler, word);
  if (suppress.Pending()) {
    // The code ended: what the instruction left goes with the stack.
    VMStack_Release(&stack.context, stack.sp, stack.Top());
    return Fails();
  }
  if (compare) {
    // A comparison leaves one 4-byte int item in place of its two operands.
    EXPECT_EQ(stack.Used(), 4);
    RValue_SetBool(result, stack.At<int32_t>() != 0);
  } else {
    EXPECT_EQ(stack.Used(), 16) << "a variable item in place of both";
    *result = VMItem_TakeValue(&stack.context, stack.sp);
  }
  return {U(), false};
}

void ExpectOutcome(const char* side, const Outcome& expected, const Outcome& got,
                   const RValue& result) {
  SCOPED_TRACE(side);
  EXPECT_EQ(got.error, expected.error);
  // Values are compared only when neither side raised an error; a mismatch in error status has
  // already been reported above.
  if (expected.error || got.error) return;
  ValueGuard want;
  want.value = MakeScalar(expected.value);
  EXPECT_TRUE(SameValue(result, want.value))
      << "gave " << Describe(result) << ", expected " << Describe(want.value);
}

using OperatorTableTest = test_support::CollectedTest;

TEST_F(OperatorTableTest, CompiledOperatorsAndInstructionsFollowTheTable) {
  // Every case runs through both the compiled operators and the interpreter, and the trace names
  // the case on any failure.
  for (const OperatorCase& c : OperatorTable()) {
    ValueGuard left;
    ValueGuard right;
    left.value = MakeScalar(c.left);
    right.value = MakeScalar(c.right);
    SCOPED_TRACE(testing::Message() << Describe(left.value) << " " << OpName(c.op) << " "
                                    << Describe(right.value));
    ValueGuard compiled;
    ExpectOutcome("compiled code", c.compiled, Compiled(c, &compiled.value), compiled.value);
    ValueGuard interpreted;
    ExpectOutcome("interpreter", c.interpreted, Interpreted(c, &interpreted.value),
                  interpreted.value);
  }
}

}  // namespace
