// The arithmetic instructions "add", "sub", "mul", "div", "rem" and "mod",
// run directly on a stack buffer: typed pairs, strings, division by zero,
// and the object-runtime way.
#include <cmath>
#include <limits>
#include <memory>

#include "runner/base/data_image.h"
#include "runner/core/script/code_object.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/code_test_support.h"
#include "tests/core/script/vm_arith_test_support.h"
#include "tests/core/structs/language_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace vm_arith_test;

// Expected results for the division and mod rows that give infinity or NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One instruction run on its own: opcode, mode, the left and right operand items, and the item
// expected on top afterwards.
struct Case {
  uint32_t opcode;
  uint32_t mode;
  Item left;
  Item right;
  Expected result;
};

// Each row gets a fresh stack. Word takes the right operand's type before the left's. Run pushes
// both items, calls the opcode's handler and returns where the result was left. That must be the
// stack top, and the stack must not be marked as ended.
void RunCases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    Stack stack;
    uint8_t* at = stack.Run(Handler(c.opcode), Word(c.opcode, c.right.type, c.left.type, c.mode),
                            c.left, c.right);
    ExpectItem(at, stack.Top(), c.result);
    EXPECT_FALSE(stack.Ended());
  }
}

// A pointer value holding null, used to reach the "illegal pointer use" error for a variable
// operand.
RValue Ptr() {
  RValue v;
  RValue_SetPtr(&v, nullptr);
  return v;
}

// --- The typed way ------------------------------------------------------------

TEST(VMArithTyped, AddPairs) {
  // int + int wraps, so INT32_MAX + 1 gives INT32_MIN. Mixing int and int64 gives int64, and any
  // double gives a double. With a double left, "2.5" is cut to 2, so 1.5 + "2.5" is 3.5. "
  // 4294967297" is 2^32 + 1, whose low 32 bits are 1, so 1 + it is 2. A variable operand makes the
  // result a variable. The last row shows mode 3 still gives the typed result here.
  const Case cases[] = {
      {kAdd, 0, I(INT32_MAX), I(1), EI(INT32_MIN)},
      {kAdd, 0, I(1), L(5), EL(6)},
      {kAdd, 0, L(5), I(-1), EL(4)},
      {kAdd, 0, L(INT64_MAX), L(1), EL(INT64_MIN)},
      {kAdd, 0, D(1.5), I(2), ED(3.5)},
      {kAdd, 0, I(2), D(0.25), ED(2.25)},
      {kAdd, 0, L(3), D(0.5), ED(3.5)},
      {kAdd, 0, D(0.5), L(3), ED(3.5)},
      // number + string reads the text: a double left takes it cut to an int32,
      // an integer left as a decimal integer (its low 32 bits for an int).
      {kAdd, 0, D(1.5), S("2.5"), ED(3.5)},
      {kAdd, 0, I(1), S("2.9"), EI(3)},
      {kAdd, 0, I(1), S(" 4294967297"), EI(2)},
      {kAdd, 0, L(1), S("-7x"), EL(-6)},
      {kAdd, 0, S("ab"), S("cd"), ES("abcd")},
      {kAdd, 0, S(nullptr), S("cd"), ES("cd")},
      {kAdd, 0, VS("ab"), VS("cd"), VStr("abcd")},
      {kAdd, 0, S("ab"), VS("cd"), VStr("abcd")},
      {kAdd, 0, V(Real(2)), I(3), VD(5)},
      {kAdd, 0, V(Int32(2)), V(Int32(3)), VI(5)},
      {kAdd, 0, D(1), V(Bool(true)), VD(2)},
      {kAdd, 0, V(Int64(7)), I(1), VL(8)},
      {kAdd, 0, D(1), VS("2"), VD(3)},
      {kAdd, 3, I(2), I(3), EI(5)},
  };
  // Each row's index appears in any failure through SCOPED_TRACE.
  RunCases(cases, std::size(cases));
}

