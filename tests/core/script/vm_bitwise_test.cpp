// The bitwise, shift and unary instructions "and", "or", "xor", "shl",
// "shr", "neg" and "not", run directly on a stack buffer: typed pairs and
// items, shift counts, and the object-runtime way.
#include <cmath>
#include <limits>

#include "runner/core/structs/js_function.h"
#include "tests/core/script/vm_arith_test_support.h"
#include "tests/core/structs/language_test_support.h"

namespace {

using namespace vm_arith_test;

// Written out in full so that rows whose 64-bit results come back as doubles can name them
// exactly. For example, -8 >> 1 sign-filled is -4, and its bits read as unsigned are 2^64 - 4,
// which rounds to kTwo64 as a double; with the top bit cleared they are 2^63 - 4, which rounds to
// kTwo63.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// One binary row: the opcode, mode and flag go into the instruction word, the word's two types are
// taken from the items themselves, and result is the item that must be left at the stack pointer.
struct Case {
  uint32_t opcode;
  uint32_t mode;
  bool top_cleared;  // bit 15 of "shr"
  Item left;
  Item right;
  Expected result;
};

// Each row gets a fresh Stack, so no item or context state carries from one row to the next.
// Because the word is built from the items' own types, a row cannot name a type its operand does
// not have.
void RunCases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    // Names the failing row by its index in the table.
    SCOPED_TRACE(testing::Message() << "row " << i);
    Stack stack;
    uint32_t word = Word(c.opcode, c.right.type, c.left.type, c.mode, c.top_cleared);
    uint8_t* at = stack.Run(Handler(c.opcode), word, c.left, c.right);
    // ExpectItem checks the width between the returned pointer and the top, then the value, and
    // releases any string the result holds.
    ExpectItem(at, stack.Top(), c.result);
    // A passing row must not have stopped the code, as a fatal error under suppression would.
    EXPECT_FALSE(stack.Ended());
  }
}

// One operand: the left of a case is None().
struct UnaryCase {
  uint32_t opcode;
  uint32_t mode;
  // The only operand: its type goes into the word as the right (top) type, and the left type is 0.
  Item item;
  Expected result;
};

// Works like RunCases but pushes a single item through RunUnary.
void RunUnaryCases(const UnaryCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const UnaryCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    Stack stack;
    uint8_t* at = stack.RunUnary(Handler(c.opcode), Word(c.opcode, c.item.type, 0, c.mode), c.item);
    ExpectItem(at, stack.Top(), c.result);
    EXPECT_FALSE(stack.Ended());
  }
}

// --- The typed way ------------------------------------------------------------

TEST(VMBitwiseTyped, AndOrXorPairs) {
  // A double on either side gives a double, and doubles truncate first: 6.7 & 3.2 is 6 & 3 = 2.
  // Doubles go through 64 bits, since -1 & 2^40 keeps 2^40. Two bools give a bool taken as truth
  // values: 2 & 1 is true, 0 | 2 is true. An int64 on either side gives an int64, a variable left
  // keeps its variable form, and the string "6" is read as the number 6.
  const Case cases[] = {
      {kAnd, 0, false, D(6.7), D(3.2), ED(2)},
      {kAnd, 0, false, B(1), B(0), EB(0)},
      {kAnd, 0, false, B(2), B(1), EB(1)},
      {kAnd, 0, false, B(3), D(6), ED(2)},
      {kAnd, 0, false, D(-1), B(5), ED(5)},
      {kAnd, 0, false, I(-1), D(1099511627776.0), ED(1099511627776.0)},
      {kAnd, 0, false, I(12), I(10), EI(8)},
      {kAnd, 0, false, I(-1), L(1LL << 40), EL(1LL << 40)},
      {kAnd, 0, false, V(Int32(6)), I(3), VI(2)},
      {kAnd, 0, false, S("6"), I(3), ED(2)},
      {kOr, 0, false, B(1), D(4), ED(5)},
      {kOr, 0, false, B(2), D(4), ED(4)},
      {kOr, 0, false, D(8), B(1), ED(9)},
      {kOr, 0, false, B(0), B(2), EB(1)},
      {kOr, 0, false, L(1), I(2), EL(3)},
      {kOr, 0, false, D(kTwo63), D(1), ED(-kTwo63)},
      {kXor, 0, false, B(1), B(1), EB(0)},
      {kXor, 0, false, B(0), B(7), EB(1)},
      {kXor, 0, false, I(6), I(3), EI(5)},
      {kXor, 0, false, D(-1), L(1), ED(-2)},
  };
  RunCases(cases, std::size(cases));
}

