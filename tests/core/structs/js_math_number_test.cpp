/*
 * Tests the Math object, the Number constructor and prototype, and Boolean.prototype's checks on
 * its receiver. The fixture builds the standard objects and fetches Math and Number from the
 * global object. MathCall invokes a Math member and returns its number. NumberMethod boxes a value
 * with the Number constructor and calls a Number.prototype method with that box as its receiver.
 * Outcome turns either the returned value or the thrown error into a single string, so table rows
 * can expect results and RangeErrors alike.
 */
#include "runner/core/structs/js_math_object.h"
#include "runner/core/structs/js_number_object.h"

#include <cmath>

#include "language_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

constexpr double kNaN = NAN;
constexpr double kInf = HUGE_VAL;

bool SameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

class MathNumberTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    math = GlobalMember("Math");
    number = GlobalMember("Number");
    ASSERT_NE(math, nullptr);
    ASSERT_NE(number, nullptr);
  }

  // The kind check uses EXPECT rather than ASSERT, so the real field is still returned and the row
  // goes on to be compared.
  double MathCall(const char* name, std::vector<RValue> args) {
    RValue v = CallMember(math, name, args);
    EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER) << name;
    return v.real;
  }

  // A Number object's method, called on it; the result's text (or the
  // error's "Name: message").
  std::string NumberMethod(double x, const char* name, std::vector<RValue> args = {}) {
    RValue boxed = Construct(number, {Real(x)});
    return Outcome([&] { return CallMember(g_JSNumberPrototype, name, args, boxed.obj); });
  }

  template <typename F>
  static std::string Outcome(F&& call) {
    std::string text;
    Thrown t = ThrownBy([&] {
      RValue v = call();
      text = TextOf(v);
      RValue_Free(&v);
    });
    return t.thrown ? t.name + ": " + t.message : text;
  }

  KKObjectBase* math = nullptr;
  KKObjectBase* number = nullptr;
};