TEST(VMArithTyped, SubMulDivPairs) {
  // Integer products wrap: 65536 * 65536 is 2^32, 0 in 32 bits, and INT64_MAX * 2 is -2.
  // Repetition takes the count on the left, cut toward zero: 2.9 repeats twice, and 0 or -1 gives
  // "". Integer division truncates toward zero, so -7 / 2 is -3. INT32_MIN / -1 and INT64_MIN / -1
  // give the dividend back instead of trapping.
  const Case cases[] = {
      // Strings become doubles; a string item counts as a typed double, a
      // variable stays a variable, and a string item on the left keeps the
      // result typed.
      {kSub, 0, S("10"), I(4), ED(6)},
      {kSub, 0, S("  2.5e1xyz"), D(0.5), ED(24.5)},
      {kSub, 0, I(10), VS("4"), VD(6)},
      {kSub, 0, S("10"), V(Int32(4)), ED(6)},
      {kSub, 0, I(INT32_MIN), I(1), EI(INT32_MAX)},
      {kSub, 2, D(1), L(3), ED(-2)},
      {kMul, 0, I(3), S("ab"), ES("ababab")},
      {kMul, 0, I(0), S("ab"), ES("")},
      {kMul, 0, I(-1), S("ab"), ES("")},
      {kMul, 0, D(2.9), S("ab"), ES("abab")},
      {kMul, 0, I(3), S(nullptr), ES("")},
      {kMul, 0, I(2), VS("xy"), VStr("xyxy")},
      {kMul, 0, I(65536), I(65536), EI(0)},
      {kMul, 0, L(INT64_MAX), I(2), EL(-2)},
      {kMul, 0, D(1.5), I(2), ED(3)},
      {kDiv, 0, I(7), I(2), EI(3)},
      {kDiv, 0, I(-7), I(2), EI(-3)},
      {kDiv, 0, D(7), D(0), ED(kInf)},
      {kDiv, 0, D(0), I(0), ED(kNaN)},
      {kDiv, 0, I(INT32_MIN), I(-1), EI(INT32_MIN)},
      {kDiv, 0, L(INT64_MIN), I(-1), EL(INT64_MIN)},
      {kDiv, 0, V(Real(1)), I(4), VD(0.25)},
      {kDiv, 0, S("9"), I(2), ED(4.5)},
  };
  RunCases(cases, std::size(cases));
}

TEST(VMArithTyped, RemModPairs) {
  // "rem" divides both operands cut to integers and keeps the truncated quotient: 7.9 and 2.5
  // become 7 and 2, giving 3, and 9.9 rem 4 gives 2. The wider type sets the result type. "mod"
  // keeps the remainder with the dividend's sign: -7 mod 3 is -1, 7 mod 2.5 is 2, and INT32_MIN
  // mod -1 is 0.
  const Case cases[] = {
      {kRem, 0, D(7.9), D(2.5), ED(3)},
      {kRem, 0, I(-7), I(2), EI(-3)},
      {kRem, 0, I(7), D(2.9), ED(3)},
      {kRem, 0, D(-7.5), I(2), ED(-3)},
      {kRem, 0, D(9.9), L(4), EL(2)},
      {kRem, 0, L(9), D(4.5), ED(2)},
      {kRem, 0, I(9), L(-4), EL(-2)},
      {kRem, 0, I(INT32_MIN), I(-1), EI(INT32_MIN)},
      {kRem, 0, L(INT64_MIN), L(-1), EL(INT64_MIN)},
      // Beyond the int64 range a double truncates to the smallest int64.
      {kRem, 0, D(1e30), D(-1), ED(-9223372036854775808.0)},
      {kRem, 0, S("7"), I(2), ED(3)},
      {kRem, 1, I(7), I(2), EI(3)},
      {kMod, 0, D(5.5), D(2), ED(1.5)},
      {kMod, 0, D(-7), D(3), ED(-1)},
      {kMod, 0, I(-7), I(3), EI(-1)},
      {kMod, 0, I(INT32_MIN), I(-1), EI(0)},
      {kMod, 0, L(INT64_MIN), L(-1), EL(0)},
      {kMod, 0, I(7), D(2.5), ED(2)},
      {kMod, 0, D(7.5), I(2), ED(1.5)},
      {kMod, 0, D(7.5), L(2), ED(1.5)},
      {kMod, 0, L(-7), I(3), EL(-1)},
      {kMod, 0, I(7), L(4), EL(3)},
  };
  RunCases(cases, std::size(cases));
}

