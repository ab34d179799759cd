// Compiled code's arithmetic on values: the compound operators, which work in
// place with the left operand's kind deciding the rule, and the two-operand
// operators built on them over temporaries.
#include <cmath>
#include <cstring>

#include "runner/base/int_arith.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_ops.h"

namespace {

// Reported when a string left operand meets a non-string right operand, and when an int or real is
// added to a string; left is kept as it was in each case.
constexpr const char* kAddToString = "unable to add a number to string";
constexpr const char* kModByZero = "unable to mod by 0";
// An integer quotient by 0 has no value: the division reports this, worded
// like its modulo counterpart, and leaves the left operand as it was.
constexpr const char* kDivideByZero = "unable to divide by 0";

// The right operand read as a double.
inline double Num(const RValue* v) {
  // A number is read straight from its real field; every other kind goes through RValue_ToReal.
  return RValue_Kind(v) == KIND_NUMBER ? v->real : RValue_ToReal(v);
}

// A released string (or whatever the left operand holds) becomes a number.
inline void BecomeReal(RValue* v, double x) {
  // Frees first, so callers must read anything they need from v, such as the number its string
  // converts to, before calling.
  RValue_Free(v);
  RValue_SetReal(v, x);
}

// A string value with no record, or a record with no text, reads as empty, so Join is never handed
// a null pointer.
inline const char* StringText(const RValue* v) {
  return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
}

// A new record holding a followed by b.
RefCountedString* Join(const char* a, const char* b) {
  size_t la = std::strlen(a);
  size_t lb = std::strlen(b);
  // The second copy takes lb + 1 bytes so b's terminator ends the joined text: "ab" and "c" copy 2
  // bytes, then "c\0", giving "abc".
  RefCountedString* joined = RefCountedString_Alloc(RefCountedString_JoinedLength(la, lb));
  std::memcpy(joined->text, a, la);
  std::memcpy(joined->text + la, b, lb + 1);
  return joined;
}

// left (a string) followed by right (a string) replaces left's string. Both
// texts are read before the release: right may share left's record.
void JoinStrings(RValue* left, const RValue* right) {
  RefCountedString* joined = Join(StringText(left), StringText(right));
  // A string value without a record has nothing to release before it takes the joined one.
  if (left->str != nullptr) RefCountedString_Release(left->str);
  left->str = joined;
}

inline bool IsNumeric(uint32_t kind) {
  // Bool counts as numeric here; only MulAssign's string-repeat rule uses this.
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The finished temporary becomes the result; the temporary is left empty.
inline RValue* Deliver(RValue* result, ValueGuard* t) {
  *result = t->value;
  // Ownership moves by bit copy, so result must be storage with nothing to release; the temporary
  // no longer names what result now holds.
  RValue_SetUndefined(&t->value);
  return result;
}

inline void CopyOf(ValueGuard* t, const RValue* v) { RValue_CopyConstruct(&t->value, v); }
inline void RealOf(ValueGuard* t, double x) { RValue_SetReal(&t->value, x); }

}  // namespace

// A number or bool left keeps its kind and adds the right operand as a double into its real field.
RValue* RValue_AddAssign(RValue* left, const RValue* right) {
  uint32_t rk = RValue_Kind(right);
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL: {
      double x = Num(right);
      left->real += x;
      return left;
    }
    case KIND_STRING:
      // No number-to-text conversion is done for +=; only string plus string joins.
      if (rk != KIND_STRING) {
        VM_ReportError("%s", kAddToString);
        return left;
      }
      JoinStrings(left, right);
      return left;
    case KIND_INT32:
      // A real right turns an int32 left into a real (3 += 0.5 gives the real 3.5); any other
      // right is converted to int32 and added by IntArith_Add32.
      if (rk == KIND_NUMBER) {
        RValue_SetReal(left, double(left->i32) + right->real);
      } else {
        int32_t n = RValue_ToInt32(right);
        left->i32 = IntArith_Add32(left->i32, n);
      }
      return left;
    case KIND_INT64:
      if (rk == KIND_NUMBER) {
        RValue_SetReal(left, double(left->i64) + right->real);
      } else {
        int64_t n = RValue_ToInt64(right);
        left->i64 = IntArith_Add64(left->i64, n);
      }
      return left;
    // Every kind not listed above reports a "+=" type error and leaves left unchanged.
    default:
      RValue_OperatorTypeError("+=", left, right);
      return left;
  }
}

