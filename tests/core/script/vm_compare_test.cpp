// The "set" instruction: typed comparisons by item types and kind (epsilon,
// texts, undefined, arrays), and the ECMAScript kinds over full values; the
// branches "b", "bt" and "bf" with their targets and the message pump.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/base/message_pump.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/structs/js_comparisons.h"
#include "tests/core/script/code_test_support.h"
#include "tests/core/script/vm_calls_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using namespace vm_calls_test;

// Quiet NaN and infinity feed the non-finite cases: NaN is expected to be neither equal nor
// not-equal to anything, while infinity equals itself even though the difference of two infinities
// is not a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Comparison kinds as the set word carries them above bit 8; LT is 1 and each later name takes the
// next value, so JLT is 7 and SNE is 15. The tests use LT to GT as typed comparisons and the rest
// as kinds over full values.
enum Kind : uint32_t { LT = 1, LE, EQ, NE, GE, GT, JLT, JGT, JLE, JGE, IN, LEQ, LNE, SEQ, SNE };

class CompareTest : public CollectedTest {
 protected:
  // Tests change the global epsilon and the header flags, so both go back to their defaults here
  // before the base class collects.
  void TearDown() override {
    Math_SetEpsilon(0.00001);
    g_GameHeaderFlags = GameHeaderFlags{};
    CollectedTest::TearDown();
  }

  // Runs "set" with left pushed first, then right; checks the stack and
  // gives the bool left behind.
  static bool Compare(const Item& left, const Item& right, uint32_t kind) {
    TestStack stack;
    stack.Push(left);
    stack.Push(right);
    // The first type field describes the top item, which is right because it was pushed last; the
    // second describes left. The kind fills the high byte of the low 16 bits, so EQ (3) becomes
    // 0x0300.
    uint8_t* sp = stack.Run(DoSet, Word(kSet, right.type, left.type, kind << 8));
    // Both operands are consumed whatever their sizes, so only one bool-sized item may remain.
    EXPECT_EQ(stack.Used(), VM_OperandSize(VM_TYPE_BOOL))
        << "the two items give way to one bool";
    int32_t result = stack.IntAt(sp);
    // A bool item holds exactly 0 or 1; any other value would pass the `!= 0` test below and hide
    // a fault in the handler.
    EXPECT_TRUE(result == 0 || result == 1);
    return result != 0;
  }
};

struct TypedCase {
  const char* what;
  Item left, right;
  uint32_t kind;
  bool expected;
};

TEST_F(CompareTest, TypedKindsFollowTheItemTypes) {
  const TypedCase cases[] = {
      {"0.1+0.2 == 0.3 within epsilon", D(0.1 + 0.2), D(0.3), EQ, true},
      {"1.00002 != 1 outside epsilon", D(1.00002), D(1), EQ, false},
      {"1 < 2", D(1), D(2), LT, true},
      {"1 < 1.000001 is within epsilon", D(1), D(1.000001), LT, false},
      {"2 <= 2", D(2), D(2), LE, true},
      {"3 >= 2", D(3), D(2), GE, true},
      {"3 > 3", D(3), D(3), GT, false},
      {"1 != 2", D(1), D(2), NE, true},
      {"inf == inf", D(kInf), D(kInf), EQ, true},
      {"NaN == NaN", D(kNaN), D(kNaN), EQ, false},
      {"NaN != 1 is false too", D(kNaN), D(1), NE, false},
      {"int 3 == double 3", I(3), D(3), EQ, true},
      {"double 2.5 > int64 2", D(2.5), L(2), GT, true},
      {"int 7 < int 8", I(7), I(8), LT, true},
      {"int64 extremes do not overflow", L(INT64_MIN), L(INT64_MAX), LT, true},
      {"bool 1 == int 1", B(true), I(1), EQ, true},
      {"double 1.5 vs bool 1: difference truncated to 0", D(1.5), B(true), EQ, true},
      {"string number on the right", D(12), S("12"), EQ, true},
      {"string number on the left", S("3.5"), D(2), GT, true},
      {"int vs decimal string", I(41), S("42"), LT, true},
      {"bool vs bool text", B(true), S("true"), EQ, true},
      {"texts byte-wise", S("abc"), S("abd"), LT, true},
      {"texts equal", S("abc"), S("abc"), EQ, true},
      {"high bytes are unsigned", S("\xC3\xA9"), S("z"), GT, true},
      {"missing text equals empty", S(nullptr), S(""), EQ, true},
      {"missing text is greater on the left", S(nullptr), S("a"), GT, true},
      {"missing text is greater on the right too", S("a"), S(nullptr), GT, true},
      {"undefined == undefined", V(Undefined()), V(Undefined()), EQ, true},
      {"undefined != 0", V(Undefined()), D(0), NE, true},
      {"undefined == 0 is false", V(Undefined()), D(0), EQ, false},
      {"variable number vs double", V(Real(4)), D(4), EQ, true},
      {"variable bool reads as a double", V(Bool(true)), D(1), EQ, true},
      {"variable int64 vs int", V(Int64(5)), I(6), LT, true},
      {"variable string vs variable string", V(String("b")), V(String("a")), GT, true},
      {"float vs double is no typed pair", F(1), D(1), EQ, false},
      {"an unlisted pair gives true only for not-equal", F(1), D(1), NE, true},
  };
  // Each case runs on a fresh stack, so a failing case cannot disturb the next.
  for (const TypedCase& c : cases) {
    EXPECT_EQ(Compare(c.left, c.right, c.kind), c.expected) << c.what;
  }
}

