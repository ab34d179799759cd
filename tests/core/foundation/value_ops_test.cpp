/*
 * Checks the runtime's value operators (compound and two-operand arithmetic, comparisons with an
 * int, array element reads and self-referencing assignments) against tables of operand kinds. Each
 * row is turned into fresh RValues by Make, run through Apply, which dispatches on Op, and then
 * checked three ways: the raised message, the outcome's kind and value, and whether the operands
 * changed. Made frees every value on scope exit, including when an operator raises inside
 * RaisedMessage. ValueOpsTest's TearDown puts back the math epsilon and the current array owner,
 * because some tests change them. The last part runs a hand-written native script function through
 * the builtin call path to check that its temporaries and call-trace frame unwind on both return
 * and raise.
 */
#include "runner/core/foundation/value_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/code_function.h"
#include "tests/support/collected_test.h"
#include "tests/support/value_rows.h"

namespace {

using test_support::RaisedMessage;
using test_support::TextOf;

using namespace value_rows;

V Arr() { return {KIND_ARRAY}; }  // the array [1, 2]
V Obj() { return {KIND_OBJECT}; }  // a struct without members
V NullPtr() { return Ptr(0); }
V None() { return {KIND_UNSET}; }  // no value: the row expects an error

// Starts from undefined so the array case can write elements 0 and 1 onto it and the unset case
// can return it as it is. Every other kind goes to MakeScalar. Each call builds a separate array
// or struct, so a row's operand and its "before" copy share no storage. The caller must free the
// result, which Made does.
RValue Make(const V& v) {
  RValue r;
  RValue_SetUndefined(&r);
  switch (v.kind) {
    case KIND_ARRAY:
      RValue_SetReal(RValue_GetWritableElement(&r, 0), 1);
      RValue_SetReal(RValue_GetWritableElement(&r, 1), 2);
      return r;
    case KIND_OBJECT: RValue_SetNewObject(&r); return r;
    case KIND_UNSET: return r;
    default: return MakeScalar(v);
  }
}

// Released also when the operation raises.
struct Made {
  explicit Made(const V& v) : value(Make(v)) {}
  // The default form starts undefined, so an operator's out value that was never written still
  // frees harmlessly.
  Made() { RValue_SetUndefined(&value); }
  // Also runs while the stack unwinds from a raised error, so a failing row does not leave its
  // operands allocated.
  ~Made() { RValue_Free(&value); }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  RValue value;
};

// Text for SCOPED_TRACE and failure messages. Bools print their real payload, and kinds without a
// case print only their numeric kind.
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

// Same kind and value; NaNs are equal, and so are the array (or struct) a
// value was made with and the one it still holds.
bool SameValue(const RValue& a, const RValue& b) {
  // The kinds must match first, so an int32 3 does not equal a number 3. The tables rely on this
  // to check whether an operator keeps or changes the kind, for example number plus int32 giving
  // number.
  if (RValue_Kind(&a) != RValue_Kind(&b)) return false;
  switch (RValue_Kind(&a)) {
    case KIND_NUMBER:
    case KIND_BOOL: return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
    case KIND_INT32: return a.i32 == b.i32;
    case KIND_STRING: return TextOf(a) == TextOf(b);
    // Int64 and every kind without its own case compare the shared 64-bit payload field.
    default: return a.i64 == b.i64;
  }
}

// The compound operators come first and end at kModAssign, which IsCompound relies on. kOpNames is
// indexed by Op, so both lists must keep the same order.
enum Op {
  kAddAssign, kAddAssignInt, kAddAssignReal, kSubAssign, kMulAssign, kDivAssign, kModAssign,
  kAddVV, kAddVI, kAddIV, kSubVV, kSubVI, kSubIV, kMulVV, kMulVI, kMulIV, kMulVR, kDivVR, kModVI,
};
const char* const kOpNames[] = {
    "+=", "+=int", "+=real", "-=", "*=", "/=", "%=", "Add_VV", "Add_VI", "Add_IV", "Sub_VV",
    "Sub_VI", "Sub_IV", "Mul_VV", "Mul_VI", "Mul_IV", "Mul_VR", "Div_VR", "Mod_VI",
};
bool IsCompound(Op op) { return op <= kModAssign; }

// Applies op; for the int and double forms the number comes from the row's
// value on that side. The outcome lands in `out` (constructed only when the
// operator returns).
void Apply(Op op, const V& lv, RValue* left, const V& rv, RValue* right, RValue* out) {
  // Used only by the forms that take an int on the right; the IV forms read the left row value in
  // the same way at their own call.
  auto n = int32_t(rv.i);
  switch (op) {
    case kAddAssign: RValue_AddAssign(left, right); break;
    case kAddAssignInt: RValue_AddAssignInt(left, n); break;
    case kAddAssignReal: RValue_AddAssignReal(left, rv.x); break;
    case kSubAssign: RValue_SubAssign(left, right); break;
    case kMulAssign: RValue_MulAssign(left, right); break;
    case kDivAssign: RValue_DivAssign(left, right); break;
    case kModAssign: RValue_ModAssign(left, right); break;
    case kAddVV: RValue_Add_VV(out, left, right); break;
    case kAddVI: RValue_Add_VI(out, left, n); break;
    case kAddIV: RValue_Add_IV(out, int32_t(lv.i), right); break;
    case kSubVV: RValue_Sub_VV(out, left, right); break;
    case kSubVI: RValue_Sub_VI(out, left, n); break;
    case kSubIV: RValue_Sub_IV(out, int32_t(lv.i), right); break;
    case kMulVV: RValue_Mul_VV(out, left, right); break;
    case kMulVI: RValue_Mul_VI(out, left, n); break;
    case kMulIV: RValue_Mul_IV(out, int32_t(lv.i), right); break;
    case kMulVR: RValue_Mul_VR(out, left, rv.x); break;
    case kDivVR: RValue_Div_VR(out, left, rv.x); break;
    case kModVI: RValue_Mod_VI(out, left, n); break;
  }
  // A compound operator changes left in place, so out receives a counted copy of left for the
  // table to compare. If the operator raised, control never reaches this line and out stays
  // undefined, which the error rows assert.
  if (IsCompound(op)) RValue_CopyConstruct(out, left);
}

class ValueOpsTest : public test_support::CollectedTest {
 protected:
  // Puts back the epsilon that Math_SetEpsilon changes in the comparison test, and clears the
  // owner set by the element-read test, so that later tests start from the same state.
  void TearDown() override {
    g_MathEpsilon = 1e-5;
    CurrentArrayOwner = nullptr;
    CollectedTest::TearDown();
  }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row with a null error must succeed and match expected. A row with an error must raise exactly
// that message.
struct Row {
  Op op;
  V left;
  V right;
  V expected;           // None() when the row raises
  const char* error = nullptr;  // the runtime error's message
};

TEST_F(ValueOpsTest, OperatorTable) {
  // Worked cases. I32(INT32_MAX) += 1 wraps to INT32_MIN. I32(1) += I64(0x100000002) gives I32(3):
  // only the low 32 bits (2) are added and the kind stays int32. R(2.9) *= "ab" gives "abab"
  // because the count is truncated to 2, while 0 and -2 give the empty string. I32(INT32_MIN) /=
  // -1 stays INT32_MIN, but dividing it by I64(-1) widens the result to 2147483648.
  const Row rows[] = {
      // += : numbers and bools keep their kind; strings join only strings.
      {kAddAssign, R(1.5), R(2), R(3.5)},
      {kAddAssign, B(1), R(2), B(3)},
      {kAddAssign, R(1), S("2.5"), R(3.5)},
      {kAddAssign, R(1), I64(2), R(3)},
      {kAddAssign, R(1), U(), None(), "REAL argument is undefined"},
      {kAddAssign, R(1), S("bee"), None(), "unable to convert string \"bee\" to number"},
      {kAddAssign, S("ab"), S("cd"), S("abcd")},
      {kAddAssign, NullText(), S("x"), S("x")},
      {kAddAssign, S("x"), NullText(), S("x")},
      {kAddAssign, S("ab"), R(1), None(), "unable to add a number to string"},
      {kAddAssign, S("ab"), Arr(), None(), "unable to add a number to string"},
      {kAddAssign, I32(7), R(0.5), R(7.5)},
      {kAddAssign, I32(INT32_MAX), I32(1), I32(INT32_MIN)},
      {kAddAssign, I32(1), S("5"), I32(6)},
      {kAddAssign, I32(1), I64(0x100000002LL), I32(3)},
      {kAddAssign, I32(1), B(1), I32(2)},
      {kAddAssign, I32(1), U(), None(), "I32 argument is undefined"},
      {kAddAssign, I64(1), R(0.5), R(1.5)},
      {kAddAssign, I64(1), I32(-2), I64(-1)},
      {kAddAssign, I64(INT64_MAX), I64(1), I64(INT64_MIN)},
      {kAddAssign, I64(1), Arr(), None(), "INT64 argument is array"},
      {kAddAssign, Arr(), R(1), None(), "invalid type for += lhs=[ 1,2 ] (type=2), rhs=1 (type=0)"},
      {kAddAssign, NullPtr(), S("a"), None(), "invalid type for += lhs=null (type=3), rhs=a (type=1)"},
      {kAddAssign, Obj(), R(1.5), None(), "invalid type for += lhs= (type=6), rhs=1.50 (type=0)"},
      {kAddAssign, U(), R(1), None(), "unable to add undefined to a string"},
      {kAddAssignInt, I32(5), I32(1), I32(6)},
      {kAddAssignInt, I32(INT32_MAX), I32(1), I32(INT32_MIN)},
      {kAddAssignInt, I64(5), I32(-1), I64(4)},
      {kAddAssignInt, R(0.5), I32(1), R(1.5)},
      {kAddAssignInt, S("5"), I32(1), None(), "unable to add a number to string"},
      {kAddAssignInt, Arr(), I32(4), None(), "invalid type for += lhs=[ 1,2 ] (type=2), rhs=4 (type=0)"},
      {kAddAssignInt, U(), I32(1), None(), "unable to add undefined to a string"},
      {kAddAssignReal, I32(5), R(0.5), R(5.5)},
      {kAddAssignReal, I64(5), R(0.5), R(5.5)},
      {kAddAssignReal, B(0), R(0.5), B(0.5)},
      {kAddAssignReal, S("5"), R(1), None(), "unable to add a number to string"},
      {kAddAssignReal, NullPtr(), R(0.25), None(), "invalid type for += lhs=null (type=3), rhs=0.25 (type=0)"},
      // -= : a string is read as a number and becomes one.
      {kSubAssign, R(5), S("2"), R(3)},
      {kSubAssign, S("5"), I32(2), R(3)},
      {kSubAssign, S("5"), S("7"), R(-2)},
      {kSubAssign, S("abc"), R(1), None(), "unable to convert string \"abc\" to number"},
      {kSubAssign, I32(5), R(0.5), R(4.5)},
      {kSubAssign, I32(INT32_MIN), I32(1), I32(INT32_MAX)},
      {kSubAssign, I32(5), S("7"), I32(-2)},
      {kSubAssign, I64(5), I32(7), I64(-2)},
      {kSubAssign, I64(5), R(0.5), R(4.5)},
      {kSubAssign, I64(INT64_MIN), I64(1), I64(INT64_MAX)},
      {kSubAssign, Arr(), R(1), None(), "invalid type for -= lhs=[ 1,2 ] (type=2), rhs=1 (type=0)"},
      {kSubAssign, U(), R(1), None(), "unable to add undefined to a string"},
      // *= : a number times a string repeats it; a string times anything is
      // a type error.
      {kMulAssign, R(3), S("ab"), S("ababab")},
      {kMulAssign, R(2.9), S("ab"), S("abab")},
      {kMulAssign, R(0), S("ab"), S("")},
      {kMulAssign, R(-2), S("ab"), S("")},
      {kMulAssign, I32(2), S("x"), S("xx")},
      {kMulAssign, I64(3), S("x"), S("xxx")},
      {kMulAssign, B(1), S("ab"), S("ab")},
      {kMulAssign, R(2), NullText(), S("")},
      {kMulAssign, S("ab"), R(3), None(), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
      {kMulAssign, S("ab"), S("cd"), None(), "invalid type for *= lhs=ab (type=1), rhs=cd (type=1)"},
      {kMulAssign, R(1.5), I32(2), R(3)},
      {kMulAssign, B(1), R(4), B(4)},
      {kMulAssign, I32(3), I64(5000000000LL), I64(15000000000LL)},
      {kMulAssign, I32(-3), I64(5), I64(-15)},
      {kMulAssign, I64(5000000000LL), I32(3), I64(15000000000LL)},
      {kMulAssign, I32(65536), I32(65536), I32(0)},
      {kMulAssign, I32(3), R(0.5), R(1.5)},
      {kMulAssign, I32(3), B(1), R(3)},
      {kMulAssign, I64(3), I64(-4), I64(-12)},
      {kMulAssign, I64(3), R(0.5), R(1.5)},
      {kMulAssign, Arr(), R(2), None(), "invalid type for *= lhs=[ 1,2 ] (type=2), rhs=2 (type=0)"},
      {kMulAssign, U(), R(2), None(), "unable to add undefined to a string"},
      // /= : doubles divide freely; integers truncate and refuse 0.
      {kDivAssign, R(7), R(2), R(3.5)},
      {kDivAssign, R(1), R(0), R(kInf)},
      {kDivAssign, R(0), I32(0), R(kNaN)},
      {kDivAssign, B(1), R(4), B(0.25)},
      {kDivAssign, R(1), NullPtr(), None(), "invalid type for /= lhs=1 (type=0), rhs=null (type=3)"},
      {kDivAssign, S("7"), R(2), R(3.5)},
      {kDivAssign, S("7"), NullPtr(), R(kInf)},
      {kDivAssign, I32(7), I32(2), I32(3)},
      {kDivAssign, I32(-7), I32(2), I32(-3)},
      {kDivAssign, I32(7), I64(2), I64(3)},
      {kDivAssign, I32(7), R(2), R(3.5)},
      {kDivAssign, I32(7), S("2"), R(3.5)},
      {kDivAssign, I32(7), R(0), R(kInf)},
      {kDivAssign, I32(7), I32(0), None(), "unable to divide by 0"},
      {kDivAssign, I32(7), I64(0), None(), "unable to divide by 0"},
      {kDivAssign, I64(7), I64(0), None(), "unable to divide by 0"},
      {kDivAssign, I64(7), I32(0), None(), "unable to divide by 0"},
      {kDivAssign, I32(INT32_MIN), I32(-1), I32(INT32_MIN)},
      {kDivAssign, I32(INT32_MIN), I64(-1), I64(2147483648LL)},
      {kDivAssign, I64(INT64_MIN), I64(-1), I64(INT64_MIN)},
      {kDivAssign, I64(INT64_MIN), I32(-1), I64(INT64_MIN)},
      {kDivAssign, I64(7), I64(2), I64(3)},
      {kDivAssign, I64(7), I32(-2), I64(-3)},
      {kDivAssign, I64(7), R(2), R(3.5)},
      {kDivAssign, I64(7), NullPtr(), None(), "invalid type for /= lhs=7 (type=10), rhs=null (type=3)"},
      {kDivAssign, Arr(), R(1), None(), "invalid type for /= lhs=[ 1,2 ] (type=2), rhs=1 (type=0)"},
      // %= : remainder of truncated division; a zero divisor is an error.
      {kModAssign, R(-7), R(3), R(-1)},
      {kModAssign, R(7.5), R(2), R(1.5)},
      {kModAssign, B(1), R(0.75), B(0.25)},
      {kModAssign, R(1), R(0), None(), "unable to mod by 0"},
      {kModAssign, R(1), NullPtr(), None(), "invalid type for %= lhs=1 (type=0), rhs=null (type=3)"},
      {kModAssign, S("7"), R(3), R(1)},
      {kModAssign, S("7"), I32(0), None(), "unable to mod by 0"},
      {kModAssign, I32(-7), I32(3), I32(-1)},
      {kModAssign, I32(7), I64(3), I64(1)},
      {kModAssign, I32(7), R(2.5), R(2)},
      {kModAssign, I32(7), I32(0), None(), "unable to mod by 0"},
      {kModAssign, I32(7), I64(0), None(), "unable to mod by 0"},
      {kModAssign, I32(7), R(0), None(), "unable to mod by 0"},
      {kModAssign, I32(7), NullPtr(), None(), "invalid type for %= lhs=7 (type=7), rhs=null (type=3)"},
      {kModAssign, I32(INT32_MIN), I32(-1), I32(0)},
      {kModAssign, I64(INT64_MIN), I64(-1), I64(0)},
      {kModAssign, I64(INT64_MIN), I32(-1), I64(0)},
      {kModAssign, I64(-7), I64(3), I64(-1)},
      {kModAssign, I64(7), I32(4), I64(3)},
      {kModAssign, I64(7), R(2), R(1)},
      {kModAssign, I64(7), I32(0), None(), "unable to mod by 0"},
      {kModAssign, I64(7), NullPtr(), None(), "invalid type for %= lhs=7 (type=10), rhs=null (type=3)"},
      {kModAssign, Arr(), R(1), None(), "invalid type for %= lhs=[ 1,2 ] (type=2), rhs=1 (type=0)"},
      // Two-operand forms: an int on the left becomes a number first; an int
      // on the right of -, *, / and % becomes a number too.
      {kAddVV, S("a"), S("b"), S("ab")},
      {kAddVV, NullText(), S("b"), S("b")},
      {kAddVV, R(0.5), R(2), R(2.5)},
      {kAddVV, I32(2), I32(3), I32(5)},
      {kAddVI, I32(1), I32(1), I32(2)},
      {kAddVI, S("5"), I32(1), None(), "unable to add a number to string"},
      {kAddIV, I32(1), I32(1), R(2)},
      {kAddIV, I32(1), S("5"), R(6)},
      {kSubVV, I32(5), I32(7), I32(-2)},
      {kSubVV, R(0.5), R(2), R(-1.5)},
      {kSubVI, S("5"), I32(2), R(3)},
      {kSubVI, I32(5), I32(2), R(3)},
      {kSubIV, I32(10), S("4"), R(6)},
      {kMulVV, R(2), S("ab"), S("abab")},
      {kMulVV, R(0.5), R(3), R(1.5)},
      {kMulVI, S("ab"), I32(3), None(), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
      {kMulVI, I32(4), I32(3), R(12)},
      {kMulIV, I32(3), S("ab"), S("ababab")},
      {kMulVR, I32(3), R(0.5), R(1.5)},
      {kDivVR, I32(7), R(2), R(3.5)},
      {kDivVR, R(1), R(0), R(kInf)},
      {kModVI, R(-7), I32(3), R(-1)},
      {kModVI, I32(7), I32(2), R(1)},
      {kModVI, R(1), I32(0), None(), "unable to mod by 0"},
      {kModVI, S("1"), I32(0), None(), "unable to mod by 0"},
      {kModVI, I32(1), I32(0), None(), "unable to mod by 0"},
      {kModVI, I64(1), I32(0), None(), "unable to mod by 0"},
  };
  // Each row gets its own operands plus separately made copies (before, right_before) that no
  // operator touches, so changes can be detected afterwards.
  for (const Row& row : rows) {
    Made left(row.left);
    Made right(row.right);
    Made before(row.left);
    Made right_before(row.right);
    SCOPED_TRACE(testing::Message() << Describe(left.value) << " " << kOpNames[row.op] << " "
                                    << Describe(right.value));
    Made out;
    // RaisedMessage returns the empty string when nothing is raised, which is what the success
    // branch expects.
    std::string message =
        RaisedMessage([&] { Apply(row.op, row.left, &left.value, row.right, &right.value, &out.value); });
    if (row.error != nullptr) {
      EXPECT_EQ(message, row.error);
      // Out is only filled after the operator returns, so a raise must leave it undefined.
      EXPECT_EQ(RValue_Kind(&out.value), KIND_UNDEFINED);
    } else {
      EXPECT_EQ(message, "");
      Made expected(row.expected);
      EXPECT_TRUE(SameValue(out.value, expected.value)) << "gave " << Describe(out.value);
    }
    // A failed step leaves the left operand alone; two-operand forms never
    // touch either operand.
    if (row.error != nullptr || !IsCompound(row.op)) {
      // Arrays and structs are skipped because before holds a separately made one, so the payload
      // comparison in SameValue could not match even when left is untouched.
      bool array_or_object = row.left.kind == KIND_ARRAY || row.left.kind == KIND_OBJECT;
      if (!array_or_object) {
        EXPECT_TRUE(SameValue(left.value, before.value)) << Describe(left.value);
      }
    }
    // The right operand is checked after every row, compound or not, except when it is an array or
    // struct, for the same reason as the left.
    if (row.right.kind != KIND_ARRAY && row.right.kind != KIND_OBJECT) {
      EXPECT_TRUE(SameValue(right.value, right_before.value));
    }
  }
}

// With errors suppressed the operators go on: a failed integer step keeps
// the left operand, a double remainder by 0 is NaN, and nothing traps.
TEST_F(ValueOpsTest, SuppressedErrorsLeaveIntegerOperandsAndGiveNaNForDoubles) {
  struct Case {
    Op op;
    V left;
    V right;
    V expected;
  };
  // With errors suppressed, integer division or remainder by 0 keeps the left value, such as
  // INT32_MIN. A double remainder by 0 gives NaN, even when the left operand is the string "9" or
  // an int32. S("abc") -= 1 gives R(-1), so the unparsable string counts as 0. A string += or *= a
  // number leaves the string as it was.
  const Case cases[] = {
      {kDivAssign, I32(INT32_MIN), I32(0), I32(INT32_MIN)},
      {kDivAssign, I64(INT64_MIN), I64(0), I64(INT64_MIN)},
      {kModAssign, I32(INT32_MIN), I32(0), I32(INT32_MIN)},
      {kModAssign, I64(9), I32(0), I64(9)},
      {kModAssign, R(9), R(0), R(kNaN)},
      {kModAssign, S("9"), R(0), R(kNaN)},
      {kModAssign, I32(9), R(0), R(kNaN)},
      {kAddAssign, S("x"), R(1), S("x")},
      {kMulAssign, S("x"), R(2), S("x")},
      {kAddAssign, U(), R(1), U()},
      {kSubAssign, S("abc"), R(1), R(-1)},
  };
  for (const Case& c : cases) {
    Made left(c.left);
    Made right(c.right);
    SCOPED_TRACE(testing::Message() << Describe(left.value) << " " << kOpNames[c.op] << " "
                                    << Describe(right.value));
    Made out;
    // The error must still be reported through the suppressed path. Only left is checked
    // afterwards, because for compound operators it holds the outcome.
    EXPECT_TRUE(test_support::ReportsError(
        [&] { Apply(c.op, c.left, &left.value, c.right, &right.value, &out.value); }));
    Made expected(c.expected);
    EXPECT_TRUE(SameValue(left.value, expected.value)) << "gave " << Describe(left.value);
  }
}

TEST_F(ValueOpsTest, JoiningMakesANewStringAndLeavesSharersAlone) {
  Made a(S("hex"));
  RValue shared;
  // Gives the string record a second holder before the join.
  RValue_CopyConstruct(&shared, &a.value);
  // Both operands are the same value, so the join has to read the old text while building the new
  // one.
  RValue_AddAssign(&a.value, &a.value);
  EXPECT_EQ(TextOf(a.value), "hexhex");
  EXPECT_EQ(TextOf(shared), "hex");
  // A count of 1 on each record shows that the join made a new record for a and left the shared
  // one with only its other holder.
  EXPECT_EQ(shared.str->ref_count, 1);
  EXPECT_EQ(a.value.str->ref_count, 1);
  RValue_Free(&shared);

  Made sum;
  Made tail(S("!"));
  // The two-operand form writes only into sum, so a keeps its record and count.
  RValue_Add_VV(&sum.value, &a.value, &tail.value);
  EXPECT_EQ(TextOf(sum.value), "hexhex!");
  EXPECT_EQ(TextOf(a.value), "hexhex");
  EXPECT_EQ(a.value.str->ref_count, 1);
}

TEST_F(ValueOpsTest, ComparisonsWithAnIntUseTheMathEpsilon) {
  struct Case {
    V value;
    int32_t n;
    bool equals;
    bool greater;
  };
  // The default epsilon is 1e-5. So 1.000001 equals 1 and is not greater, 1.0001 differs by 1e-4
  // and counts as greater, and 0.9999 is neither. Strings are read as numbers first. Undefined
  // against 0 is neither equal nor greater.
  const Case cases[] = {
      {R(1.000001), 1, true, false},
      {R(1.0001), 1, false, true},
      {R(0.9999), 1, false, false},
      {I32(2), 1, false, true},
      {I64(-5), -5, true, false},
      {B(1), 1, true, false},
      {S("1"), 1, true, false},
      {S("2"), 1, false, true},
      {U(), 0, false, false},
  };
  for (const Case& c : cases) {
    Made v(c.value);
    SCOPED_TRACE(Describe(v.value) + " vs " + std::to_string(c.n));
    EXPECT_EQ(RValue_EqualsInt(&v.value, c.n), c.equals);
    EXPECT_EQ(RValue_GreaterInt(&v.value, c.n), c.greater);
  }
  Made near(R(1.0001));
  // Widened to 0.001, the same 1.0001 now falls within the epsilon, so it equals 1 and is no
  // longer greater. TearDown sets the epsilon back.
  Math_SetEpsilon(0.001);
  EXPECT_TRUE(RValue_EqualsInt(&near.value, 1));
  EXPECT_FALSE(RValue_GreaterInt(&near.value, 1));
}

TEST_F(ValueOpsTest, ArrayElementReadsInBoundsAndReportsTheRest) {
  // Used only as a pointer value that the array's owner field is compared against.
  void* const owner = reinterpret_cast<void*>(0x40);
  Made a(Arr());
  // The owner is cleared and the current owner set, so the later check shows that a read stamps
  // the array with the current owner.
  a.value.arr->owner = nullptr;
  CurrentArrayOwner = owner;
  RValue* item = RValue_ArrayElement(&a.value, 1);
  // The element comes back as a pointer into the array's own storage, not as a copy.
  ASSERT_EQ(item, a.value.arr->GetItem(1));
  EXPECT_EQ(item->real, 2.0);
  EXPECT_EQ(a.value.arr->owner, owner);

  // Index 2 is one past the two items, and -1 is below 0. Both report the requested index and the
  // size 2.
  EXPECT_EQ(RaisedMessage([&] { RValue_ArrayElement(&a.value, 2); }),
            "index out of bounds request 2 maximum size is 2");
  EXPECT_EQ(RaisedMessage([&] { RValue_ArrayElement(&a.value, -1); }),
            "index out of bounds request -1 maximum size is 2");
  Made number(R(3));
  EXPECT_EQ(RaisedMessage([&] { RValue_ArrayElement(&number.value, 0); }),
            "trying to index variable that is not an array");

  // While errors are suppressed, an out-of-range index gives null. A non-array value, or an
  // array-kind value with no storage, gives back the value itself. Pending confirms that an error
  // was still recorded.
  ErrorSuppressScope suppressed;
  EXPECT_EQ(RValue_ArrayElement(&a.value, INT32_MIN), nullptr);
  EXPECT_EQ(RValue_ArrayElement(&number.value, 0), &number.value);
  // Built field by field, so the value has array kind but no array behind it.
  RValue empty;
  empty.arr = nullptr;
  empty.flags = 0;
  empty.kind = KIND_ARRAY;
  EXPECT_EQ(RValue_ArrayElement(&empty, 0), &empty);
  EXPECT_TRUE(suppressed.Pending());
}

// The source may be kept alive only by the destination: a borrowed bit copy
// of the destination's string, or the destination's own text.
TEST_F(ValueOpsTest, AssignmentsSurviveSourcesOwnedByTheDestination) {
  Made dest(S("queen"));
  RValue borrowed = dest.value;  // no reference of its own
  // The source is a copy of dest's own string that holds no reference of its own. A count of 1
  // afterwards shows that the string survived releasing dest's old value and that no extra
  // reference was added.
  RValue_Assign(&dest.value, &borrowed);
  EXPECT_EQ(TextOf(dest.value), "queen");
  EXPECT_EQ(dest.value.str->ref_count, 1);
  // Self-assignment must leave the count unchanged.
  RValue_AssignOther(&dest.value, &dest.value);
  EXPECT_EQ(dest.value.str->ref_count, 1);

  // The new text points into the string that dest is about to release, so it has to be taken
  // before the old record goes.
  RValue_AssignString(&dest.value, dest.value.str->text + 1);
  EXPECT_EQ(TextOf(dest.value), "ueen");

  Made a(Arr());
  // The source is an item that lives inside the array being replaced. The expected real 1 shows
  // that the item was read before the array was freed.
  RValue_Assign(&a.value, a.value.arr->GetItem(0));
  EXPECT_TRUE(SameValue(a.value, test_support::Real(1)));
}

// --- A native function written as compiled game code ----------------------
//
//   function describe_bee(n) {
//     var bee = { name: "bee", count: n };
//     bee.count += 1;
//     var text = bee.name + "#" + string(bee.count) + " " + bee.count * "z";
//     if (bee.count == 3) text += "!";
//     if (bee.count > 3) text += "?";
//     return text;
//   }

int32_t g_NameId = -1;
// These are filled by CompiledScriptTest::SetUp and stay -1 until then. The script function uses
// them as struct slot ids and as the builtin's index.
int32_t g_CountId = -1;
int32_t g_StringIndex = -1;

// The "string" builtin as a test stand-in: the text of its argument.
void Builtin_String(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StringBuilder text;
  StringBuilder_AppendValue(&text, &args[0]);
  // A builder with nothing appended may have no buffer, so a null buffer gives the empty string.
  RValue_SetString(&result, text.data != nullptr ? text.data : "");
  text.Free();
}

// A local of compiled code: released on every exit.
struct Local {
  Local() { RValue_SetUndefined(&v); }
  // Locals are destroyed in reverse order. If an operator raises partway through the script
  // function, every temporary made so far is still released.
  ~Local() { RValue_Free(&v); }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  RValue v;
};

RValue& vsl_Script_describe_bee(CInstance* self, CInstance* other, RValue& result, int32_t,
                                RValue** args) {
  // The tests expect g_CallTraceHead to be null both after a normal return and after a raise, so
  // this scope must pop its frame on both paths.
  CallTraceScope trace("vsl_Script_describe_bee", 2);
  Local bee;
  RValue_SetNewObject(&bee.v);
  // Brackets the slot writes while the new struct is held only by this local. Pop(1) undoes
  // exactly this one push.
  GCOwner_Push(bee.v.obj);
  RValue_AssignString(bee.v.obj->GetOrCreateSlot(g_NameId), "bee");
  RValue_Assign(bee.v.obj->GetOrCreateSlot(g_CountId), args[0]);
  GCOwner_Pop(1);

  trace.SetLine(3);
  RValue_AddAssignInt(bee.v.obj->GetMemberSlot(g_CountId), 1);

  trace.SetLine(4);
  Local count_text;
  RValue* call_args[] = {bee.v.obj->GetMemberSlot(g_CountId)};
  // The builtin is called by its registered index, and its text lands in count_text: "3" for a
  // count of 3, "4.50" for 4.5.
  VM_CallBuiltin(self, other, count_text.v, 1, g_StringIndex, call_args);
  Local hash;
  Local space;
  RValue_AssignString(&hash.v, "#");
  RValue_AssignString(&space.v, " ");
  Local z;
  RValue_AssignString(&z.v, "z");
  Local t1, t2, t3, t4, zs;
  RValue_Add_VV(&t1.v, bee.v.obj->GetMemberSlot(g_NameId), &hash.v);
  RValue_Add_VV(&t2.v, &t1.v, &count_text.v);
  RValue_Add_VV(&t3.v, &t2.v, &space.v);
  // Number times string repeats the string: a count of 3 gives "zzz", and 4.5 is truncated to 4
  // and gives "zzzz".
  RValue_Mul_VV(&zs.v, bee.v.obj->GetMemberSlot(g_CountId), &z.v);
  RValue_Add_VV(&t4.v, &t3.v, &zs.v);
  Local text;
  RValue_Assign(&text.v, &t4.v);

  trace.SetLine(5);
  Local mark;
  // The comparison uses the math epsilon, so a count within 1e-5 of 3 takes this branch.
  if (RValue_EqualsInt(bee.v.obj->GetMemberSlot(g_CountId), 3)) {
    RValue_AssignString(&mark.v, "!");
    RValue_AddAssign(&text.v, &mark.v);
  }
  trace.SetLine(6);
  if (RValue_GreaterInt(bee.v.obj->GetMemberSlot(g_CountId), 3)) {
    RValue_AssignString(&mark.v, "?");
    RValue_AddAssign(&text.v, &mark.v);
  }
  RValue_CopyConstruct(&result, &text.v);
  return result;
}

class CompiledScriptTest : public ValueOpsTest {
 protected:
  // The function table is cleared before registering "string" so the index lookup is repeatable.
  // FindOrAdd gives the same slot ids when the names already exist.
  void SetUp() override {
    ValueOpsTest::SetUp();
    Code_Function_Free();
    Code_Function_Register("string", Builtin_String, 1, false);
    ASSERT_TRUE(Code_Function_Find("string", &g_StringIndex));
    g_NameId = Code_Variable_FindOrAdd("name");
    g_CountId = Code_Variable_FindOrAdd("count");
  }
  void TearDown() override {
    // Clears the table so that the registered "string" entry does not reach other tests.
    Code_Function_Free();
    ValueOpsTest::TearDown();
  }

  std::string Run(const V& argument) {
    Made arg(argument);
    RValue* args[] = {&arg.value};
    Made result;
    vsl_Script_describe_bee(nullptr, nullptr, result.value, 1, args);
    // The text is taken before result's Made frees the value.
    return TextOf(result.value);
  }
};

TEST_F(CompiledScriptTest, BuildsAStructCallsABuiltinAndJoinsStrings) {
  // Argument 2 becomes count 3, giving "bee#3 zzz" plus "!". 3.5 becomes 4.5, printed as "4.50",
  // with four z's and "?" because it is greater than 3. 0 becomes 1, giving "bee#1 z" with no
  // mark.
  EXPECT_EQ(Run(I32(2)), "bee#3 zzz!");
  EXPECT_EQ(Run(R(3.5)), "bee#4.50 zzzz?");
  EXPECT_EQ(Run(I64(0)), "bee#1 z");
  EXPECT_EQ(g_CallTraceHead, nullptr);
}

TEST_F(CompiledScriptTest, AnOperatorErrorUnwindsThroughTheFunction) {
  EXPECT_EQ(RaisedMessage([&] { Run(S("2")); }), "unable to add a number to string");
  EXPECT_EQ(g_CallTraceHead, nullptr);
}

}  // namespace