// Counts wrap at the width: 1 << 33 on ints is 1 << 1 = 2, and a count of -1 becomes 31, giving
// INT32_MIN. Doubles shift as 64-bit values, so 1 << 33 gives 2^33. With the flag, -8 >> 1 is
// 0xFFFFFFFC with only its top bit cleared, giving 2147483644 rather than a logical shift. An
// int64 count of 66 on a variable double wraps to 2, so 16 >> 2 = 4.
TEST(VMBitwiseTyped, Shifts) {
  const Case cases[] = {
      // Counts modulo the width of the shift.
      {kShl, 0, false, I(1), I(33), EI(2)},
      {kShl, 0, false, I(1), I(-1), EI(INT32_MIN)},
      {kShl, 0, false, D(1), D(33), ED(8589934592.0)},
      {kShl, 0, false, I(1), D(31), ED(-2147483648.0)},
      {kShl, 0, false, L(1), I(65), EL(2)},
      {kShl, 0, false, I(-1), L(40), EL(-(1LL << 40))},
      {kShl, 0, false, D(3), L(1), ED(6)},
      {kShl, 0, false, L(1), D(63), ED(-kTwo63)},
      // Sign-filling; the flag clears only the top bit, and double results
      // read the bits as unsigned.
      {kShr, 0, false, I(-8), I(1), EI(-4)},
      {kShr, 0, true, I(-8), I(1), EI(2147483644)},
      {kShr, 0, true, I(-8), I(2), EI(2147483646)},
      {kShr, 0, false, I(8), I(35), EI(1)},
      {kShr, 0, false, D(-8), D(1), ED(kTwo64)},
      {kShr, 0, true, D(-8), D(1), ED(kTwo63)},
      {kShr, 0, false, I(-8), D(1), ED(4294967292.0)},
      {kShr, 0, false, L(-8), I(1), EL(-4)},
      {kShr, 0, true, L(-8), L(1), EL(INT64_MAX - 3)},
      {kShr, 0, false, D(16), I(2), ED(4)},
      {kShr, 0, false, V(Real(16)), L(66), VD(4)},
  };
  RunCases(cases, std::size(cases));
}

// Negating INT32_MIN or INT64_MIN wraps to itself, and neg of 0.0 must give -0.0, which
// ExpectSameDouble checks by sign. "not" on a number truncates, then complements (5.7 gives ~5 =
// -6), while on a bool it is logical (2 gives 0). Strings and variable strings become variable
// numbers, and a variable bool keeps KIND_BOOL.
TEST(VMBitwiseTyped, NegAndNot) {
  const UnaryCase cases[] = {
      {kNeg, 0, D(2.5), ED(-2.5)},
      {kNeg, 0, D(0), ED(-0.0)},
      {kNeg, 0, F(1.5f), EF(-1.5f)},
      {kNeg, 0, I(INT32_MIN), EI(INT32_MIN)},
      {kNeg, 0, B(1), EB(-1)},
      {kNeg, 0, L(INT64_MIN), EL(INT64_MIN)},
      {kNeg, 3, L(5), EL(-5)},
      {kNeg, 0, S("3"), VD(-3)},
      {kNeg, 0, V(Bool(true)), VD(-1.0, KIND_BOOL)},
      {kNeg, 0, V(Int32(7)), VI(-7)},
      {kNeg, 0, VS(" 2.5"), VD(-2.5)},
      {kNot, 0, D(5.7), ED(-6)},
      {kNot, 0, F(5.7f), EF(-6)},
      {kNot, 0, I(0), EI(-1)},
      {kNot, 0, B(0), EB(1)},
      {kNot, 0, B(2), EB(0)},
      {kNot, 0, L(0), EL(-1)},
      {kNot, 0, S("5.7"), VD(-6)},
      {kNot, 0, V(Real(5.7)), VD(-6)},
      {kNot, 0, V(Bool(true)), VD(-2, KIND_BOOL)},
      {kNot, 0, V(Int64(0)), VL(-1)},
      {kNot, 0, VS("1"), VD(-2)},
  };
  RunUnaryCases(cases, std::size(cases));

  // Types no instruction takes are left alone.
  Stack stack;
  // With a type no instruction takes, the handler returns the same stack pointer: nothing is
  // popped or pushed.
  EXPECT_EQ(DoNeg(Word(kNeg, VM_TYPE_NONE, 0), stack.sp, nullptr, &stack.context), stack.sp);
}

