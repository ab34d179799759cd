/*
 * Tests the script runtime's parseInt, parseFloat and an unimplemented decodeURI, plus its
 * abstract equality, abstract less-than and strict equality helpers. The fixture builds the
 * standard objects and then hangs the native functions on a plain holder object, which Call looks
 * up by name and invokes. Each table row is checked with SameNumber, so NaN matches NaN and -0
 * differs from +0. Any NaN result must also carry exactly the bits of g_JSNaN.
 */
#include "runner/core/structs/js_global_functions.h"

#include <cmath>
#include <cstring>

#include "language_test_support.h"
#include "runner/core/structs/js_comparisons.h"
#include "runner/core/structs/js_conversions.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

class GlobalFunctionsTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    // The same three steps open every fixture in these files: both header flags are set, and only
    // then does InitStandardObjects run.
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    // The global object's set-up publishes them; until then a holder does.
    holder = NewPlain();
    // The member flag value 6 is the one Number.prototype's toFixed is checked to carry in the
    // math and number tests.
    holder->AddObjectMember("parseInt", JS_NewNativeFunction(JS_ParseInt, 0, false), 6);
    holder->AddObjectMember("parseFloat", JS_NewNativeFunction(JS_ParseFloat, 0, false), 6);
    holder->AddObjectMember("decodeURI",
                            JS_NewNativeFunction(JS_UnimplementedFunction, 0, false), 6);
  }

  // The name is looked up on the holder, so only the three functions added in SetUp can be called.
  RValue Call(const char* name, std::vector<RValue> args) { return CallMember(holder, name, args); }

  KKObjectBase* holder = nullptr;
};

// A plain == would treat 0 and -0 as the same and NaN as unequal to itself. Example:
// SameNumber(-0.0, 0.0) is false, because the values compare equal but their sign bits differ.
bool SameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

constexpr double kNaN = NAN;