TEST(VMArithTypedDeathTest, FatalErrors) {
  // A variable item holding an array, for the "illegal array use" rows.
  const RValue array = ArrayValue(nullptr);
  // The operands are given left then right, and Word again takes the right type first, so ":1:"
  // names the right operand and ":2:" the left. A string on the left of a number, float and bool
  // types, and string times number with the text on the left all stop with an execution error. The
  // divisors 0.5 and -0.99 cut to 0, and 1e-11 already counts as zero for mod.
  const FatalCase cases[] = {
      {DoAdd, Word(kAdd, VM_TYPE_DOUBLE, VM_TYPE_STRING), S("a"), D(1), "DoAdd :: Execution Error"},
      {DoAdd, Word(kAdd, VM_TYPE_FLOAT, VM_TYPE_FLOAT), F(1), F(2), "DoAdd :: Execution Error"},
      {DoAdd, Word(kAdd, VM_TYPE_BOOL, VM_TYPE_INT), I(1), B(1), "DoAdd :: Execution Error"},
      {DoAdd, Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE), D(1), V(Undefined()),
       "DoAdd :1: undefined value"},
      {DoAdd, Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE), D(1), V(Ptr()),
       "DoAdd :1: illegal pointer use"},
      {DoAdd, Word(kAdd, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE), V(array), D(1),
       "DoAdd :2: illegal array use"},
      {DoAdd, Word(kAdd, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE), V(Null()), D(1),
       "DoAdd :2: Malformed variable"},
      {DoSub, Word(kSub, VM_TYPE_INT, VM_TYPE_BOOL), B(1), I(1), "DoSub:: Execution Error"},
      {DoSub, Word(kSub, VM_TYPE_INT, VM_TYPE_VARIABLE), V(Undefined()), I(1),
       "DoSub :2: undefined value"},
      {DoMul, Word(kMul, VM_TYPE_INT, VM_TYPE_STRING), S("ab"), I(3), "DoMul :: Execution Error"},
      {DoMul, Word(kMul, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), V(array), "illegal array use"},
      {DoMul, Word(kMul, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), V(Null()), "Variable is malformed"},
      {DoMul, Word(kMul, VM_TYPE_INT, VM_TYPE_VARIABLE), V(array), I(1), "Variable is malformed"},
      {DoDiv, Word(kDiv, VM_TYPE_INT, VM_TYPE_INT), I(7), I(0), "DoDiv :: Divide by zero"},
      {DoDiv, Word(kDiv, VM_TYPE_INT64, VM_TYPE_INT), I(7), L(0), "DoDiv :: Divide by zero"},
      {DoDiv, Word(kDiv, VM_TYPE_INT, VM_TYPE_INT64), L(7), I(0), "DoDiv :: Divide by zero"},
      {DoDiv, Word(kDiv, VM_TYPE_VARIABLE, VM_TYPE_INT), I(7), V(Null()),
       "DoDiv :1: Malformed variable"},
      {DoRem, Word(kRem, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE), D(1), D(0.5), "DoRem :: Divide by zero"},
      {DoRem, Word(kRem, VM_TYPE_DOUBLE, VM_TYPE_INT), I(1), D(-0.99), "DoRem :: Divide by zero"},
      {DoRem, Word(kRem, VM_TYPE_INT, VM_TYPE_DOUBLE), D(1), I(0), "DoRem :: Divide by zero"},
      {DoRem, Word(kRem, VM_TYPE_INT64, VM_TYPE_INT64), L(1), L(0), "DoRem :: Divide by zero"},
      {DoRem, Word(kRem, VM_TYPE_BOOL, VM_TYPE_BOOL), B(1), B(1), "DoRem :: Execution Error"},
      {DoMod, Word(kMod, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE), D(1), D(1e-11),
       "DoMod :: Divide by zero"},
      {DoMod, Word(kMod, VM_TYPE_INT, VM_TYPE_INT), I(1), I(0), "DoMod :: Divide by zero"},
      {DoMod, Word(kMod, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), V(Ptr()),
       "DoMod :1: illegal pointer use"},
  };
  // ExpectFatal checks that each case ends the process with its message.
  for (const FatalCase& c : cases) ExpectFatal(c);
}