// Each row runs in a child process through ExpectFatal, which expects exit code 255 and the text
// on stderr. Type pairs no handler takes give "Execution Error". The same undefined value gives
// different text on the right and on the left of DoShl.
TEST(VMBitwiseTypedDeathTest, FatalErrors) {
  const RValue array = ArrayValue(nullptr);
  const FatalCase cases[] = {
      {DoXor, Word(kXor, VM_TYPE_DOUBLE, VM_TYPE_BOOL), B(1), D(1), "DoXor :: Execution Error"},
      {DoAnd, Word(kAnd, VM_TYPE_FLOAT, VM_TYPE_INT), I(1), F(1), "DoAnd :: Execution Error"},
      {DoOr, Word(kOr, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), V(array),
       "DoOr :1: illegal array use"},
      {DoShl, Word(kShl, VM_TYPE_BOOL, VM_TYPE_BOOL), B(1), B(1), "DoShl :: Execution Error"},
      {DoShl, Word(kShl, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), V(Undefined()),
       "DoShl :: undefined value"},
      {DoShl, Word(kShl, VM_TYPE_INT, VM_TYPE_VARIABLE), V(Undefined()), I(1),
       "DoShl :2: undefined value"},
      {DoShr, Word(kShr, VM_TYPE_INT, VM_TYPE_VARIABLE), V(Null()), I(1),
       "DoShr :2: Malformed variable"},
      {DoNeg, Word(kNeg, VM_TYPE_VARIABLE, 0), None(), V(Undefined()), "DoNeg :1: undefined value"},
      {DoNeg, Word(kNeg, VM_TYPE_VARIABLE, 0), None(), V(array), "DoNeg :1: illegal array use"},
      {DoNot, Word(kNot, VM_TYPE_VARIABLE, 0), None(), V(Undefined()),
       "DoNot :: Malformed variable"},
      {DoNot, Word(kNot, VM_TYPE_VARIABLE, 0), None(), V(array), "DoNot :: illegal array use"},
  };
  // Each case runs in its own death-test child, so one fatal exit does not end the others.
  for (const FatalCase& c : cases) ExpectFatal(c);
}

// A unary string without a number: the runtime error; suppressed, the fatal
// error ends the code and the item stays as it was.
TEST(VMBitwiseTyped, UnaryStringWithoutNumber) {
  // Without suppression, negating a string with no number raises the conversion message.
  EXPECT_EQ(RaisedMessage([] {
              Stack stack;
              stack.RunUnary(DoNeg, Word(kNeg, VM_TYPE_STRING, 0), S("x"));
            }),
            "unable to convert string \"x\" to float");
  // While errors are suppressed, the fatal error ends the code instead of the process.
  ErrorSuppressScope suppress;
  Stack stack;
  uint8_t* at = stack.RunUnary(DoNot, Word(kNot, VM_TYPE_VARIABLE, 0), VS("x"));
  // 16 bytes is the width of a variable item, so the operand was not popped.
  EXPECT_EQ(at, stack.Top() - 16);
  EXPECT_TRUE(stack.Ended());
  // Also frees the variable string left on the stack.
  ExpectItem(at, stack.Top(), VStr("x"));
}

// --- The object-runtime way ---------------------------------------------------

void ValueOf5(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Serves as both valueOf and toString of a struct, so converting that struct always gives 5.
  RValue_SetReal(&result, 5);
}

using VMBitwiseObject = ObjectRuntimeTest;

