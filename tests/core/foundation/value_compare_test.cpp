/*
 * Checks RValue_Compare, which returns 0 for equal values, 1 or -1 for their order, and -2 when
 * undefined meets a number or bool. Each case builds both values and compares them with the case's
 * epsilon inside an ErrorSuppressScope, and no error may be left pending. Further tests cover
 * identity comparison of objects and arrays, the unset error raised even without reporting,
 * conversion errors raised only when reporting is on, and the stored precision settings. The
 * fixture restores g_DSPrecision and g_MathEpsilon after each test because the last test changes
 * them.
 */
#include "runner/core/foundation/value_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/collected_test.h"
#include "tests/support/value_rows.h"

namespace {

using test_support::RaisedMessage;

using namespace value_rows;

V Unset() { return {KIND_UNSET}; }

RValue Make(const V& v) { return MakeScalar(v); }

// Released also when the comparison raises an error.
struct Made {
  explicit Made(const V& v) : value(Make(v)) {}
  ~Made() { RValue_Free(&value); }
  RValue value;
};

// report makes failed string conversions raise an error; it is off by default, as in most cases
// below.
int32_t Compare(const V& a, const V& b, double epsilon, bool report = false) {
  Made ra(a);
  Made rb(b);
  return RValue_Compare(&ra.value, &rb.value, epsilon, report);
}

class ValueCompareTest : public test_support::CollectedTest {
 protected:
  void TearDown() override {
    g_DSPrecision = 1e-8;
    g_MathEpsilon = 1e-5;
    CollectedTest::TearDown();
  }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The epsilon used by most cases, equal to the precision that TearDown restores.
constexpr double kDS = 1e-8;

struct Case {
  V a;
  V b;
  double epsilon;
  int32_t expected;
};

TEST_F(ValueCompareTest, RulesByKindPair) {
  // 1 and 1.000000001 differ by 1e-9, inside kDS, so they are equal, while 1.0001 is not. An int32
  // meets a number in single precision, where 16777217 rounds to 16777216, so they tie; an int64
  // uses double and stays larger. Integers use the sign of the wrapped difference: INT32_MIN - 1
  // wraps to INT32_MAX, giving 1. The text 4294967297 (2^32 + 1) ties int32 1, the value of its
  // low 32 bits, but exceeds int64 1.
  const Case cases[] = {
      // Numbers and bools: within epsilon; equal infinities; NaN orders after.
      {R(1), R(1.000000001), kDS, 0},
      {R(1), R(1.0001), kDS, -1},
      {R(1.0001), R(1), kDS, 1},
      {B(true), R(1.000000001), kDS, 0},
      {R(kInf), R(kInf), kDS, 0},
      {R(-kInf), R(kInf), kDS, -1},
      {R(kNaN), R(1), kDS, 1},
      {R(1), R(kNaN), kDS, 1},
      {R(kNaN), I32(1), kDS, 1},
      {I32(1), R(kNaN), kDS, 1},
      // Number with int32 in single precision, with int64 in double.
      {I32((1 << 24) + 1), R(1 << 24), kDS, 0},
      {R(1 << 24), I32((1 << 24) + 1), kDS, 0},
      {I64((1 << 24) + 1), R(1 << 24), kDS, 1},
      {R(2.5), I64(3), kDS, -1},
      // Integers: sign of the wrapping difference, no epsilon.
      {I32(INT32_MIN), I32(1), kDS, 1},
      {I32(-1), I64(1), kDS, -1},
      {I64(INT64_MIN), I64(1), kDS, 1},
      {B(true), I32(1), kDS, 0},
      {I64(0), B(true), kDS, -1},
      // Strings: unsigned bytes; a missing text equals "" and is above the rest.
      {S("a"), S("b"), kDS, -1},
      {S("\xff"), S("a"), kDS, 1},
      {S("ab"), S("abc"), kDS, -1},
      {NullText(), S(""), kDS, 0},
      {NullText(), S("x"), kDS, 1},
      {S("x"), NullText(), kDS, 1},
      // String with number: parsed, compared exactly; unparsable gives 1.
      {S("1.0001"), R(1), 0.01, 1},
      {S("12abc"), R(12), kDS, 0},
      {S(" 12"), R(13), kDS, -1},
      {S("abc"), R(5), kDS, 1},
      {R(5), S("abc"), kDS, 1},
      {NullText(), R(0), kDS, 1},
      {S("inf"), R(kInf), kDS, 0},
      // String with integers and bools.
      {S("4294967297"), I32(1), kDS, 0},
      {S("4294967297"), I64(1), kDS, 1},
      {I32(2), S("3x"), kDS, -1},
      {S("x"), I32(0), kDS, 1},
      {B(true), S("TRUE"), kDS, 0},
      {B(false), S("0.4"), kDS, 0},
      {S("false"), B(true), kDS, -1},
      {S("maybe"), B(false), kDS, 1},
      // Addresses: the lower one orders after.
      {Ptr(0x1000), Ptr(0x1000), kDS, 0},
      {Ptr(0x1000), Ptr(0x2000), kDS, 1},
      {Ptr(0x2000), Ptr(0x1000), kDS, -1},
      // Undefined.
      {U(), R(0), kDS, -2},
      {R(0), U(), kDS, -2},
      {U(), B(false), kDS, -2},
      {U(), U(), kDS, 0},
      {U(), S("x"), kDS, 1},
      // Everything else: -1 when a is a number, else 1.
      {R(1), Ptr(1), kDS, -1},
      {Ptr(1), R(1), kDS, 1},
      {S("x"), U(), kDS, 1},
      {Unset(), S("x"), kDS, 1},
      {S("x"), Unset(), kDS, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.a.kind << "/" << c.b.kind << " x " << c.a.x
                                    << "/" << c.b.x << " text "
                                    << (c.a.text ? c.a.text : "-") << "/"
                                    << (c.b.text ? c.b.text : "-"));
    // No case in the table reports, so none may leave an error pending, not even the unparsable
    // texts that give 1.
    ErrorSuppressScope scope;
    EXPECT_EQ(Compare(c.a, c.b, c.epsilon), c.expected);
    EXPECT_FALSE(scope.Pending());
  }
}

TEST_F(ValueCompareTest, MarksInTheHighBitsOfTheKindAreIgnored) {
  RValue a = Make(R(3));
  RValue b = Make(R(3));
  a.kind |= 0x40000000u;
  b.kind |= 0x80000000u;
  // Bits 30 and 31 carry marks outside the kind, so values marked differently still compare as
  // equal numbers.
  EXPECT_EQ(RValue_Compare(&a, &b, kDS, false), 0);
}

TEST_F(ValueCompareTest, ObjectsAndArraysCompareByIdentity) {
  RValue s1;
  RValue s2;
  RValue_SetUndefined(&s1);
  RValue_SetUndefined(&s2);
  RValue_SetNewObject(&s1);
  RValue_SetNewObject(&s2);
  EXPECT_EQ(RValue_Compare(&s1, &s1, kDS, false), 0);
  int32_t forward = RValue_Compare(&s1, &s2, kDS, false);
  // Distinct objects are ordered by address with the lower one after, so the sign depends on where
  // they were allocated and flips when they are swapped.
  EXPECT_EQ(forward, s1.obj < s2.obj ? 1 : -1);
  EXPECT_EQ(RValue_Compare(&s2, &s1, kDS, false), -forward);

  RValue three = Make(R(3));
  // A number before an object gives -1 and the reverse gives 1, as in the table's catch-all rule.
  EXPECT_EQ(RValue_Compare(&three, &s1, kDS, false), -1);
  EXPECT_EQ(RValue_Compare(&s1, &three, kDS, false), 1);

  // Two arrays with equal items are still two arrays.
  RValue a1;
  RValue a2;
  // Built by hand as an array value with flags cleared; a2 copies its kind and flags and gets its
  // own array.
  a1.arr = Array_New();
  a1.flags = 0;
  a1.kind = KIND_ARRAY;
  a2 = a1;
  a2.arr = Array_New();
  // Distinct arrays give 1 in both orders.
  EXPECT_EQ(RValue_Compare(&a1, &a2, kDS, false), 1);
  EXPECT_EQ(RValue_Compare(&a2, &a1, kDS, false), 1);
  EXPECT_EQ(RValue_Compare(&a1, &a1, kDS, false), 0);

  RValue undefined = Make(U());
  EXPECT_EQ(RValue_Compare(&a1, &undefined, kDS, false), 1);
  RValue no_array = a1;
  // An array kind with no array compares equal to undefined, but gives 1 against itself.
  no_array.arr = nullptr;
  EXPECT_EQ(RValue_Compare(&undefined, &no_array, kDS, false), 0);
  EXPECT_EQ(RValue_Compare(&no_array, &no_array, kDS, false), 1);

  {
    ErrorSuppressScope scope;
    EXPECT_EQ(RValue_Compare(&a1, &three, kDS, false), 1);
    EXPECT_FALSE(scope.Pending());
    // With reporting on, the number-against-array mismatch leaves an error pending and still
    // returns 1; without reporting, the same mismatch returns 1 quietly.
    EXPECT_EQ(RValue_Compare(&three, &a1, kDS, true), 1);
    EXPECT_TRUE(scope.Pending());
  }
  RValue_Free(&a1);
  RValue_Free(&a2);
}

TEST_F(ValueCompareTest, UnsetAgainstANumberIsAnErrorEvenWithoutReporting) {
  {
    ErrorSuppressScope scope;
    // Unset against a number raises even with reporting off; when suppressed it returns 0 and
    // leaves the error pending. Against undefined nothing is raised.
    EXPECT_EQ(Compare(Unset(), R(1), kDS, false), 0);
    EXPECT_TRUE(scope.Pending());
  }
  EXPECT_EQ(RaisedMessage([] { Compare(R(1), Unset(), kDS, false); }),
            "Cannot compare unset variables");
  EXPECT_EQ(RaisedMessage([] { Compare(U(), Unset(), kDS, false); }), "");
}

TEST_F(ValueCompareTest, FailedTextConversionsReportOnlyWhenAsked) {
  // Without reporting, an unparsable text compares as 1 with no error. With reporting, the message
  // names the type the text was read as: float against a number, int64 against an int64, and bool
  // against a bool.
  EXPECT_EQ(RaisedMessage([] { Compare(S("abc"), R(5), kDS, false); }), "");
  EXPECT_EQ(RaisedMessage([] { Compare(S("abc"), R(5), kDS, true); }),
            "unable to convert string \"abc\" to float");
  EXPECT_EQ(RaisedMessage([] { Compare(I64(1), S("x%sy"), kDS, true); }),
            "unable to convert string \"x%sy\" to int64");
  EXPECT_EQ(RaisedMessage([] { Compare(S("maybe"), B(true), kDS, true); }),
            "unable to convert string \"maybe\" to bool");
  {
    ErrorSuppressScope scope;
    // When suppressed, a reporting comparison still returns its fallback of 1 and leaves the error
    // pending.
    EXPECT_EQ(Compare(S("abc"), R(5), kDS, true), 1);
    EXPECT_TRUE(scope.Pending());
  }
}

TEST_F(ValueCompareTest, PrecisionIsStoredAsAbsoluteValue) {
  EXPECT_EQ(DS_GetPrecision(), 1e-8);
  // The setter stores the absolute value and returns it, so -0.5 becomes 0.5.
  EXPECT_EQ(DS_SetPrecision(-0.5), 0.5);
  EXPECT_EQ(DS_GetPrecision(), 0.5);
  // With precision 0.5, 1 and 1.4 differ by 0.4 and compare equal.
  EXPECT_EQ(Compare(R(1), R(1.4), DS_GetPrecision()), 0);
  EXPECT_EQ(Math_GetEpsilon(), 1e-5);
  // The math epsilon has its own setter and is restored in TearDown along with the precision.
  Math_SetEpsilon(0.25);
  EXPECT_EQ(Math_GetEpsilon(), 0.25);
}

}  // namespace