// Under suppression the fatal error ends the running code: the operands are
// consumed (their strings released) and nothing is pushed.
TEST(VMArithTyped, SuppressedFatalErrorEndsTheCode) {
  // With errors suppressed the fatal error returns. The handler consumes both operands, pushes
  // nothing and marks the code as ended, and the error stays pending.
  ErrorSuppressScope suppress;
  Stack stack;
  uint8_t* at =
      stack.Run(DoAdd, Word(kAdd, VM_TYPE_STRING, VM_TYPE_VARIABLE), V(Undefined()), S("text"));
  EXPECT_EQ(at, stack.Top());
  EXPECT_TRUE(stack.Ended());
  EXPECT_TRUE(suppress.Pending());
}

// A text without a number: the runtime error, then (suppressed) the fatal
// error; the string is released either way.
TEST(VMArithTyped, StringWithoutNumber) {
  // Subtraction and division read text as a float, but addition with an integer left reads it as
  // an int64, so the messages differ. The text appears in the message exactly as given.
  EXPECT_EQ(RaisedMessage([] {
              Stack stack;
              stack.Run(DoSub, Word(kSub, VM_TYPE_INT, VM_TYPE_STRING), S("abc"), I(1));
            }),
            "unable to convert string \"abc\" to float");
  EXPECT_EQ(RaisedMessage([] {
              Stack stack;
              stack.Run(DoDiv, Word(kDiv, VM_TYPE_VARIABLE, VM_TYPE_INT), I(1), VS("%s%n"));
            }),
            "unable to convert string \"%s%n\" to float");
  EXPECT_EQ(RaisedMessage([] {
              Stack stack;
              stack.Run(DoAdd, Word(kAdd, VM_TYPE_STRING, VM_TYPE_INT), I(1), S("x1"));
            }),
            "unable to convert string \"x1\" to int64");
  {
    ErrorSuppressScope suppress;
    Stack stack;
    // An empty string also has no number and ends the code under suppression.
    uint8_t* at = stack.Run(DoSub, Word(kSub, VM_TYPE_INT, VM_TYPE_STRING), S(""), I(1));
    EXPECT_EQ(at, stack.Top());
    EXPECT_TRUE(stack.Ended());
  }
  // "add" goes on with 0 for the number read.
  const Case cases[] = {
      {kAdd, 0, I(5), S("abc"), EI(5)},
      {kAdd, 0, D(0.5), S(nullptr), ED(0.5)},
  };
  ErrorSuppressScope suppress;
  RunCases(cases, std::size(cases));
  EXPECT_TRUE(suppress.Pending());
}

// --- The object-runtime way ---------------------------------------------------

void ValueOfText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // A routine for StructWith; the Results rows show the struct's value then turns into "s" when
  // added.
  RValue_SetString(&result, "s");
}
void ValueOf42(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Makes the struct count as the number 42: 42 + 1 gives 43, and "3" * 42 gives 126.
  RValue_SetReal(&result, 42);
}
void StartsUnwinding(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Raises the global unwinding flag while still giving a value, so the handler sees an exception
  // in flight.
  g_ExceptionUnwinding = true;
  RValue_SetReal(&result, 1);
}

using VMArithObject = ObjectRuntimeTest;

// In mode 1, a string on either side joins the two as text: 0.5 + "1" is "0.51" and a true bool
// reads "true". Otherwise both sides add as doubles, and undefined gives NaN. Mode 2 adds "2" + 3
// as numbers, giving 5. Every result is a variable. Division by zero and INT32_MIN / -1 give
// doubles instead of errors, and mod follows floating-point rules for zero, infinity and -0.
TEST_F(VMArithObject, Results) {
  const Case cases[] = {
      {kAdd, 1, VS("a"), D(1), VStr("a1")},
      {kAdd, 1, D(0.5), S("1"), VStr("0.51")},
      {kAdd, 1, S("x"), B(1), VStr("xtrue")},
      {kAdd, 1, D(1), I(2), VD(3)},
      {kAdd, 1, B(1), L(1), VD(2)},
      {kAdd, 1, V(Undefined()), D(1), VD(kNaN)},
      {kAdd, 1, V(StructWith(ValueOfText)), D(2), VStr("s2")},
      {kAdd, 1, V(StructWith(ValueOf42)), D(1), VD(43)},
      {kAdd, 2, S("2"), I(3), VD(5)},
      {kSub, 1, S("5"), I(2), VD(3)},
      {kMul, 1, S("3"), V(StructWith(ValueOf42)), VD(126)},
      {kDiv, 1, D(1), I(0), VD(kInf)},
      {kDiv, 1, I(INT32_MIN), I(-1), VD(2147483648.0)},
      {kMod, 1, D(5), D(0), VD(kNaN)},
      {kMod, 1, D(-0.0), D(5), VD(-0.0)},
      {kMod, 1, D(5.5), D(kInf), VD(5.5)},
      {kMod, 1, D(kInf), D(2), VD(kNaN)},
      {kMod, 1, D(-7), D(3), VD(-1)},
  };
  RunCases(cases, std::size(cases));
}