// Unlike RValue_AddAssignReal, an int left keeps its int kind, because n is added as an integer.
RValue* RValue_AddAssignInt(RValue* left, int32_t n) {
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      left->real += double(n);
      return left;
    case KIND_STRING:
      VM_ReportError("%s", kAddToString);
      return left;
    case KIND_INT32:
      left->i32 = IntArith_Add32(left->i32, n);
      return left;
    case KIND_INT64:
      left->i64 = IntArith_Add64(left->i64, n);
      return left;
    default: {
      // A real value is built only so the error text can name the right operand.
      RValue right;
      RValue_SetReal(&right, double(n));
      RValue_OperatorTypeError("+=", left, &right);
      return left;
    }
  }
}

// Int lefts become reals here: int32 7 plus 0.25 gives the real 7.25.
RValue* RValue_AddAssignReal(RValue* left, double x) {
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      left->real += x;
      return left;
    case KIND_STRING:
      VM_ReportError("%s", kAddToString);
      return left;
    case KIND_INT32:
      RValue_SetReal(left, double(left->i32) + x);
      return left;
    case KIND_INT64:
      RValue_SetReal(left, double(left->i64) + x);
      return left;
    default: {
      RValue right;
      RValue_SetReal(&right, x);
      RValue_OperatorTypeError("+=", left, &right);
      return left;
    }
  }
}

// Unlike +=, a string left is not an error: it is read as a number by RValue_ToReal and replaced
// by the real difference.
RValue* RValue_SubAssign(RValue* left, const RValue* right) {
  uint32_t rk = RValue_Kind(right);
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL: {
      double x = Num(right);
      left->real -= x;
      return left;
    }
    case KIND_STRING: {
      // Both operands are read before BecomeReal frees left, since right may be the same value or
      // share its record.
      double a = RValue_ToReal(left);
      double b = Num(right);
      BecomeReal(left, a - b);
      return left;
    }
    case KIND_INT32:
      if (rk == KIND_NUMBER) {
        RValue_SetReal(left, double(left->i32) - right->real);
      } else {
        int32_t n = RValue_ToInt32(right);
        left->i32 = IntArith_Sub32(left->i32, n);
      }
      return left;
    case KIND_INT64:
      if (rk == KIND_NUMBER) {
        RValue_SetReal(left, double(left->i64) - right->real);
      } else {
        int64_t n = RValue_ToInt64(right);
        left->i64 = IntArith_Sub64(left->i64, n);
      }
      return left;
    default:
      RValue_OperatorTypeError("-=", left, right);
      return left;
  }
}

RValue* RValue_MulAssign(RValue* left, const RValue* right) {
  uint32_t lk = RValue_Kind(left);
  uint32_t rk = RValue_Kind(right);
  // A number times a string repeats the string; the reverse is an error.
  if (rk == KIND_STRING && IsNumeric(lk)) {
    RValue_RepeatString(left, right);
    return left;
  }
  switch (lk) {
    case KIND_NUMBER:
    case KIND_BOOL: {
      double x = Num(right);
      left->real = x * left->real;
      return left;
    }
    case KIND_INT32:
      // int32 times int64 widens to an int64 result; int32 times int32 stays int32; any other
      // right gives a real.
      if (rk == KIND_INT64) {
        RValue_SetInt64(left, IntArith_Mul64(left->i32, right->i64));
      } else if (rk == KIND_INT32) {
        left->i32 = IntArith_Mul32(left->i32, right->i32);
      } else {
        double x = Num(right);
        RValue_SetReal(left, double(left->i32) * x);
      }
      return left;
    case KIND_INT64:
      if (rk == KIND_INT64) {
        left->i64 = IntArith_Mul64(left->i64, right->i64);
      } else if (rk == KIND_INT32) {
        left->i64 = IntArith_Mul64(left->i64, right->i32);
      } else {
        double x = Num(right);
        RValue_SetReal(left, double(left->i64) * x);
      }
      return left;
    default:
      RValue_OperatorTypeError("*=", left, right);
      return left;
  }
}