TEST_F(GlobalFunctionsTest, ParseInt) {
  // Traces from the table: "  -0x1A" skips the spaces, reads the sign, and the 0x prefix selects
  // radix 16, so 1A gives -26. With radix 10, "0x10" stops at the x and gives 0. A radix of 0
  // means 10, while 1 and 37 give NaN. "\t\n\f\r 7" skips all of its leading whitespace, but "\v5"
  // gives NaN.
  struct Row {
    const char* text;
    double radix;  // NaN: no radix argument
    double expected;
  } rows[] = {
      {"  -0x1A", kNaN, -26},   {"12px", kNaN, 12},       {"z", 36, 35},
      {"10", 1, kNaN},          {"", kNaN, kNaN},         {"\v5", kNaN, kNaN},
      {"4294967297", kNaN, 4294967297.0}, {"+12", kNaN, 12}, {"0x1f", 16, 31},
      {"\t\n\f\r 7", kNaN, 7},  {"-0", kNaN, -0.0},       {"ff", 16, 255},
      {"0x10", 10, 0},          {"11", 2, 3},             {"9", 8, kNaN},
      {"10", 37, kNaN},         {"10", 0, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<RValue> args = {String(row.text)};
    // A NaN radix sends the text as the only argument, so the function sees one argument rather
    // than an explicit NaN.
    if (!std::isnan(row.radix)) args.push_back(Real(row.radix));
    RValue v = Call("parseInt", args);
    ASSERT_EQ(RValue_Kind(&v), KIND_NUMBER);
    EXPECT_TRUE(SameNumber(v.real, row.expected)) << v.real;
    // Any NaN is not enough here: the result must be bit-identical to g_JSNaN.
    if (std::isnan(v.real)) {
      EXPECT_EQ(v.i64, g_JSNaN.i64);
    }
  }
  // With no arguments at all the result is NaN.
  RValue none = Call("parseInt", {});
  EXPECT_TRUE(std::isnan(none.real));
  // A number argument is converted to its text first.
  RValue number = Call("parseInt", {Real(15.9)});
  // 15.9 becomes "15.9", and parsing stops at the '.', which leaves 15.
  EXPECT_EQ(number.real, 15);
}

TEST_F(GlobalFunctionsTest, ParseFloat) {
  const double inf = HUGE_VAL;
  // Per the table, overflow and underflow differ: "1e999" gives NaN rather than Infinity, and
  // "1e-400" gives 0. Lowercase "-infinity" is accepted, "nan" is not, and "0x10" reads as hex 16.
  struct Row {
    const char* text;
    double expected;
  } rows[] = {
      {"3.5e2xyz", 350},   {"Infinity", inf},  {"-infinity", -inf}, {"1e999", kNaN},
      {"abc", kNaN},       {"-0", -0.0},       {"  \t.5", 0.5},     {"\v1", kNaN},
      {"0x10", 16},        {"1e-400", 0},      {"nan", kNaN},       {"", kNaN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    RValue v = Call("parseFloat", {String(row.text)});
    ASSERT_EQ(RValue_Kind(&v), KIND_NUMBER);
    EXPECT_TRUE(SameNumber(v.real, row.expected)) << v.real;
    if (std::isnan(v.real)) {
      EXPECT_EQ(v.i64, g_JSNaN.i64);
    }
  }
}

TEST_F(GlobalFunctionsTest, ConversionFailuresAndTheMissingFunctions) {
  // An object without toString or valueOf cannot become a text.
  KKObjectBase* bare = NewStruct();
  bare->class_name = "Object";
  Thrown t = ThrownBy([&] { Call("parseInt", {ObjectValue(bare)}); });
  EXPECT_EQ(t.name, "TypeError");
  EXPECT_EQ(t.message, "parseInt expects a string as the first argument");
  t = ThrownBy([&] { Call("parseFloat", {ObjectValue(bare)}); });
  EXPECT_EQ(t.message, "parseFloat expects a string as the first argument");
  // decodeURI is bound to JS_UnimplementedFunction, which throws a ReferenceError and no
  // TypeError.
  t = ThrownBy([&] { Call("decodeURI", {String("x")}); });
  EXPECT_EQ(t.name, "ReferenceError");
  EXPECT_EQ(t.message, "unimplemented function");
}

TEST_F(GlobalFunctionsTest, ComparisonsFollowTheirEdgeCases) {
  RValue a1 = Undefined(), a2 = Undefined();
  // Two separately constructed empty arrays, a1 and a2, are distinct objects; they must differ
  // from each other and equal only themselves.
  JS_Array_Construct(a1, nullptr, nullptr, 0, nullptr);
  JS_Array_Construct(a2, nullptr, nullptr, 0, nullptr);
  struct EqualRow {
    RValue x, y;
    bool equal;
  } equal_rows[] = {
      {String("10"), Real(10), true}, {Bool(true), Real(1), true}, {Null(), Undefined(), true},
      {Null(), Real(0), false},       {Real(NAN), Real(NAN), false}, {a1, a2, false},
      {a1, a1, true},
  };
  for (EqualRow& row : equal_rows) {
    // The flag starts as the opposite of the expected answer, so a pass proves the call wrote it.
    bool equal = !row.equal;
    EXPECT_EQ(JS_AbstractEquals(&row.x, &row.y, &equal), JS_STATUS_OK);
    EXPECT_EQ(equal, row.equal);
  }
  // Array objects are objects: identity decides. Script arrays are never
  // equal, not even to themselves.
  RValue script_array = OfKind(KIND_ARRAY);
  // Starting at true means the false seen below must come from the call.
  bool equal = true;
  JS_AbstractEquals(&script_array, &script_array, &equal);
  EXPECT_FALSE(equal);

  // In UTF-16, U+1F600 starts with the surrogate unit 0xD83D, which is below 0xFB00, so comparing
  // by units would report true. By code points, 0x1F600 is above 0xFB00, and the outcome is false.
  struct LessRow {
    RValue x, y;
    int outcome;
  } less_rows[] = {
      {String("abc"), String("abd"), JS_COMPARE_TRUE},
      {String("ab"), String("abc"), JS_COMPARE_TRUE},
      {String("abc"), String("ab"), JS_COMPARE_FALSE},
      // U+1F600 against U+FB00: code points, not UTF-16 units.
      {String("\xF0\x9F\x98\x80"), String("\xEF\xAC\x80"), JS_COMPARE_FALSE},
      {Real(1), Real(NAN), JS_COMPARE_UNDEFINED},
      {Real(NAN), Real(1), JS_COMPARE_UNDEFINED},
  };
  for (LessRow& row : less_rows) {
    // 99 is not one of the outcome constants, so a call that left it untouched would fail the
    // check.
    int outcome = 99;
    EXPECT_EQ(JS_AbstractLessThan(&row.x, &row.y, true, &outcome), JS_STATUS_OK);
    EXPECT_EQ(outcome, row.outcome);
  }
  // Per these checks, strict equality here matches an int32 5 with a real 5, and true with 1, in
  // either order; a string "5" against the number 5 still fails.
  RValue i5 = Int32(5), r5 = Real(5), t = Bool(true), one = Real(1), s5 = String("5");
  EXPECT_TRUE(JS_StrictEquals(&i5, &r5));
  EXPECT_TRUE(JS_StrictEquals(&r5, &i5));
  EXPECT_TRUE(JS_StrictEquals(&t, &one));
  EXPECT_TRUE(JS_StrictEquals(&one, &t));
  EXPECT_FALSE(JS_StrictEquals(&r5, &s5));
  // Only the string values hold anything to release; the rows holding reals are freed along with
  // them.
  for (LessRow& row : less_rows) {
    RValue_Free(&row.x);
    RValue_Free(&row.y);
  }
  // equal_rows[0].x is the only string among the equality rows.
  RValue_Free(&equal_rows[0].x);
  RValue_Free(&s5);
}

}  // namespace