// A row whose instruction must throw a script error with the given name and message.
struct ThrowCase {
  uint32_t opcode;
  uint32_t mode;
  Item left;
  Item right;
  const char* error;  // "ReferenceError" or "TypeError"
  const char* message;
};

TEST_F(VMArithObject, ErrorsPushNothing) {
  // A struct built with ReturnsSelf cannot be turned into a primitive or a number, so it drives
  // the TypeError rows.
  const RValue bad = StructWith(ReturnsSelf);
  // None() leaves an operand missing and gives a ReferenceError, and so does a variable holding
  // Unset(). Mode 2 uses its own, shorter texts, and marks the number conversion "# 2".
  const ThrowCase cases[] = {
      {kAdd, 1, None(), D(1), "ReferenceError", "could not find variable before '+' operator"},
      {kAdd, 1, S("x"), None(), "ReferenceError", "could not find variable after '+' operator"},
      {kAdd, 2, None(), D(1), "ReferenceError", "could not find variable before '+'"},
      {kSub, 1, D(1), V(Unset()), "ReferenceError", "could not find variable after '-'"},
      {kMul, 1, D(1), None(), "ReferenceError", "could not find lhs variable on multiply"},
      {kDiv, 1, None(), D(1), "ReferenceError", "could not find lhs variable on div"},
      {kMod, 1, None(), D(1), "ReferenceError", "could not find lhs variable on mod"},
      {kAdd, 1, V(bad), D(1), "TypeError",
       "Could not convert left-hand-side of add operator to a primitive"},
      {kAdd, 1, S("x"), V(bad), "TypeError",
       "Could not convert right-hand-side of add operator to a primitive"},
      {kAdd, 2, V(bad), D(1), "TypeError",
       "Could not convert left-hand-side of add operator to a number # 2"},
      {kSub, 1, V(bad), D(1), "TypeError",
       "Could not convert left-hand-side of subtraction operator to a number"},
      {kMul, 1, D(1), V(bad), "TypeError",
       "Could not convert right-hand-side of '*' operator to a number"},
      {kDiv, 1, V(bad), D(1), "TypeError",
       "Could not convert left-hand-side of '*' operator to a number"},
      {kMod, 1, D(1), V(bad), "TypeError",
       "Could not convert right-hand-side of '%' operator to a number"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.message);
    // ThrownBy runs the instruction and captures the thrown error's name and message; the stack is
    // local to the lambda.
    language_test::Thrown thrown = ThrownBy([&] {
      Stack stack;
      stack.Run(Handler(c.opcode), Word(c.opcode, c.right.type, c.left.type, c.mode), c.left,
                c.right);
    });
    EXPECT_EQ(thrown.name, c.error);
    EXPECT_EQ(thrown.message, c.message);
  }
}

// Without the object runtime a TypeError is a runtime error, which returns
// under suppression: the handler then leaves the operands' place empty.
TEST_F(VMArithObject, SuppressedTypeErrorOrUnwindingPushesNothing) {
  // Both routines run once each. object_runtime is switched off on every pass, and the global
  // unwinding flag is reset after each pass because StartsUnwinding sets it and later tests would
  // see it.
  for (BuiltinRoutine routine : {ReturnsSelf, StartsUnwinding}) {
    g_GameHeaderFlags.object_runtime = false;
    ErrorSuppressScope suppress;
    Stack stack;
    uint8_t* at = stack.Run(DoAdd, Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_STRING, 1), S("x"),
                            V(StructWith(routine)));
    EXPECT_EQ(at, stack.Top());
    g_ExceptionUnwinding = false;
  }
}

// --- Through the interpreter ---------------------------------------------------