// With epsilon 0.00001 the difference 0.00002 counts, so 1.00002 != 1. With 0.0001 it falls
// inside, so the values are equal, and GT is false too because ordering uses the same tolerance.
TEST_F(CompareTest, TypedComparisonsReadTheCurrentEpsilon) {
  EXPECT_FALSE(Compare(D(1.00002), D(1), EQ));
  Math_SetEpsilon(0.0001);
  EXPECT_TRUE(Compare(D(1.00002), D(1), EQ));
  EXPECT_FALSE(Compare(D(1.00002), D(1), GT));
}

// Equality kinds treat unparsable text as simply unequal with no report. Ordering kinds report
// "unable to convert", and if the report returns, the text counts as 0: -1 < 0 and 0 <= 0 both
// hold.
TEST_F(CompareTest, UnparsableTextIsSilentForEqualityAndReportedOtherwise) {
  EXPECT_FALSE(ReportsError([] { EXPECT_FALSE(Compare(S("abc"), D(1), EQ)); }));
  EXPECT_FALSE(ReportsError([] { EXPECT_TRUE(Compare(D(1), S("abc"), NE)); }));
  EXPECT_EQ(RaisedMessage([] { Compare(D(1), S("abc"), LT); }),
            "unable to convert string \"abc\" to float");
  // When the report returns the text counts as 0.
  EXPECT_TRUE(ReportsError([] { EXPECT_TRUE(Compare(D(-1), S("abc"), LT)); }));
  EXPECT_TRUE(ReportsError([] { EXPECT_TRUE(Compare(I(0), S("zz"), LE)); }));
}

// A new array value; the compare releases it.
RValue NewArrayValue() { return ArrayValue(Array_New()); }

TEST_F(CompareTest, ArraysCompareOnlyForEqualityOrWithArraysAndUndefined) {
  RValue a = NewArrayValue();
  // Compare releases each item it consumed, and here the same array is pushed twice, so the extra
  // reference keeps it alive through both releases.
  a.arr->IncRef();
  EXPECT_TRUE(Compare(V(a), V(a), EQ)) << "an array equals itself";
  // Two fresh arrays are distinct objects, so equality goes by identity and is false even though
  // both are empty.
  EXPECT_FALSE(Compare(V(NewArrayValue()), V(NewArrayValue()), EQ));
  EXPECT_TRUE(Compare(V(NewArrayValue()), D(1), NE));
  // Ordering an array against undefined gives false without a fault; only the array-against-number
  // ordering below is fatal.
  EXPECT_FALSE(Compare(V(NewArrayValue()), V(Undefined()), LT));

  // The fatal error is suppressed here, so it stays pending, and the handler sets pc to code_size
  // so that nothing further runs.
  ErrorSuppressScope suppressed;
  TestStack stack;
  stack.Push(V(NewArrayValue()));
  stack.Push(D(1));
  stack.Run(DoSet, Word(kSet, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE, LT << 8));
  EXPECT_TRUE(suppressed.Pending());
  EXPECT_EQ(stack.context.pc, stack.context.code_size) << "the fatal error ends the code";
}