TEST_F(MathNumberTest, MathFunctions) {
  // Ties in max and min keep the first argument, so max(0, -0) is 0 while max(-0, 0) is -0. round
  // takes halves upward: 2.5 gives 3, -2.5 gives -2, and -0.5 gives -0. 0.49999999999999994 gives
  // 0, whereas adding 0.5 and flooring would give 1. pow with one argument, or with 1 and
  // Infinity, gives NaN.
  struct Row {
    const char* name;
    std::vector<double> args;
    double expected;
  } rows[] = {
      {"max", {}, -kInf},          {"min", {}, kInf},           {"max", {1, kNaN, 3}, kNaN},
      {"abs", {}, kNaN},           {"abs", {-2}, 2},            {"max", {0.0, -0.0}, 0.0},
      {"max", {-0.0, 0.0}, -0.0},  {"min", {0.0, -0.0}, 0.0},   {"min", {-0.0, 0.0}, -0.0},
      {"round", {2.5}, 3},         {"round", {-2.5}, -2},       {"round", {-0.2}, -0.0},
      {"round", {-0.5}, -0.0},     {"round", {1e20}, 1e20},     {"round", {0.49999999999999994}, 0},
      {"pow", {-8, 1.0 / 3}, kNaN}, {"pow", {kNaN, 0}, 1},      {"pow", {-2, 3}, -8},
      {"pow", {-2, 2147483648.0}, kNaN}, {"pow", {2, 2147483648.0}, kInf},
      {"pow", {-kInf, 3}, -kInf},  {"pow", {-0.0, -3}, -kInf},  {"pow", {-0.0, 3}, -0.0},
      {"pow", {1, kInf}, kNaN},    {"pow", {0.5, -kInf}, kInf}, {"pow", {2}, kNaN},
      {"atan2", {1, 1}, std::atan2(1.0, 1.0)}, {"sqrt", {-1}, kNaN}, {"floor", {-1.5}, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<RValue> args;
    for (double a : row.args) args.push_back(Real(a));
    const double got = MathCall(row.name, args);
    EXPECT_TRUE(SameNumber(got, row.expected)) << got;
  }
  EXPECT_EQ(math->FindMemberByName("PI")->real, 3.141592653589793);
  // PI is stored with no member flags at all.
  EXPECT_EQ(math->FindMemberByName("PI")->flags, 0u);
  // A thousand draws check the range [0, 1); 1 itself must never come back.
  for (int i = 0; i < 1000; ++i) {
    const double r = MathCall("random", {});
    ASSERT_TRUE(r >= 0 && r < 1) << r;
  }
  KKObjectBase* bare = NewStruct();
  bare->class_name = "Object";
  // Math functions report a failed conversion with the generic TypeError message "NoMessage".
  Thrown t = ThrownBy([&] { MathCall("sin", {ObjectValue(bare)}); });
  EXPECT_EQ(t.name, "TypeError");
  EXPECT_EQ(t.message, "NoMessage");
}

TEST_F(MathNumberTest, NumberText) {
  // Notable rows: 0.5 in radix 2 is "0.1". toFixed rounds ties to the even digit, so 0.5 gives
  // "0", 2.5 gives "2" and 3.5 gives "4". 1.005 gives "1.00", because its binary value lies just
  // below 1.005. From 1e21 upward, toFixed gives exponent form. toExponential with no argument
  // yields six significant digits. Each method's RangeError words its bounds differently.
  struct Row {
    double x;
    const char* method;
    std::vector<double> args;
    const char* expected;
  } rows[] = {
      {255, "toString", {16}, "ff"},
      {-255.5, "toString", {2}, "-11111111.1"},
      {0.5, "toString", {2}, "0.1"},
      {1, "toString", {1}, "RangeError: Number.prototype.toString radix must be between 2 and 36 "
                            "inclusive."},
      {10, "toString", {16, 0}, "10"},
      {kNaN, "toString", {16}, "NaN"},
      {-kInf, "toString", {2}, "-Infinity"},
      {35, "toString", {36}, "z"},
      {1.005, "toFixed", {2}, "1.00"},
      {1e21, "toFixed", {2}, "1e+21"},
      {-1e21, "toFixed", {2}, "-1e+21"},
      {0.5, "toFixed", {0}, "0"},
      {2.5, "toFixed", {0}, "2"},
      {3.5, "toFixed", {}, "4"},
      {1, "toFixed", {21}, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 "
                           "and <= 20"},
      {kNaN, "toFixed", {2}, "NaN"},
      {0, "toExponential", {}, "0.00000e+00"},
      {123.456, "toExponential", {2}, "1.23e+02"},
      {kInf, "toExponential", {2}, "inf"},
      {1, "toExponential", {-1}, "RangeError: Number.prototype.toExponential fraction digits "
                                 "should be >= 1 and <= 20"},
      {5, "toPrecision", {3}, "5.00"},
      {123, "toPrecision", {5}, "123.00"},
      {1.5, "toPrecision", {4}, "1.5"},
      {-5, "toPrecision", {3}, "-5.0"},
      {2.5, "toPrecision", {}, "2.5"},
      {1, "toPrecision", {0}, "RangeError: Number.prototype.toPrecision fraction digits should be "
                              "> 1 and <= 20"},
      {12.5, "toLocaleString", {}, "12.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " of " + std::to_string(row.x));
    std::vector<RValue> args;
    for (double a : row.args) args.push_back(Real(a));
    EXPECT_EQ(NumberMethod(row.x, row.method, args), row.expected);
  }
}

// 0.5 in radix 3 never ends: the digits stop with the text's room.
TEST_F(MathNumberTest, RadixFractionsStopWithinTheirText) {
  // For each radix, the text must stay under 1280 characters yet pass 1000, so the digits run on
  // until the text's room runs out.
  for (int radix : {3, 7, 11, 35}) {
    SCOPED_TRACE(radix);
    const std::string text = NumberMethod(-123.5, "toString", {Real(radix)});
    EXPECT_LT(text.size(), 1280u);
    EXPECT_GT(text.size(), 1000u);
  }
  // Every fraction of radix 2 ends: the smallest one has 1074 digits.
  const std::string smallest = NumberMethod(5e-324, "toString", {Real(2)});
  EXPECT_EQ(smallest.size(), 2u + 1074u);
  EXPECT_EQ(smallest.back(), '1');
}

TEST_F(MathNumberTest, MethodsReadOnlyObjectsOfTheirClass) {
  RValue boolean = Construct(GlobalMember("Boolean"), {Bool(true)});
  KKObjectBase* plain = NewPlain();
  // The plain object carries the same [[PrimitiveValue]] member a boxed Number has, so the
  // refusals below rest on the class and not on that member.
  Define(plain, "[[PrimitiveValue]]", Real(3), 0);
  for (const char* method : {"valueOf", "toLocaleString", "toFixed", "toExponential",
                             "toPrecision"}) {
    SCOPED_TRACE(method);
    for (KKObjectBase* self : {boolean.obj, plain}) {
      EXPECT_EQ(Outcome([&] { return CallMember(g_JSNumberPrototype, method, {Real(2)}, self); }),
                "TypeError: NoMessage");
    }
  }
  // toString rejects the wrong class with its own message, while the methods listed above share
  // "NoMessage".
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSNumberPrototype, "toString", {}, plain); }),
            "TypeError: Cannot use Number.prototype.toString on an object which is not of type "
            "Number.");
  RValue boxed = Construct(number, {Real(4)});
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSBooleanPrototype, "toString", {}, boxed.obj); }),
            "TypeError: Boolean.toString : object is not a Boolean");
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSBooleanPrototype, "valueOf", {}, boxed.obj); }),
            "TypeError: Boolean.valueOf : object is not a Boolean");
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSBooleanPrototype, "toString", {}, boolean.obj); }),
            "true");
  // The prototype is a Boolean object of its own, holding false.
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSBooleanPrototype, "toString"); }), "false");
  // valueOf hands back a bool-kind value, not a boxed object.
  RValue v = CallMember(g_JSBooleanPrototype, "valueOf", {}, boolean.obj);
  EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
  EXPECT_TRUE(RValue_ToBool(&v));
}

