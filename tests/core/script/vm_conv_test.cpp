// The conversion instruction: the typed table (every source type towards
// every target type), variables unboxed by their kind, string parsing with
// its reports, and the two language modes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_errors.h"
#include "tests/core/script/vm_pushpop_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using namespace vm_pushpop_test;
using namespace test_support;

class ConvTest : public CollectedTest {
 protected:
  // Tests set header flags and may leave an error pending, and both would leak into the next test.
  void TearDown() override {
    g_GameHeaderFlags = GameHeaderFlags{};
    g_ErrorPending = false;
    CollectedTest::TearDown();
  }
};

// A source item.
struct Source {
  const char* what;
  uint32_t type;
  double d = 0;
  int64_t i = 0;
  const char* text = nullptr;
  // Only the member that matches `type` is read by Push; `value` holds references that the test
  // frees once its rows are done.
  RValue value = {};
};

Source D(double x) { return {"double", VM_TYPE_DOUBLE, x}; }
Source F(float x) { return {"float", VM_TYPE_FLOAT, x}; }
Source I(int32_t x) { return {"int", VM_TYPE_INT, 0, x}; }
Source L(int64_t x) { return {"int64", VM_TYPE_INT64, 0, x}; }
// A bool travels as an int32 of 1 or 0, like an int.
Source B(bool x) { return {"bool", VM_TYPE_BOOL, 0, x ? 1 : 0}; }
Source S(const char* text) { return {"string", VM_TYPE_STRING, 0, 0, text}; }
Source V(RValue value) { return {"variable", VM_TYPE_VARIABLE, 0, 0, nullptr, value}; }

void Push(TestStack& stack, const Source& s) {
  switch (s.type) {
    case VM_TYPE_DOUBLE: stack.PushDouble(s.d); break;
    case VM_TYPE_FLOAT: stack.PushFloat(float(s.d)); break;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: stack.PushInt(int32_t(s.i)); break;
    case VM_TYPE_INT64: stack.PushInt64(s.i); break;
    case VM_TYPE_STRING: stack.PushString(s.text); break;
    case VM_TYPE_VARIABLE: {
      // The item holds references of its own.
      RValue copy;
      // Each target pushes the same row, so every push copies the value with its own references;
      // the row keeps its original until the final loop.
      RValue_CopyConstruct(&copy, &s.value);
      stack.PushValue(copy);
      break;
    }
    default: break;
  }
}

// The attribute lets the compiler check format strings; output longer than 127 characters is cut
// off.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The top item of the type as text; references it holds are released.
std::string Render(TestStack& stack, uint32_t type) {
  switch (type) {
    case VM_TYPE_DOUBLE: return Printed("%g", stack.At<double>());
    case VM_TYPE_FLOAT: return Printed("%g", double(stack.At<float>()));
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: return Printed("%d", stack.At<int32_t>());
    case VM_TYPE_INT64: return Printed("%" PRId64, stack.At<int64_t>());
    case VM_TYPE_STRING: {
      auto* record = stack.At<RefCountedString*>();
      std::string text = record != nullptr ? record->text : "<null>";
      if (record != nullptr) RefCountedString_Release(record);
      return text;
    }
    case VM_TYPE_VARIABLE: {
      RValue v = stack.Value();
      std::string text;
      switch (RValue_Kind(&v)) {
        case KIND_NUMBER: text = Printed("n:%g", v.real); break;
        case KIND_BOOL: text = Printed("b:%g", v.real); break;
        case KIND_INT64: text = Printed("l:%" PRId64, v.i64); break;
        case KIND_STRING: text = "s:" + TextOf(v); break;
        default: text = Printed("kind %u", RValue_Kind(&v)); break;
      }
      RValue_Free(&v);
      return text;
    }
    default: return "?";
  }
}

// "!" marks a fatal error (the running code ends).
constexpr const char* kFatal = "!";
// The order of the seven expected columns in every row.
constexpr uint32_t kTargets[] = {VM_TYPE_DOUBLE, VM_TYPE_FLOAT,    VM_TYPE_INT,   VM_TYPE_INT64,
                                 VM_TYPE_BOOL,   VM_TYPE_VARIABLE, VM_TYPE_STRING};

struct Row {
  Source source;
  const char* expected[7];  // by kTargets
};

