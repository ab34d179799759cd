// The value comparison shared by the data structures, the array builtins and
// compiled code: one rule per pair of kinds, picked from a table.
#include "runner/core/foundation/value_compare.h"

#include <cmath>
#include <cstring>

#include "runner/base/int_arith.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"

// Default that ValueCompare_Reset restores; DS_SetPrecision replaces it with an absolute value.
double g_DSPrecision = 1e-8;
double g_MathEpsilon = 1e-5;

// The sign is dropped, so -0.001 is stored and returned as 0.001.
double DS_SetPrecision(double x) {
  g_DSPrecision = std::fabs(x);
  return g_DSPrecision;
}

// Unlike DS_SetPrecision, the value is kept as given, sign included.
void Math_SetEpsilon(double epsilon) { g_MathEpsilon = epsilon; }

namespace {

// One entry per rule; a pair that two kinds share in both orders has one
// entry per order where the difference is taken a - b.
enum Rule : uint8_t {
  // No rule for the pair: RValue_Compare falls through to its final answer, -1 when a is a number
  // and 1 otherwise.
  kOther,
  kRealReal,
  kRealInt32,
  kInt32Real,
  kRealInt64,
  kInt64Real,
  kBoolInt32,
  kInt32Bool,
  kBoolInt64,
  kInt64Bool,
  kInt32Int32,
  kWideInt,
  kStrStr,
  kStrReal,
  kRealStr,
  kStrInt32,
  kInt32Str,
  kStrInt64,
  kInt64Str,
  kStrBool,
  kBoolStr,
  kAddress,
  kArrArr,
  kArrUndef,
  kUndefArr,
  kArrScalar,
  kUndefScalar,
  kUndefUndef,
};

// Kinds an array or undefined meets with a fixed answer, and those that make
// an unset operand an error.
constexpr bool IsScalarOrObject(uint32_t k) {
  // Strings, pointers, undefined, unset and arrays are outside this set.
  return k == KIND_NUMBER || k == KIND_OBJECT || k == KIND_INT32 || k == KIND_INT64 ||
         k == KIND_BOOL;
}
// An unset operand against a string, pointer or undefined is not reported.
constexpr bool IsUnsetError(uint32_t k) {
  return IsScalarOrObject(k) || k == KIND_ARRAY || k == KIND_UNSET;
}
constexpr bool IsRealOrBool(uint32_t k) { return k == KIND_NUMBER || k == KIND_BOOL; }
constexpr bool IsInteger(uint32_t k) { return k == KIND_INT32 || k == KIND_INT64; }

// The tests run in order. A bool holds its value in `real`, so bool–bool, bool–real and real–bool
// all take kRealReal before any integer rule is tried.
constexpr Rule RuleFor(uint32_t a, uint32_t b) {
  if (IsRealOrBool(a) && IsRealOrBool(b)) return kRealReal;
  if (a == KIND_NUMBER && b == KIND_INT32) return kRealInt32;
  if (a == KIND_INT32 && b == KIND_NUMBER) return kInt32Real;
  if (a == KIND_NUMBER && b == KIND_INT64) return kRealInt64;
  if (a == KIND_INT64 && b == KIND_NUMBER) return kInt64Real;
  if (a == KIND_BOOL && b == KIND_INT32) return kBoolInt32;
  if (a == KIND_INT32 && b == KIND_BOOL) return kInt32Bool;
  if (a == KIND_BOOL && b == KIND_INT64) return kBoolInt64;
  if (a == KIND_INT64 && b == KIND_BOOL) return kInt64Bool;
  if (a == KIND_INT32 && b == KIND_INT32) return kInt32Int32;
  // Covers int32–int64 in both orders and int64–int64. Int32–int32 was taken just above.
  if (IsInteger(a) && IsInteger(b)) return kWideInt;
  if (a == KIND_STRING) {
    switch (b) {
      case KIND_STRING: return kStrStr;
      case KIND_NUMBER: return kStrReal;
      case KIND_INT32: return kStrInt32;
      case KIND_INT64: return kStrInt64;
      case KIND_BOOL: return kStrBool;
      default: return kOther;
    }
  }
  if (b == KIND_STRING) {
    switch (a) {
      case KIND_NUMBER: return kRealStr;
      case KIND_INT32: return kInt32Str;
      case KIND_INT64: return kInt64Str;
      case KIND_BOOL: return kBoolStr;
      default: return kOther;
    }
  }
  if ((a == KIND_PTR && b == KIND_PTR) || (a == KIND_OBJECT && b == KIND_OBJECT)) {
    return kAddress;
  }
  if (a == KIND_ARRAY && b == KIND_ARRAY) return kArrArr;
  if (a == KIND_ARRAY && b == KIND_UNDEFINED) return kArrUndef;
  if (a == KIND_UNDEFINED && b == KIND_ARRAY) return kUndefArr;
  // An array against a string or a pointer is not caught here, because the string tests above
  // answer kOther first.
  if ((a == KIND_ARRAY && IsScalarOrObject(b)) || (b == KIND_ARRAY && IsScalarOrObject(a))) {
    return kArrScalar;
  }
  if ((a == KIND_UNDEFINED && IsScalarOrObject(b)) ||
      (b == KIND_UNDEFINED && IsScalarOrObject(a))) {
    return kUndefScalar;
  }
  if (a == KIND_UNDEFINED && b == KIND_UNDEFINED) return kUndefUndef;
  return kOther;
}

// Filled at compile time for kinds 0 to 15, indexed a * 16 + b; RValue_Compare sends larger kinds
// to kOther.
struct RuleTable {
  uint8_t rule[256];
  constexpr RuleTable() : rule() {
    for (uint32_t a = 0; a < 16; ++a) {
      for (uint32_t b = 0; b < 16; ++b) rule[a * 16 + b] = RuleFor(a, b);
    }
  }
};
constexpr RuleTable kRules;

// Squeezes a difference to -1, 0 or 1.
int32_t Sign32(int32_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }
int32_t Sign64(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Two infinities of the same sign differ by NaN; they count as equal.
double RealDifference(double a, double b) {
  double d = a - b;
  if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
  return d;
}

// With epsilon 1e-5, d = 3e-6 gives 0 and d = -0.5 gives -1. NaN fails both tests and gives 1.
int32_t WithinEpsilon(double d, double epsilon) {
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// Exact: a string read as a number never gets the tolerance.
int32_t Exact(double d) {
  if (d == 0.0) return 0;
  return d < 0 ? -1 : 1;
}

const char* TextOf(const RValue* v) {
  return v->str != nullptr ? v->str->text : nullptr;
}

// Unsigned bytes; a missing text equals the empty one and is greater than
// any other, on either side.
int32_t CompareTexts(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    const char* other = a == nullptr ? b : a;
    return other == nullptr || other[0] == '\0' ? 0 : 1;
  }
  return Sign32(std::strcmp(a, b));
}

// The lower address ranks greater: 0x1000 against 0x2000 gives 1.
int32_t CompareAddresses(const void* a, const void* b) {
  auto pa = reinterpret_cast<uintptr_t>(a);
  auto pb = reinterpret_cast<uintptr_t>(b);
  if (pa == pb) return 0;
  return pa < pb ? 1 : -1;
}

}  // namespace

// The answer is -1, 0 or 1, or -2 for undefined against a scalar or object. Kinds are checked for
// unset before the table is consulted.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report_errors) {
  uint32_t ka = RValue_Kind(a);
  uint32_t kb = RValue_Kind(b);
  if (ka == KIND_UNSET || kb == KIND_UNSET) {
    if (IsUnsetError(ka) && IsUnsetError(kb)) {
      VM_ReportError("Cannot compare unset variables");
      return 0;
    }
    return ka == KIND_NUMBER ? -1 : 1;
  }
  // Kinds of 16 or above have no table row and take kOther.
  Rule rule = ka < 16 && kb < 16 ? Rule(kRules.rule[ka * 16 + kb]) : kOther;
  bool failed = false;
  switch (rule) {
    case kRealReal:
      return WithinEpsilon(RealDifference(a->real, b->real), epsilon);
    case kRealInt32:
    case kInt32Real: {
      // Both sides are rounded to float. The int32 16777217 and the real 16777216.0 both become
      // 16777216f, so they compare equal even with epsilon 0.
      float fa = ka == KIND_INT32 ? float(a->i32) : float(a->real);
      float fb = kb == KIND_INT32 ? float(b->i32) : float(b->real);
      float d = fa - fb;
      return WithinEpsilon(double(d), epsilon);
    }
    case kRealInt64:
      // The int64 becomes a double and loses its low bits above 2^53.
      return WithinEpsilon(a->real - double(b->i64), epsilon);
    case kInt64Real:
      return WithinEpsilon(double(a->i64) - b->real, epsilon);
    case kBoolInt32:
      // The bool's real is truncated to an int32 before the integer subtraction.
      return Sign32(IntArith_Sub32(IntArith_TruncInt32(a->real), b->i32));
    case kInt32Bool:
      return Sign32(IntArith_Sub32(a->i32, IntArith_TruncInt32(b->real)));
    case kBoolInt64:
      return Sign64(IntArith_Sub64(IntArith_TruncInt64(a->real), b->i64));
    case kInt64Bool:
      return Sign64(IntArith_Sub64(a->i64, IntArith_TruncInt64(b->real)));
    case kInt32Int32:
      return Sign32(IntArith_Sub32(a->i32, b->i32));
    case kWideInt: {
      // An int32 side is widened so that both subtract as int64.
      int64_t x = ka == KIND_INT32 ? int64_t(a->i32) : a->i64;
      int64_t y = kb == KIND_INT32 ? int64_t(b->i32) : b->i64;
      return Sign64(IntArith_Sub64(x, y));
    }
    case kStrStr:
      return CompareTexts(TextOf(a), TextOf(b));
    case kStrReal: {
      double x = String_ToReal(TextOf(a), report_errors, &failed);
      // A text that fails to read ranks greater whichever side it is on. A read that succeeds is
      // compared with no epsilon.
      return failed ? 1 : Exact(RealDifference(x, b->real));
    }
    case kRealStr: {
      double y = String_ToReal(TextOf(b), report_errors, &failed);
      return failed ? 1 : Exact(RealDifference(a->real, y));
    }
    case kStrInt32: {
      // The int64 read is cut to int32 by the cast before subtracting.
      auto x = int32_t(String_ToInt64(TextOf(a), report_errors, &failed));
      return failed ? 1 : Sign32(IntArith_Sub32(x, b->i32));
    }
    case kInt32Str: {
      auto y = int32_t(String_ToInt64(TextOf(b), report_errors, &failed));
      return failed ? 1 : Sign32(IntArith_Sub32(a->i32, y));
    }
    case kStrInt64: {
      int64_t x = String_ToInt64(TextOf(a), report_errors, &failed);
      return failed ? 1 : Sign64(IntArith_Sub64(x, b->i64));
    }
    case kInt64Str: {
      int64_t y = String_ToInt64(TextOf(b), report_errors, &failed);
      return failed ? 1 : Sign64(IntArith_Sub64(a->i64, y));
    }
    case kStrBool: {
      int32_t x = String_ToBool(TextOf(a), report_errors, &failed) ? 1 : 0;
      return failed ? 1 : Sign32(IntArith_Sub32(x, IntArith_TruncInt32(b->real)));
    }
    case kBoolStr: {
      int32_t y = String_ToBool(TextOf(b), report_errors, &failed) ? 1 : 0;
      return failed ? 1 : Sign32(IntArith_Sub32(IntArith_TruncInt32(a->real), y));
    }
    case kAddress:
      return CompareAddresses(a->ptr, b->ptr);
    case kArrArr:
      // Equal only when both operands are the same non-null block; two null arrays give 1.
      return a->arr != nullptr && a->arr == b->arr ? 0 : 1;
    case kArrUndef:
      // Undefined equals only a null array.
      return a->arr != nullptr ? 1 : 0;
    case kUndefArr:
      return b->arr != nullptr ? 1 : 0;
    case kArrScalar:
      // The error is raised only when report_errors is set, but 1 is returned either way.
      if (report_errors) VM_ReportError("Illegal array use");
      return 1;
    case kUndefScalar:
      // -2 lies outside -1..1, so callers can tell this pair apart from an ordering.
      return -2;
    case kUndefUndef:
      return 0;
    case kOther:
      break;
  }
  // Reached for kOther. A number against a pointer gives -1, and a pointer against a number gives
  // 1.
  return ka == KIND_NUMBER ? -1 : 1;
}

// Puts back the defaults given at the top of the file.
void ValueCompare_Reset() {
  g_DSPrecision = 1e-8;
  g_MathEpsilon = 1e-5;
}