TEST_F(CompareTest, FatalMessagesNameTheFault) {
  // The threadsafe style re-runs the test binary for each child, so each child starts from a fresh
  // process state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                Compare(V(NewArrayValue()), D(1), LT);
              }),
              ::testing::ExitedWithCode(255), "illegal array use");
  // The number after "DoSet :" tells the side: a malformed left item (the deeper one) gives 2, a
  // malformed right item (the top one) gives 1.
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                Compare(V(Null()), D(1), EQ);
              }),
              ::testing::ExitedWithCode(255), "DoSet :2: Malformed variable");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                Compare(D(1), V(Null()), EQ);
              }),
              ::testing::ExitedWithCode(255), "DoSet :1: Malformed variable");
}

struct ValueCase {
  const char* what;
  RValue left, right;
  uint32_t kind;
  bool expected;
};

// The loose kinds convert across types ('10' == 10, true == 1), and null equals only undefined.
// The strict kinds still count 1 === true and int32 5 === 5. J-kinds compare texts by prefix and
// order, and compare a numeric text against a number as numbers. Every ordering involving NaN is
// false.
TEST_F(CompareTest, ScriptKindsCompareFullValues) {
  const ValueCase cases[] = {
      {"'10' == 10", String("10"), Real(10), LEQ, true},
      {"true == 1", Bool(true), Real(1), LEQ, true},
      {"null == undefined", Null(), Undefined(), LEQ, true},
      {"null == 0", Null(), Real(0), LEQ, false},
      {"NaN != NaN", Real(kNaN), Real(kNaN), LNE, true},
      {"int32 5 === 5", Int32(5), Real(5), SEQ, true},
      {"1 === true", Real(1), Bool(true), SEQ, true},
      {"5 !== '5'", Real(5), String("5"), SNE, true},
      {"'abc' < 'abd'", String("abc"), String("abd"), JLT, true},
      {"'ab' < 'abc'", String("ab"), String("abc"), JLT, true},
      {"'abc' > 'ab'", String("abc"), String("ab"), JGT, true},
      {"U+1F600 is not below U+FB00", String("\xF0\x9F\x98\x80"), String("\xEF\xAC\x80"), JLT,
       false},
      {"2 <= 2", Real(2), Real(2), JLE, true},
      {"3 >= 4", Real(3), Real(4), JGE, false},
      {"NaN <= 1", Real(kNaN), Real(1), JLE, false},
      {"1 >= NaN", Real(1), Real(kNaN), JGE, false},
      {"1 > NaN", Real(1), Real(kNaN), JGT, false},
      {"'7' < 10 compares numbers", String("7"), Real(10), JLT, true},
  };
  // Every value is wrapped as a variable item, so all these cases take the full-value path.
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Compare(V(c.left), V(c.right), c.kind), c.expected) << c.what;
  }
}

// Typed items are read as values first, so int 3 and double 3 are loosely equal, and bool true and
// int64 1 are strictly equal, like 1 === true above.
TEST_F(CompareTest, ScriptKindsReadTypedItemsAsValues) {
  EXPECT_TRUE(Compare(I(3), D(3), LEQ));
  EXPECT_TRUE(Compare(S("4"), I(4), LEQ));
  EXPECT_TRUE(Compare(B(true), L(1), SEQ));
}

// The left item is the key text and the right the object; "inherited" is found only through the
// prototype set on the object, so the lookup walks the chain.
TEST_F(CompareTest, InLooksAlongThePrototypeChain) {
  KKObjectBase* base = NewPlain();
  base->AddRealMember("inherited", 1, 0);
  KKObjectBase* object = NewPlain();
  object->SetPrototype(base);
  object->AddRealMember("own", 2, 0);
  EXPECT_TRUE(Compare(V(String("own")), V(ObjectValue(object)), IN));
  EXPECT_TRUE(Compare(V(String("inherited")), V(ObjectValue(object)), IN));
  EXPECT_FALSE(Compare(V(String("absent")), V(ObjectValue(object)), IN));
}