TEST_F(ConvTest, EverySourceTowardsEveryTarget) {
  // Doubles truncate toward zero for int targets (-2.7 gives -2). Only the values shown as above
  // 0.5 turn true: 2.7 gives 1, while 0.5 and -2.7 give 0. int64 4294967301 keeps its low 32 bits
  // as an int: 4294967301 - 2^32 = 5. A variable towards variable is fatal, undefined and null
  // become bool 0, and unset is fatal everywhere.
  const Row rows[] = {
      {D(2.7), {"2.7", "2.7", "2", "2", "1", "n:2.7", "2.7"}},
      {D(-2.7), {"-2.7", "-2.7", "-2", "-2", "0", "n:-2.7", "-2.7"}},
      {D(0.5), {"0.5", "0.5", "0", "0", "0", "n:0.5", "0.5"}},
      // Beyond int32 and int64: the smallest integer, as the hardware gives it.
      {D(1e20), {"1e+20", "1e+20", "-2147483648", "-9223372036854775808", "1", "n:1e+20", "1e+20"}},
      {F(2.5f), {"2.5", "2.5", "2", "2", "1", "n:2.5", "2.5"}},
      {I(-3), {"-3", "-3", "-3", "-3", "0", "n:-3", "-3"}},
      {L(4294967301),
       {"4.29497e+09", "4.29497e+09", "5", "4294967301", "1", "l:4294967301", "4294967301"}},
      {B(true), {"1", "1", "1", "1", "1", "b:1", "true"}},
      {B(false), {"0", "0", "0", "0", "0", "b:0", "false"}},
      {S("12abc"), {"12", "12", "12", "12", "1", "s:12abc", "12abc"}},
      {V(Real(0.1)), {"0.1", "0.1", "0", "0", "0", kFatal, "0.1"}},
      {V(Int32(7)), {"7", "7", "7", "7", "1", kFatal, "7"}},
      {V(Int64(-9)), {"-9", "-9", "-9", "-9", "0", kFatal, "-9"}},
      {V(Bool(true)), {"1", "1", "1", "1", "1", kFatal, "1"}},
      {V(String("True")), {"0", "0", "0", "0", "1", kFatal, "True"}},
      {V(Undefined()), {kFatal, kFatal, kFatal, kFatal, "0", kFatal, kFatal}},
      {V(Null()), {kFatal, kFatal, kFatal, kFatal, "0", kFatal, kFatal}},
      {V(Unset()), {kFatal, kFatal, kFatal, kFatal, kFatal, kFatal, kFatal}},
  };
  for (const Row& row : rows) {
    for (int t = 0; t < 7; ++t) {
      const uint32_t target = kTargets[t];
      SCOPED_TRACE(std::string(row.source.what) + " towards " + std::to_string(target));
      ErrorSuppressScope suppress;
      TestStack stack;
      Push(stack, row.source);
      // Recorded to check the stack's movement and to tell, after a fatal error, whether the item
      // was replaced.
      uint8_t* before = stack.sp;
      stack.Run(DoConv, Word(kConv, row.source.type, target));
      if (std::string(row.expected[t]) == kFatal) {
        EXPECT_TRUE(suppress.Pending());
        EXPECT_EQ(stack.context.pc, stack.context.code_size);
        // Errors suppressed, the variable was converted as a whole value
        // when the code ended, or is still there; either is released.
        if (stack.sp == before) {
          RValue left = stack.Value();
          RValue_Free(&left);
        } else {
          Render(stack, target);
        }
        continue;
      }
      // The source item is replaced by the target item, so sp moves by their size difference. A
      // double (8) becoming a variable (16) leaves sp 8 bytes lower, since the stack grows
      // downwards.
      EXPECT_EQ(stack.sp, before + VM_OperandSize(row.source.type) - VM_OperandSize(target));
      // "12abc" parses without a report; "True" reads as a number only with
      // the reports of the parse.
      bool parse_report = row.source.type == VM_TYPE_VARIABLE &&
                          RValue_Kind(&row.source.value) == KIND_STRING && target != VM_TYPE_BOOL &&
                          target != VM_TYPE_STRING;
      EXPECT_EQ(suppress.Pending(), parse_report);
      EXPECT_EQ(Render(stack, target), row.expected[t]);
    }
  }
  // Each row's value was only copied onto stacks, so its own references are released once here.
  for (const Row& row : rows) {
    RValue v = row.source.value;
    RValue_Free(&v);
  }
}