TEST_F(MathNumberTest, NumberConstructorAndConstants) {
  // Called without new, Number converts its argument and returns a plain number; with no argument
  // it returns +0.
  RValue v = CallMember(g_JSGlobalObject, "Number", {String("12.5")});
  EXPECT_EQ(v.real, 12.5);
  v = CallMember(g_JSGlobalObject, "Number", {});
  EXPECT_TRUE(SameNumber(v.real, 0.0));
  RValue boxed = Construct(number, {});
  EXPECT_STREQ(boxed.obj->class_name, "Number");
  EXPECT_EQ(boxed.obj->prototype, g_JSNumberPrototype);
  EXPECT_EQ(boxed.obj->FindMemberByName("[[PrimitiveValue]]")->real, 0);
  // The constructor's own prototype link is Object.prototype. The Number prototype that new
  // objects get is kept in internal slot 0.
  EXPECT_EQ(number->prototype, g_JSObjectPrototype);
  EXPECT_EQ(JS_GetInternalSlot(number, JS_INTERNAL_SLOT_0)->obj, g_JSNumberPrototype);
  // MIN_VALUE is the smallest denormal, not the smallest normal double.
  EXPECT_EQ(number->FindMemberByName("MIN_VALUE")->real, 5e-324);
  EXPECT_EQ(number->FindMemberByName("MAX_VALUE")->real, 1.7976931348623157e308);
  EXPECT_EQ(number->FindMemberByName("NaN")->i64, g_JSNaN.i64);
  EXPECT_EQ(MemberObject(g_JSNumberPrototype, "constructor"), number);
  EXPECT_EQ(g_JSNumberPrototype->FindMemberByName("toFixed")->flags, 6u);
  KKObjectBase* bare = NewStruct();
  bare->class_name = "Object";
  Thrown t = ThrownBy([&] { CallMember(g_JSGlobalObject, "Number", {ObjectValue(bare)}); });
  EXPECT_EQ(t.message, "Could not convert to a number");
}

}  // namespace