TEST_F(CompareTest, ScriptKindsRaiseTheirErrors) {
  // With object_runtime on, an unset operand raises a runtime error naming the side and the
  // operator; for JLT the expected text speaks of an assignment instead.
  g_GameHeaderFlags.object_runtime = true;
  struct ErrorCase {
    Item left, right;
    uint32_t kind;
    const char* message;
  } cases[] = {
      {V(Real(1)), V(Real(2)), IN, "right-hand side of in operator must be an object"},
      {V(Unset()), V(Real(2)), IN, "could not find variable before 'in'"},
      {V(Real(1)), V(Unset()), IN, "could not find variable after 'in'"},
      {V(Unset()), V(Real(2)), LEQ, "could not find variable before comparison"},
      {V(Real(1)), V(Unset()), LNE, "could not find variable after comparison"},
      {V(Unset()), V(Real(2)), SEQ, "could not find variable before '==='/'!=='"},
      {V(Real(1)), V(Unset()), SNE, "could not find variable after '==='/'!=='"},
      {V(Real(1)), V(Unset()), JLT, "could not find lhs variable on assignment"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(RaisedMessage([&] { Compare(c.left, c.right, c.kind); }), c.message) << c.message;
  }
}

// Branches run on a code of 16 words whose offset map gives instruction k
// at word k, except word 7 (inside an operand).
class BranchTest : public ::testing::Test {
 protected:
  // The map turns a word index into an instruction index. It has 17 entries so that word 16, just
  // past the 64-byte code, is a valid target. Word 7 maps to -1 as an operand word. prepared_index
  // starts at 99, outside any valid index, so each branch visibly sets it.
  BranchTest() : stack(64) {
    for (int32_t i = 0; i <= 16; ++i) map[i] = i;
    map[7] = -1;
    stack.context.offset_map = map;
    stack.context.prepared_index = 99;
  }
  void TearDown() override {
    g_MessagePump = nullptr;
    g_VMBranchCount = 0;
  }
  // Runs the branch word that sits at byte offset `at`.
  uint8_t* RunAt(int32_t at, VMHandler handler, uint32_t opcode, int32_t words) {
    // The handler runs after its word is fetched, so pc already points past it; the branch offset
    // still counts from the branch word. From 8, +3 words gives 8 + 12 = 20 and instruction 5;
    // from 40, -7 gives 12 and instruction 3.
    stack.context.pc = at + 4;
    // The offset sits in the low 23 bits, so a negative count such as -7 keeps its
    // two's-complement low bits and the handler must sign-extend it.
    return stack.Run(handler, opcode << 24 | (uint32_t(words) & 0x7FFFFF));
  }
  int32_t map[17];
  TestStack stack;
};

TEST_F(BranchTest, OffsetsCountInWordsFromTheBranchItself) {
  RunAt(8, DoBranch, kBranch, 3);
  EXPECT_EQ(stack.context.pc, 20);
  EXPECT_EQ(stack.context.prepared_index, 5);
  RunAt(40, DoBranch, kBranch, -7);
  EXPECT_EQ(stack.context.pc, 12);
  EXPECT_EQ(stack.context.prepared_index, 3);
  RunAt(60, DoBranch, kBranch, 1);
  EXPECT_EQ(stack.context.pc, 64) << "the end of the code is a target";
  EXPECT_EQ(stack.Used(), 0);
}

// At 12 with -3 words a taken branch lands on 0; an untaken one leaves pc at 16, the next word.
// The bool is popped either way.
TEST_F(BranchTest, ConditionalBranchesPopTheirBool) {
  struct Case {
    uint32_t opcode;
    VMHandler handler;
    bool condition;
    int32_t pc;
  } cases[] = {
      {kBranchTrue, DoBranchTrue, true, 0},   {kBranchTrue, DoBranchTrue, false, 16},
      {kBranchFalse, DoBranchFalse, false, 0}, {kBranchFalse, DoBranchFalse, true, 16},
  };
  for (const Case& c : cases) {
    stack.Push(B(c.condition));
    RunAt(12, c.handler, c.opcode, -3);
    EXPECT_EQ(stack.context.pc, c.pc) << c.opcode << " " << c.condition;
    EXPECT_EQ(stack.Used(), 0);
  }
}

TEST_F(BranchTest, TargetsOutsideTheInstructionsAreFatal) {
  struct Case {
    int32_t at, words;
  } cases[] = {{8, -3}, {60, 2}, {20, 2}};  // before the code, past it, inside an operand
  for (const Case& c : cases) {
    ErrorSuppressScope suppressed;
    RunAt(c.at, DoBranch, kBranch, c.words);
    EXPECT_TRUE(suppressed.Pending()) << c.at << " " << c.words;
    EXPECT_EQ(stack.context.pc, stack.context.code_size);
  }
}

int g_pumps = 0;
void CountPump() { ++g_pumps; }

// The count is cleared first because it is global. 4095 taken branches do not pump; the 4096th, an
// untaken bt, pumps once; 4096 more reach the second pump.
TEST_F(BranchTest, EveryBranch4096thPumpsTheWindowMessages) {
  g_VMBranchCount = 0;
  g_pumps = 0;
  g_MessagePump = CountPump;
  for (int i = 0; i < 4095; ++i) RunAt(8, DoBranch, kBranch, 0);
  EXPECT_EQ(g_pumps, 0);
  stack.Push(B(false));
  RunAt(8, DoBranchTrue, kBranchTrue, 0);
  EXPECT_EQ(g_pumps, 1) << "a branch not taken counts too";
  for (int i = 0; i < 4096; ++i) RunAt(8, DoBranch, kBranch, 0);
  EXPECT_EQ(g_pumps, 2);
}

// A counting loop as bytecode: the backward branch repeats, the forward one
// leaves.
class LoopTest : public code_test::CodeTest {
 protected:
  // The flags select bytecode run from the code chunk in format 15; tick is the builtin the loop
  // calls by function number 0.
  void SetUp() override {
    CodeTest::SetUp();
    g_GameHeaderFlags.compiled_mode = false;
    g_GameHeaderFlags.has_code_chunk = true;
    g_GameHeaderFlags.bytecode_format = 15;
    Code_Function_Register("tick", Tick, 0, false);
    g_ticks = 0;
  }
  static void Tick(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_ticks;
    RValue_SetReal(&result, 0);
  }
  static inline int g_ticks = 0;
};

// The counter starts at 3 and is tested with counter > 0 before each tick, then decreased by 1.
// Ticks happen at 3, 2 and 1; at 0 the forward branch leaves and the return gives 0.
TEST_F(LoopTest, LoopRunsUntilItsConditionFails) {
  ScriptEntry main("main");
  BytecodeBuilder& b = main.code;
  PushNumber(b, 3);
  const int32_t loop = b.Offset();
  b.Word(kDup, VM_TYPE_VARIABLE);
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 0);
  // INT is the type of the pushed 0 on top, and VARIABLE is the type of the duplicated counter
  // beneath it.
  b.WordWithMode(kSet, VM_TYPE_INT, VM_TYPE_VARIABLE, GT);
  const int32_t leave = b.Offset();
  b.Branch(kBranchFalse, 0);
  EmitCall(b, 0, 0);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 1);
  b.Word(kSub, VM_TYPE_INT, VM_TYPE_VARIABLE);
  // The backward offset is in words from this branch to the dup at `loop`, so it is negative.
  b.Branch(kBranch, (loop - b.Offset()) / 4);
  // The exit branch was emitted with offset 0 and now gets the word distance from itself to the
  // return.
  b.PatchBranch(leave, (b.Offset() - leave) / 4);
  RetValue(b);
  Program program({main});
  RValue result = program.Run();
  EXPECT_EQ(g_ticks, 3);
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 0);
}

}  // namespace