constexpr uint32_t kPush = 0xC0;
// The value of an immediate push travels in the instruction word itself. A kPush carries its value
// in the bytes after the word.
constexpr uint32_t kPushImmediate = 0x84;
// Turns the top item into a variable, so the program's result can be read back.
constexpr uint32_t kConv = 0x07;
// Negates the top item.
constexpr uint32_t kNeg = 0x11;

class VMArithProgram : public code_test::CodeTest {
 protected:
  void TearDown() override {
    // The tests point the string table at static arrays, so it is reset to empty before the base
    // teardown.
    g_StringTable = StringTable{0, nullptr};
    CodeTest::TearDown();
  }
  // Runs the bytes as a code object; the result starts as the number -1.
  static RValue Run(const BytecodeBuilder& b) {
    // The code object is owned here and freed when Run returns. Its bytecode buffer is built over
    // the builder's bytes.
    auto code = std::make_unique<CCode>(0);
    code->bytecode = new VMBuffer(int32_t(b.Bytes().size()), 0, 0, b.Bytes().data());
    code->name = "arith_program";
    // The preset -1 lets a test see whether the program replaced the result.
    RValue result = Real(-1);
    Code_Execute(nullptr, nullptr, code.get(), &result);
    return result;
  }
};

TEST_F(VMArithProgram, TypedItemsFlowFromInstructionToInstruction) {
  static const char* const kTexts[] = {"ab", "cd"};
  // A typed string push names an entry of this table by index: 0 for "ab" and 1 for "cd".
  g_StringTable = StringTable{2, kTexts};
  // 2 * "ab" + "cd", as a variable.
  BytecodeBuilder strings;
  strings.Word(kPushImmediate, VM_TYPE_INT, 0, 2);
  strings.Word(kPush, VM_TYPE_STRING).Int32(0);
  // Word order is right type then left type: the string is on the right and the count 2 on the
  // left, giving "abab". Adding "cd" gives "ababcd".
  strings.Word(kMul, VM_TYPE_STRING, VM_TYPE_INT);
  strings.Word(kPush, VM_TYPE_STRING).Int32(1);
  strings.Word(kAdd, VM_TYPE_STRING, VM_TYPE_STRING);
  strings.Word(kConv, VM_TYPE_STRING, VM_TYPE_VARIABLE);
  RValue text = Run(strings);
  EXPECT_EQ(TextOf(text), "ababcd");
  RValue_Free(&text);

  // -((7 - 2) + 0.5), then 3 + that in the object-runtime way.
  BytecodeBuilder numbers;
  // 7 - 2 is int 5. 5 + 0.5 is double 5.5, negated to -5.5. The mode-1 add of -5.5 and 3 then
  // gives -2.5 as a variable, so no conversion step is needed at the end.
  numbers.Word(kPushImmediate, VM_TYPE_INT, 0, 7);
  numbers.Word(kPushImmediate, VM_TYPE_INT, 0, 2);
  numbers.Word(kSub, VM_TYPE_INT, VM_TYPE_INT);
  numbers.Word(kPush, VM_TYPE_DOUBLE).Double(0.5);
  numbers.Word(kAdd, VM_TYPE_DOUBLE, VM_TYPE_INT);
  numbers.Word(kNeg, VM_TYPE_DOUBLE);
  numbers.Word(kPushImmediate, VM_TYPE_INT, 0, 3);
  numbers.WordWithMode(kAdd, VM_TYPE_INT, VM_TYPE_DOUBLE, 1);
  RValue number = Run(numbers);
  EXPECT_EQ(RValue_Kind(&number), KIND_NUMBER);
  EXPECT_EQ(number.real, -2.5);
}

// Under suppression a division by zero ends the activation at once: the
// instructions after it do not run and nothing is left on the stack.
TEST_F(VMArithProgram, DivisionByZeroEndsTheCode) {
  BytecodeBuilder b;
  // The integer 1 / 0 fails, and with suppression the activation ends there. The conversion never
  // runs, so the result keeps its preset -1.
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 1);
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 0);
  b.Word(kDiv, VM_TYPE_INT, VM_TYPE_INT);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  ErrorSuppressScope suppress;
  RValue result = Run(b);
  EXPECT_TRUE(suppress.Pending());
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, -1);
}

}  // namespace
