// One table of operator cases for the two sets of rules that compute with
// script values: the value operators of compiled code and the typed way of
// the interpreter's instructions. Each row gives an operator, the two
// operands and what each side gives. Where the rules agree the row says it
// once; where they differ, as the interpreter's rules list it, the row gives
// both, so that neither side can drift from what the row pins.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/value_rows.h"

namespace operator_cases {

using namespace value_rows;

enum class Op {
  kAdd,       // compiled left + right (RValue_Add_VV); "add.v.v"
  kSub,       // RValue_Sub_VV; "sub.v.v"
  kMul,       // RValue_Mul_VV; "mul.v.v"
  kDiv,       // left /= right; "div.v.v"
  kMod,       // left %= right; "mod.v.v"
  kEqualInt,  // RValue_EqualsInt(left, n); "set.i.v" equal, n the right int
  kGreaterInt,  // RValue_GreaterInt(left, n); "set.i.v" greater-than
};

// What one side gives: a value (a bool for the comparisons), or an error
// (a runtime error of compiled code, a fatal or runtime error of the
// interpreter).
struct Outcome {
  V value;
  bool error = false;
};
inline Outcome Gives(const V& value) { return {value, false}; }
inline Outcome Fails() { return {U(), true}; }

struct OperatorCase {
  Op op;
  V left;
  V right;
  Outcome compiled;
  Outcome interpreted;
};

// A row where both rules give the same.
inline OperatorCase Same(Op op, const V& left, const V& right, const Outcome& both) {
  return {op, left, right, both, both};
}
// A row where the rules differ.
inline OperatorCase Differ(Op op, const V& left, const V& right, const Outcome& compiled,
                           const Outcome& interpreted) {
  return {op, left, right, compiled, interpreted};
}

inline std::vector<OperatorCase> OperatorTable() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const V kTrue = B(1), kFalse = B(0);
  return {
      // "+": numbers, integers that wrap, strings joined.
      Same(Op::kAdd, R(1.5), R(2), Gives(R(3.5))),
      Same(Op::kAdd, R(1), I32(2), Gives(R(3))),
      Same(Op::kAdd, I32(7), R(0.5), Gives(R(7.5))),
      Same(Op::kAdd, I32(2), I32(3), Gives(I32(5))),
      Same(Op::kAdd, I32(INT32_MAX), I32(1), Gives(I32(INT32_MIN))),
      Same(Op::kAdd, I64(1), I32(-2), Gives(I64(-1))),
      Same(Op::kAdd, I64(INT64_MAX), I64(1), Gives(I64(INT64_MIN))),
      Same(Op::kAdd, S("ab"), S("cd"), Gives(S("abcd"))),
      Same(Op::kAdd, S("ab"), R(1), Fails()),
      Same(Op::kAdd, U(), R(1), Fails()),
      Same(Op::kAdd, R(1), U(), Fails()),
      // A string on the right: compiled code reads it as a real; the typed
      // way cuts its number to an int32 when the left is a double.
      Differ(Op::kAdd, R(1), S("2.5"), Gives(R(3.5)), Gives(R(3))),
      // int32 with int64: compiled "+" keeps an int32, the typed way gives
      // an int64.
      Differ(Op::kAdd, I32(1), I64(0x100000002LL), Gives(I32(3)), Gives(I64(0x100000003LL))),
      // A bool: compiled code keeps its kind, the typed way reads it as a
      // double.
      Differ(Op::kAdd, B(1), R(2), Gives(B(3)), Gives(R(3))),

      // "-": strings read as numbers.
      Same(Op::kSub, R(5), S("2"), Gives(R(3))),
      Same(Op::kSub, R(0.5), R(2), Gives(R(-1.5))),
      Same(Op::kSub, I32(5), I32(7), Gives(I32(-2))),
      Same(Op::kSub, I32(INT32_MIN), I32(1), Gives(I32(INT32_MAX))),
      Same(Op::kSub, I64(5), I32(7), Gives(I64(-2))),
      Same(Op::kSub, I64(INT64_MIN), I64(1), Gives(I64(INT64_MAX))),
      Same(Op::kSub, I32(5), R(0.5), Gives(R(4.5))),
      Same(Op::kSub, S("abc"), R(1), Fails()),
      Same(Op::kSub, U(), R(1), Fails()),
      Differ(Op::kSub, I32(5), I64(7), Gives(I32(-2)), Gives(I64(-2))),

      // "*": a number times a string repeats it.
      Same(Op::kMul, R(3), S("ab"), Gives(S("ababab"))),
      Same(Op::kMul, R(2.9), S("ab"), Gives(S("abab"))),
      Same(Op::kMul, R(-2), S("ab"), Gives(S(""))),
      Same(Op::kMul, I32(2), S("x"), Gives(S("xx"))),
      Same(Op::kMul, S("ab"), R(3), Fails()),
      Same(Op::kMul, R(1.5), I32(2), Gives(R(3))),
      Same(Op::kMul, I32(65536), I32(65536), Gives(I32(0))),
      Same(Op::kMul, I32(3), I64(5000000000LL), Gives(I64(15000000000LL))),
      Same(Op::kMul, I64(3), I64(-4), Gives(I64(-12))),
      Same(Op::kMul, I32(3), B(1), Gives(R(3))),
      Differ(Op::kMul, B(1), R(4), Gives(B(4)), Gives(R(4))),

      // "/": doubles divide freely, integers truncate and refuse 0.
      Same(Op::kDiv, R(7), R(2), Gives(R(3.5))),
      Same(Op::kDiv, R(1), R(0), Gives(R(kInf))),
      Same(Op::kDiv, R(0), I32(0), Gives(R(kNaN))),
      Same(Op::kDiv, S("7"), R(2), Gives(R(3.5))),
      Same(Op::kDiv, I32(7), I32(2), Gives(I32(3))),
      Same(Op::kDiv, I32(-7), I32(2), Gives(I32(-3))),
      Same(Op::kDiv, I32(7), I64(2), Gives(I64(3))),
      Same(Op::kDiv, I32(7), R(2), Gives(R(3.5))),
      Same(Op::kDiv, I32(7), I32(0), Fails()),
      Same(Op::kDiv, I64(7), I64(0), Fails()),
      Same(Op::kDiv, I32(INT32_MIN), I32(-1), Gives(I32(INT32_MIN))),
      Same(Op::kDiv, I64(INT64_MIN), I64(-1), Gives(I64(INT64_MIN))),
      Same(Op::kDiv, I64(7), I32(-2), Gives(I64(-3))),
      Differ(Op::kDiv, B(1), R(4), Gives(B(0.25)), Gives(R(0.25))),

      // "%": the remainder has the dividend's sign; a zero divisor fails.
      Same(Op::kMod, R(-7), R(3), Gives(R(-1))),
      Same(Op::kMod, R(7.5), R(2), Gives(R(1.5))),
      Same(Op::kMod, R(1), R(0), Fails()),
      Same(Op::kMod, S("7"), R(3), Gives(R(1))),
      Same(Op::kMod, I32(-7), I32(3), Gives(I32(-1))),
      Same(Op::kMod, I32(7), I64(3), Gives(I64(1))),
      Same(Op::kMod, I32(7), R(2.5), Gives(R(2))),
      Same(Op::kMod, I32(7), I32(0), Fails()),
      Same(Op::kMod, I32(INT32_MIN), I32(-1), Gives(I32(0))),
      Same(Op::kMod, I64(INT64_MIN), I64(-1), Gives(I64(0))),
      Same(Op::kMod, I64(7), I32(4), Gives(I64(3))),
      // A double divisor below 1e-10 in magnitude is zero to the typed way.
      Differ(Op::kMod, R(1), R(1e-11), Gives(R(std::fmod(1.0, 1e-11))), Fails()),

      // Comparisons with an int, within the math epsilon.
      Same(Op::kEqualInt, R(2), I32(2), Gives(kTrue)),
      Same(Op::kEqualInt, R(2.000001), I32(2), Gives(kTrue)),
      Same(Op::kEqualInt, R(2.001), I32(2), Gives(kFalse)),
      Same(Op::kEqualInt, I32(-5), I32(-5), Gives(kTrue)),
      Same(Op::kEqualInt, I64(5), I32(5), Gives(kTrue)),
      Same(Op::kEqualInt, U(), I32(0), Gives(kFalse)),
      Same(Op::kGreaterInt, R(3), I32(2), Gives(kTrue)),
      Same(Op::kGreaterInt, R(2.000001), I32(2), Gives(kFalse)),
      Same(Op::kGreaterInt, I32(1), I32(2), Gives(kFalse)),
      Same(Op::kGreaterInt, I64(3000000000LL), I32(2), Gives(kTrue)),
      Same(Op::kGreaterInt, U(), I32(-1), Gives(kFalse)),
  };
}

}  // namespace operator_cases