RValue* RValue_DivAssign(RValue* left, const RValue* right) {
  uint32_t rk = RValue_Kind(right);
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL: {
      // A pointer divisor leaves the switch and reports the "/=" type error below.
      if (rk == KIND_PTR) break;
      // A zero divisor gives an infinity or NaN, no error.
      double d = Num(right);
      left->real = left->real / d;
      return left;
    }
    case KIND_STRING: {
      double a = RValue_ToReal(left);
      double d = Num(right);
      BecomeReal(left, a / d);
      return left;
    }
    case KIND_INT32:
      // An int32 divisor keeps the int32 kind and an int64 divisor widens it; a zero divisor of
      // either width is reported before any division.
      if (rk == KIND_INT64 || rk == KIND_INT32) {
        int64_t d = rk == KIND_INT64 ? right->i64 : right->i32;
        if (d == 0) {
          VM_ReportError("%s", kDivideByZero);
          return left;
        }
        if (rk == KIND_INT64) {
          RValue_SetInt64(left, IntArith_Div64(left->i32, d));
        } else {
          left->i32 = IntArith_Div32(left->i32, int32_t(d));
        }
      } else {
        // A non-integer divisor divides as reals: int32 7 by the real 2 gives the real 3.5.
        double d = Num(right);
        RValue_SetReal(left, double(left->i32) / d);
      }
      return left;
    case KIND_INT64:
      if (rk == KIND_PTR) break;
      if (rk == KIND_INT64 || rk == KIND_INT32) {
        int64_t d = rk == KIND_INT64 ? right->i64 : right->i32;
        if (d == 0) {
          VM_ReportError("%s", kDivideByZero);
          return left;
        }
        // An int64 left stays int64 for either integer divisor.
        left->i64 = IntArith_Div64(left->i64, d);
      } else {
        double d = Num(right);
        RValue_SetReal(left, double(left->i64) / d);
      }
      return left;
    default:
      break;
  }
  RValue_OperatorTypeError("/=", left, right);
  return left;
}

RValue* RValue_ModAssign(RValue* left, const RValue* right) {
  uint32_t rk = RValue_Kind(right);
  switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL: {
      if (rk == KIND_PTR) break;
      double d = Num(right);
      // Suppressed, the report returns and the remainder by 0 gives NaN.
      if (d == 0.0) VM_ReportError("%s", kModByZero);
      // std::fmod keeps the sign of the dividend: -7 mod 3 gives -1.
      left->real = std::fmod(left->real, d);
      return left;
    }
    case KIND_STRING: {
      double a = RValue_ToReal(left);
      double d = Num(right);
      if (d == 0.0) VM_ReportError("%s", kModByZero);
      BecomeReal(left, std::fmod(a, d));
      return left;
    }
    case KIND_INT32:
    case KIND_INT64: {
      if (rk == KIND_PTR) break;
      // Both int widths are handled together by widening the dividend to int64; the result stays
      // int32 only when both operands are int32, otherwise it is an int64.
      bool wide = RValue_Kind(left) == KIND_INT64;
      int64_t a = wide ? left->i64 : left->i32;
      if (rk == KIND_INT64 || rk == KIND_INT32) {
        int64_t d = rk == KIND_INT64 ? right->i64 : right->i32;
        // Suppressed, the left operand keeps its value.
        if (d == 0) {
          VM_ReportError("%s", kModByZero);
          return left;
        }
        if (!wide && rk == KIND_INT32) {
          left->i32 = IntArith_Rem32(left->i32, int32_t(d));
        } else {
          RValue_SetInt64(left, IntArith_Rem64(a, d));
        }
      } else {
        // A non-integer divisor gives a real remainder: int 7 mod 2.5 gives the real 2.
        double d = Num(right);
        if (d == 0.0) VM_ReportError("%s", kModByZero);
        RValue_SetReal(left, std::fmod(double(a), d));
      }
      return left;
    }
    default:
      break;
  }
  RValue_OperatorTypeError("%=", left, right);
  return left;
}