TEST_F(ConvTest, StringParsesReportWhenNothingConverts) {
  struct Case {
    const char* text;
    uint32_t target;
    const char* expected;
    bool reported;
  };
  // Leading spaces are skipped and trailing text ignored, so "  42x" gives 42 silently. "TRUE"
  // reads as true without a report. A null text and texts with no number in them give 0 and are
  // reported.
  for (const Case& c :
       {Case{"abc", VM_TYPE_DOUBLE, "0", true}, Case{"  42x", VM_TYPE_INT, "42", false},
        Case{"abc", VM_TYPE_INT64, "0", true}, Case{"maybe", VM_TYPE_BOOL, "0", true},
        Case{"TRUE", VM_TYPE_BOOL, "1", false}, Case{nullptr, VM_TYPE_DOUBLE, "0", true}}) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "<null>");
    TestStack stack;
    stack.PushString(c.text);
    std::string result;
    EXPECT_EQ(ReportsError([&] {
                stack.Run(DoConv, Word(kConv, VM_TYPE_STRING, c.target));
                result = Render(stack, c.target);
              }),
              c.reported);
    EXPECT_EQ(result, c.expected);
  }
  // Unsuppressed, the report is the runtime error.
  std::string message = RaisedMessage([] {
    TestStack stack;
    stack.PushString("abc");
    stack.Run(DoConv, Word(kConv, VM_TYPE_STRING, VM_TYPE_DOUBLE));
  });
  EXPECT_NE(message.find("unable to convert string \"abc\" to float"), std::string::npos)
      << message;
}

TEST_F(ConvTest, TypesAboveSixAreFatal) {
  // A debug-string source and an undefined target both lie above the six types the handler
  // converts.
  for (uint32_t word : {Word(kConv, VM_TYPE_DEBUG_STRING, VM_TYPE_DOUBLE),
                        Word(kConv, VM_TYPE_DOUBLE, VM_TYPE_UNDEFINED)}) {
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.PushDouble(1);
    stack.Run(DoConv, word);
    EXPECT_TRUE(suppress.Pending());
    // After the fatal error the 8-byte double is still on the stack, untouched.
    EXPECT_EQ(stack.Used(), 8);
  }
}

TEST_F(ConvTest, LanguageModesGiveABoolOrANumber) {
  // The mode bits sit in the low field and replace the target type, which is 0 in these words.
  constexpr uint32_t kToBoolean = 0x100;
  constexpr uint32_t kToNumber = 0x200;
  TestStack stack;
  stack.PushString("");
  stack.Run(DoConv, Word(kConv, VM_TYPE_STRING, 0, kToBoolean));
  EXPECT_EQ(stack.Used(), VM_OperandSize(VM_TYPE_BOOL));
  EXPECT_EQ(stack.At<int32_t>(), 0);

  TestStack number;
  number.PushString("16");
  number.Run(DoConv, Word(kConv, VM_TYPE_STRING, 0, kToNumber));
  // 16 is the size of a variable item; that the parsed value is also 16 is a coincidence.
  ASSERT_EQ(number.Used(), 16);
  EXPECT_EQ(number.Value().real, 16);

  TestStack boolean;
  boolean.PushInt(1);
  boolean.Run(DoConv, Word(kConv, VM_TYPE_BOOL, 0, kToNumber));
  EXPECT_EQ(boolean.Value().real, 1);

  // In both modes an unset variable raises the same runtime error before any conversion.
  for (uint32_t mode : {kToBoolean, kToNumber}) {
    std::string message = RaisedMessage([&] {
      TestStack unset;
      unset.PushValue(Unset());
      unset.Run(DoConv, Word(kConv, VM_TYPE_VARIABLE, 0, mode));
    });
    EXPECT_EQ(message, "could not find lhs variable on conv");
  }
}

TEST_F(ConvTest, ConvertsInsideRunningCode) {
  test_support::BytecodeBuilder b;
  b.Word(kPushImmediate, 0, 0, 0xFFF9);  // -7
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_STRING);
  b.Word(kConv, VM_TYPE_STRING, VM_TYPE_VARIABLE);
  // The three instructions run as one code, with the string made by the first conversion feeding
  // the second.
  TestCode code(b);
  RValue result = code.Run(nullptr);
  EXPECT_EQ(TextOf(result), "-7");
  RValue_Free(&result);
}

}  // namespace