// Under the object runtime every result here is a variable number, whatever the operand types. The
// flag makes ">>" a logical shift of 32 bits: -1 >> 28 gives 15, while without it the result is
// -1. A count of -30 wraps to 2, so -16 >> 2 = -4. The mode-15 row reads 4294967295 as the 32-bit
// -1, so the result is -1.
TEST_F(VMBitwiseObject, Results) {
  const Case cases[] = {
      {kAnd, 1, false, D(5.5), I(3), VD(1)},
      {kAnd, 15, false, D(4294967295.0), D(-1), VD(-1)},
      {kOr, 1, false, S("12"), I(1), VD(13)},
      {kXor, 1, false, B(1), D(3), VD(2)},
      {kShl, 1, false, I(1), I(33), VD(2)},
      {kShl, 1, false, I(1), I(31), VD(-2147483648.0)},
      {kShr, 1, true, D(-1), I(28), VD(15)},
      {kShr, 1, false, D(-1), I(28), VD(-1)},
      {kShr, 1, false, D(-16), D(-30), VD(-4)},
      {kShr, 1, true, V(StructWith(ValueOf5)), I(1), VD(2)},
  };
  RunCases(cases, std::size(cases));

  // "not" in mode 1 is logical and gives a bool: "" gives true, while 2 and the struct give false.
  // In mode 2 it is bitwise (5.7 gives -6). "neg" in mode 2 gives the number unnegated: the struct
  // gives 5 and true gives 1. Undefined negates to NaN.
  const UnaryCase unary[] = {
      {kNeg, 1, S("4"), VD(-4)},
      {kNeg, 1, V(Undefined()), VD(std::numeric_limits<double>::quiet_NaN())},
      {kNeg, 2, V(StructWith(ValueOf5)), VD(5)},
      {kNeg, 2, B(1), VD(1)},
      {kNot, 1, S(""), EB(1)},
      {kNot, 1, D(2), EB(0)},
      {kNot, 1, V(StructWith(ValueOf5)), EB(0)},
      {kNot, 2, D(5.7), VD(-6)},
  };
  RunUnaryCases(unary, std::size(unary));
}

// error is the name of the thrown error, and message is its exact text.
struct ThrowCase {
  uint32_t opcode;
  uint32_t mode;
  bool top_cleared;
  Item left;
  Item right;
  const char* error;
  const char* message;
};

// An operand of a type the value reader does not know gives a ReferenceError naming the side of
// the operator. A struct with no primitive value gives a TypeError. Both texts are matched exactly
// as the runtime produces them.
TEST_F(VMBitwiseObject, ErrorsPushNothing) {
  // Its valueOf and toString return the object itself, so no conversion ever reaches a primitive.
  const RValue bad = StructWith(ReturnsSelf);
  const ThrowCase cases[] = {
      {kAnd, 1, false, None(), D(1), "ReferenceError", "could not find variable before '&'"},
      {kOr, 1, false, D(1), None(), "ReferenceError", "could not find variable after '|'"},
      {kXor, 1, false, None(), D(1), "ReferenceError", "could not find variable before '^'"},
      {kShl, 1, false, D(1), None(), "ReferenceError", "could not find variable after '<<'"},
      {kShr, 1, true, None(), D(1), "ReferenceError", "could not find variable before '>>'"},
      {kAnd, 1, false, V(bad), D(1), "TypeError", "DoAdd - could not convert lhs expr to a number"},
      {kOr, 1, false, D(1), V(bad), "TypeError", "DoOr - could not convert rhs expr to a number"},
      {kXor, 1, false, V(bad), D(1), "TypeError", "DoXor - could not convert lhs expr to a number"},
      {kShl, 1, false, D(1), V(bad), "TypeError", "DoOr - could not convert rhs expr to a number"},
      {kShr, 1, true, V(bad), D(1), "TypeError",
       "DoOr - could not convert lhs expr to a number #1"},
      {kShr, 1, false, D(1), V(bad), "TypeError",
       "DoOr - could not convert rhs expr to a number #2"},
      {kNeg, 1, false, None(), None(), "ReferenceError", "could not find lhs variable in unary-"},
      {kNeg, 2, false, None(), None(), "ReferenceError",
       "could not find lhs variable in unary - #2"},
      {kNeg, 1, false, None(), V(bad), "TypeError", "Unary - could not convert expr to a number"},
      {kNot, 1, false, None(), None(), "ReferenceError",
       "could not find lhs variable in logical not"},
      {kNot, 2, false, None(), None(), "ReferenceError",
       "could not find lhs variable in binary not"},
      {kNot, 2, false, None(), V(bad), "TypeError", "Unary ~ could not convert expr to a number"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.message);
    // ThrownBy runs the lambda and captures the name and message of what it throws; each row gets
    // a fresh Stack.
    language_test::Thrown thrown = ThrownBy([&] {
      Stack stack;
      uint32_t word = Word(c.opcode, c.right.type, c.left.type, c.mode, c.top_cleared);
      stack.Run(Handler(c.opcode), word, c.left, c.right);
    });
    EXPECT_EQ(thrown.name, c.error);
    EXPECT_EQ(thrown.message, c.message);
  }
}

}  // namespace