namespace {

using CompoundOperator = RValue* (*)(RValue* left, const RValue* right);

// The two-operand operators are the compound ones applied to a copy of the
// left operand (or to a number made of it); the copy becomes the result.
RValue* ValueWithValue(RValue* result, const RValue* left, const RValue* right,
                       CompoundOperator op) {
  // The copy protects the const left operand; on a reported error the result is that unchanged
  // copy.
  ValueGuard t;
  CopyOf(&t, left);
  op(&t.value, right);
  return Deliver(result, &t);
}

RValue* ValueWithNumber(RValue* result, const RValue* left, double right, CompoundOperator op) {
  ValueGuard t;
  ValueGuard r;
  CopyOf(&t, left);
  RealOf(&r, right);
  op(&t.value, &r.value);
  return Deliver(result, &t);
}

// The int left becomes a real, so the number rules of the compound operator apply: in Add_IV a
// string right is read as a number rather than joined, and in Mul_IV it is repeated.
RValue* NumberWithValue(RValue* result, double left, const RValue* right, CompoundOperator op) {
  ValueGuard t;
  ValueGuard r;
  RealOf(&t, left);
  CopyOf(&r, right);
  op(&t.value, &r.value);
  return Deliver(result, &t);
}

bool BothNumbers(const RValue* left, const RValue* right) {
  return RValue_Kind(left) == KIND_NUMBER && RValue_Kind(right) == KIND_NUMBER;
}

}  // namespace

RValue* RValue_Add_VV(RValue* result, const RValue* left, const RValue* right) {
  // The two common cases skip the temporary; the outcome is the same.
  if (BothNumbers(left, right)) {
    *result = *left;
    result->real += right->real;
    return result;
  }
  if (RValue_Kind(left) == KIND_STRING && RValue_Kind(right) == KIND_STRING) {
    *result = *left;
    // The result gets a new record of its own, so left's record is neither shared nor released.
    result->str = Join(StringText(left), StringText(right));
    return result;
  }
  return ValueWithValue(result, left, right, RValue_AddAssign);
}

// Calls RValue_AddAssignInt directly, so an int32 left stays int32 (5 + 2 gives int32 7), whereas
// Sub_VI passes a real, so int32 5 - 2 gives the real 3.
RValue* RValue_Add_VI(RValue* result, const RValue* left, int32_t right) {
  ValueGuard t;
  CopyOf(&t, left);
  RValue_AddAssignInt(&t.value, right);
  return Deliver(result, &t);
}

RValue* RValue_Add_IV(RValue* result, int32_t left, const RValue* right) {
  return NumberWithValue(result, double(left), right, RValue_AddAssign);
}

RValue* RValue_Sub_VV(RValue* result, const RValue* left, const RValue* right) {
  if (BothNumbers(left, right)) {
    *result = *left;
    result->real -= right->real;
    return result;
  }
  return ValueWithValue(result, left, right, RValue_SubAssign);
}

RValue* RValue_Sub_VI(RValue* result, const RValue* left, int32_t right) {
  return ValueWithNumber(result, left, double(right), RValue_SubAssign);
}

RValue* RValue_Sub_IV(RValue* result, int32_t left, const RValue* right) {
  return NumberWithValue(result, double(left), right, RValue_SubAssign);
}

RValue* RValue_Mul_VV(RValue* result, const RValue* left, const RValue* right) {
  if (BothNumbers(left, right)) {
    *result = *left;
    result->real *= right->real;
    return result;
  }
  return ValueWithValue(result, left, right, RValue_MulAssign);
}

RValue* RValue_Mul_VI(RValue* result, const RValue* left, int32_t right) {
  return ValueWithNumber(result, left, double(right), RValue_MulAssign);
}

RValue* RValue_Mul_IV(RValue* result, int32_t left, const RValue* right) {
  return NumberWithValue(result, double(left), right, RValue_MulAssign);
}

RValue* RValue_Mul_VR(RValue* result, const RValue* left, double right) {
  return ValueWithNumber(result, left, right, RValue_MulAssign);
}

RValue* RValue_Div_VR(RValue* result, const RValue* left, double right) {
  return ValueWithNumber(result, left, right, RValue_DivAssign);
}

RValue* RValue_Mod_VI(RValue* result, const RValue* left, int32_t right) {
  // The int divisor is passed as a real, so an int left takes the fmod path: int32 7 mod 3 gives
  // the real 1.
  return ValueWithNumber(result, left, double(right), RValue_ModAssign);
}
