// The "set" instruction: compares the two top stack items and leaves a
// bool item in their place. Kinds 1-6 compare the typed items directly
// (numbers within the math epsilon); kinds 7-15 are the ECMAScript
// relational, equality and "in" tests over full values.
#include <cmath>
#include <cstring>

#include "runner/base/int_arith.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/structs/js_comparisons.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_object.h"

namespace {

// Type nibble of an unboxed undefined operand.
constexpr uint32_t kUndefinedNibble = 15;

// Kinds 1-6 go to TypedCompare and are decided on a difference with the epsilon. Kinds 7 and up go
// to ValueCompare, where any kind past 15 is answered like !==.
enum CompareKind : uint32_t {
  kLess = 1,
  kLessEqual = 2,
  kEqual = 3,
  kNotEqual = 4,
  kGreaterEqual = 5,
  kGreater = 6,
  kRelLess = 7,
  kRelGreater = 8,
  kRelLessEqual = 9,
  kRelGreaterEqual = 10,
  kIn = 11,
  kLooseEqual = 12,
  kLooseNotEqual = 13,
  kStrictEqual = 14,
  kStrictNotEqual = 15,
};

// A typed operand after unboxing.
struct Operand {
  // The type nibble the comparison uses: the item's own, or for a variable the nibble its kind is
  // read as, with kUndefinedNibble for undefined.
  uint32_t nibble;
  // Set for an array variable, which otherwise compares as the low 32 bits of its payload.
  bool is_array;
  double real;       // double, float
  int64_t integer;   // int, int64, bool, undefined payload
  const char* text;  // string; null when missing
};

// Both operands as full values, released on every exit (a thrown script
// error included): the "set" consumes its operands.
struct OperandValues {
  OperandValues(const VMContext* context, const uint8_t* right_item, uint32_t right_type,
                const uint8_t* left_item, uint32_t left_type) {
    RValue_SetUndefined(&right);
    RValue_SetUndefined(&left);
    VMItem_Take(context, &right, right_type, right_item);
    VMItem_Take(context, &left, left_type, left_item);
  }
  ~OperandValues() {
    RValue_Free(&right);
    RValue_Free(&left);
  }
  OperandValues(const OperandValues&) = delete;
  OperandValues& operator=(const OperandValues&) = delete;
  RValue right;
  RValue left;
};

const char* TextOf(const RefCountedString* s) { return s != nullptr ? s->text : nullptr; }

// Unboxes one item; false for a variable of a kind no typed comparison
// accepts.
bool Unbox(Operand* out, uint32_t type, const uint8_t* item) {
  *out = Operand{type, false, 0.0, 0, nullptr};
  // Typed items are read straight from their bytes, and an immediate is taken as undefined. Any
  // other non-variable type unboxes with a zero payload.
  switch (type) {
    case VM_TYPE_DOUBLE: out->real = VMItem_Get<double>(item); return true;
    case VM_TYPE_FLOAT: out->real = VMItem_Get<float>(item); return true;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: out->integer = VMItem_Get<int32_t>(item); return true;
    case VM_TYPE_INT64: out->integer = VMItem_Get<int64_t>(item); return true;
    case VM_TYPE_STRING: out->text = TextOf(VMItem_Get<RefCountedString*>(item)); return true;
    case VM_TYPE_IMMEDIATE: out->nibble = kUndefinedNibble; return true;
    case VM_TYPE_VARIABLE: break;
    default: return true;
  }
  // A variable is unboxed by its kind into the nibble it is compared as. An unlisted kind fails,
  // and the caller raises a malformed-variable fatal error.
  const RValue v = VMItem_GetValue(item);
  const int32_t low32 = int32_t(uint32_t(uint64_t(v.i64)));
  switch (RValue_Kind(&v)) {
    case KIND_NUMBER:
    // A bool inside a variable compares as a double, while a typed bool item compares as an
    // integer.
    case KIND_BOOL:
      out->nibble = VM_TYPE_DOUBLE;
      out->real = v.real;
      return true;
    case KIND_STRING:
      out->nibble = VM_TYPE_STRING;
      out->text = TextOf(v.str);
      return true;
    case KIND_INT32:
    case KIND_PTR:
    case KIND_OBJECT:
      out->nibble = VM_TYPE_INT;
      // Int32, pointer and object payloads all compare by the low 32 bits of the 64-bit payload.
      out->integer = low32;
      return true;
    case KIND_INT64:
      out->nibble = VM_TYPE_INT64;
      out->integer = v.i64;
      return true;
    case KIND_UNDEFINED:
      out->nibble = kUndefinedNibble;
      out->integer = low32;
      return true;
    case KIND_ARRAY:
      out->nibble = VM_TYPE_INT;
      out->is_array = true;
      out->integer = low32;
      return true;
    default: return false;
  }
}

// Outcome of the typed comparison before the decision: a difference, or a
// result settled without one.
struct Difference {
  // settled carries a result fixed without any difference: a silent parse failure, or an operand
  // pair with no case.
  bool settled;
  bool result;
  double d;
  bool exact;  // compared with 0 exactly (the text comparison)
};

inline Difference Diff(double d) { return Difference{false, false, d, false}; }
// For example, INT64_MAX against -1 would wrap to a negative in 64 bits; in 128 bits it is 2^63, a
// positive double, so the sign is right.
inline Difference IntDiff(int64_t a, int64_t b) {
  // In 128 bits: int64 extremes must not overflow.
  return Diff(double(__int128(a) - __int128(b)));
}
inline Difference Settled(bool result) { return Difference{true, result, 0.0, false}; }

// The double difference with the NaN of two equal infinities made 0.
double DoubleDifference(double a, double b) {
  // +inf against +inf gives 0 and compares equal. +inf against -inf is +inf, not NaN, and is kept.
  double d = a - b;
  if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
  return d;
}

// Parse helpers: with kinds 3 and 4 an unparsable text settles the result
// silently; the other kinds report first and read it as 0.
bool ParseReal(const char* text, uint32_t kind, double* out, Difference* settled) {
  // Example: 5 == "abc" settles false and 5 != "abc" settles true with no report. 5 < "abc"
  // reports the failure, then compares 5 with 0 and gives false.
  const bool silent = kind == kEqual || kind == kNotEqual;
  bool failed = false;
  *out = String_ToReal(text, !silent, &failed);
  if (failed && silent) {
    *settled = Settled(kind == kNotEqual);
    return false;
  }
  if (failed) *out = 0.0;
  return true;
}

bool ParseInt64(const char* text, uint32_t kind, int64_t* out, Difference* settled) {
  const bool silent = kind == kEqual || kind == kNotEqual;
  bool failed = false;
  *out = String_ToInt64(text, !silent, &failed);
  if (failed && silent) {
    *settled = Settled(kind == kNotEqual);
    return false;
  }
  if (failed) *out = 0;
  return true;
}

bool ParseBool(const char* text, uint32_t kind, int64_t* out, Difference* settled) {
  const bool silent = kind == kEqual || kind == kNotEqual;
  bool failed = false;
  // A failed bool parse reads as 0 in the reporting kinds, like the number parsers.
  bool value = String_ToBool(text, !silent, &failed);
  if (failed && silent) {
    *settled = Settled(kind == kNotEqual);
    return false;
  }
  *out = failed ? 0 : (value ? 1 : 0);
  return true;
}

// A missing text equals a missing or empty one. Against any non-empty text it gives 1 whichever
// side it is on, so null < "x" is false and null > "x" is true.
int CompareTexts(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    const char* other = a == nullptr ? b : a;
    return other == nullptr || other[0] == '\0' ? 0 : 1;
  }
  // strcmp's result is cut to -1, 0 or 1; the text case decides on it exactly, without the
  // epsilon.
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Difference TypedDifference(const Operand& l, const Operand& r, uint32_t kind) {
  // The left nibble fills the high four bits and the right nibble the low four, so left 6 against
  // right 0 is case 0x60. Each operand order needs its own case.
  const uint32_t pair = l.nibble << 4 | r.nibble;
  Difference settled{};
  double x;
  int64_t n;
  switch (pair) {
    case 0x00: return Diff(DoubleDifference(l.real, r.real));
    case 0x02:
    case 0x03: return Diff(l.real - double(r.integer));
    case 0x20:
    case 0x30: return Diff(double(l.integer) - r.real);
    case 0x04: return Diff(IntArith_TruncInt32(l.real - double(r.integer)));
    case 0x40: return Diff(IntArith_TruncInt32(double(l.integer) - r.real));
    case 0x06:
      if (!ParseReal(r.text, kind, &x, &settled)) return settled;
      return Diff(DoubleDifference(l.real, x));
    case 0x16:
      if (!ParseReal(r.text, kind, &x, &settled)) return settled;
      return Diff(l.real - x);
    case 0x60:
    case 0x61:
      if (!ParseReal(l.text, kind, &x, &settled)) return settled;
      return Diff(x - r.real);
    case 0x22:
    case 0x24:
    case 0x42:
    case 0x44:
    case 0x23:
    case 0x32:
    case 0x33: return IntDiff(l.integer, r.integer);
    case 0x26:
    case 0x36:
      if (!ParseInt64(r.text, kind, &n, &settled)) return settled;
      return IntDiff(l.integer, n);
    case 0x62:
    case 0x63:
      if (!ParseInt64(l.text, kind, &n, &settled)) return settled;
      return IntDiff(n, r.integer);
    case 0x46:
      if (!ParseBool(r.text, kind, &n, &settled)) return settled;
      return IntDiff(l.integer, n);
    case 0x64:
      if (!ParseBool(l.text, kind, &n, &settled)) return settled;
      return IntDiff(n, r.integer);
    case 0x66: return Difference{false, false, double(CompareTexts(l.text, r.text)), true};
    // Two undefined operands compare the low 32 bits of their payloads.
    case kUndefinedNibble << 4 | kUndefinedNibble:
      return IntDiff(int32_t(l.integer), int32_t(r.integer));
    // Any pair without a case settles: true for kind 4, false for every other kind.
    default: return Settled(kind == kNotEqual);
  }
}

// The difference passes within a band of e around 0. With e at 0.00001 and d at 0.000005, kinds 2,
// 3 and 5 give true and kinds 1, 4 and 6 give false. Text differences use e of 0.
bool Decide(uint32_t kind, const Difference& diff) {
  if (diff.settled) return diff.result;
  const double e = diff.exact ? 0.0 : Math_GetEpsilon();
  const double d = diff.d;
  switch (kind) {
    case kLess: return d < -e;
    case kLessEqual: return d <= e;
    case kEqual: return d >= -e && d <= e;
    case kNotEqual: return d < -e || d > e;
    case kGreaterEqual: return d >= -e;
    case kGreater: return d > e;
    default: return false;
  }
}

// The right operand is unboxed first, so a bad right item gives the :1: error even when the left
// is bad too.
bool TypedCompare(uint32_t kind, uint32_t left_type, const uint8_t* left_item,
                  uint32_t right_type, const uint8_t* right_item, VMContext* context) {
  Operand l, r;
  if (!Unbox(&r, right_type, right_item)) {
    VM_FatalError(context, "DoSet :1: Malformed variable");
    return false;
  }
  if (!Unbox(&l, left_type, left_item)) {
    VM_FatalError(context, "DoSet :2: Malformed variable");
    return false;
  }
  // Arrays may take part only in == and !=, or against another array or undefined. array < 3 is a
  // fatal error; array < array is not.
  if (l.is_array || r.is_array) {
    const bool allowed = kind == kEqual || kind == kNotEqual ||
                         (l.is_array && (r.is_array || r.nibble == kUndefinedNibble)) ||
                         (r.is_array && (l.is_array || l.nibble == kUndefinedNibble));
    if (!allowed) {
      VM_FatalError(context, "illegal array use");
      return false;
    }
  }
  return Decide(kind, TypedDifference(l, r, kind));
}

// Kinds 7-10. False also when the comparison failed (its error is raised).
bool RelationalCompare(uint32_t kind, const RValue* left, const RValue* right) {
  // An unset operand raises a reference error, and the comparison then gives false.
  if (RValue_Kind(left) == KIND_UNSET || RValue_Kind(right) == KIND_UNSET) {
    JS_ThrowReferenceError("could not find lhs variable on assignment");
    return false;
  }
  // < and >= ask whether left < right. > and <= ask right < left with the flag false, so the left
  // operand is still converted first. An undefined outcome, as from a NaN, gives false for all
  // four.
  const bool left_first = kind == kRelLess || kind == kRelGreaterEqual;
  int outcome = JS_COMPARE_UNDEFINED;
  int status = left_first ? JS_AbstractLessThan(left, right, true, &outcome)
                          : JS_AbstractLessThan(right, left, false, &outcome);
  if (status != JS_STATUS_OK || outcome == JS_COMPARE_UNDEFINED) return false;
  const bool less = outcome == JS_COMPARE_TRUE;
  // <= and >= negate the less-than answer: a <= b is the negation of b < a.
  return kind == kRelLess || kind == kRelGreater ? less : !less;
}

// The left operand becomes a property name through JS_ToString and is looked up on the right
// object. The test is true when the lookup gives anything but unset.
bool InTest(const RValue* left, const RValue* right) {
  if (RValue_Kind(left) == KIND_UNSET) {
    JS_ThrowReferenceError("could not find variable before 'in'");
    return false;
  }
  if (RValue_Kind(right) == KIND_UNSET) {
    JS_ThrowReferenceError("could not find variable after 'in'");
    return false;
  }
  if (RValue_Kind(right) != KIND_OBJECT || right->obj == nullptr) {
    JS_ThrowTypeError("right-hand side of in operator must be an object");
    return false;
  }
  RValue name;
  RValue_SetUndefined(&name);
  if (JS_ToString(&name, left) != JS_STATUS_OK || RValue_Kind(&name) != KIND_STRING) {
    RValue_Free(&name);
    JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
    return false;
  }
  RValue found;
  // A null string or text is looked up as the empty name.
  const char* text = name.str != nullptr && name.str->text != nullptr ? name.str->text : "";
  const bool present = JS_GetProperty(right->obj, &found, text) != KIND_UNSET;
  RValue_Free(&name);
  return present;
}

// Kinds 12 and 13 use abstract (loose) equality, and a failed conversion there gives false. Every
// other kind reaching the default uses strict equality.
bool ValueCompare(uint32_t kind, const RValue* left, const RValue* right) {
  switch (kind) {
    case kRelLess:
    case kRelGreater:
    case kRelLessEqual:
    case kRelGreaterEqual: return RelationalCompare(kind, left, right);
    case kIn: return InTest(left, right);
    case kLooseEqual:
    case kLooseNotEqual: {
      if (RValue_Kind(left) == KIND_UNSET) {
        JS_ThrowReferenceError("could not find variable before comparison");
        return false;
      }
      if (RValue_Kind(right) == KIND_UNSET) {
        JS_ThrowReferenceError("could not find variable after comparison");
        return false;
      }
      bool equal = false;
      if (JS_AbstractEquals(left, right, &equal) != JS_STATUS_OK) return false;
      return kind == kLooseEqual ? equal : !equal;
    }
    default: {
      if (RValue_Kind(left) == KIND_UNSET) {
        JS_ThrowReferenceError("could not find variable before '==='/'!=='");
        return false;
      }
      if (RValue_Kind(right) == KIND_UNSET) {
        JS_ThrowReferenceError("could not find variable after '==='/'!=='");
        return false;
      }
      const bool equal = JS_StrictEquals(left, right);
      return kind == kStrictEqual ? equal : !equal;
    }
  }
}

}  // namespace

// The right operand is the top item at sp, and the left lies just above it, each taking its type's
// operand size. end is past both, and the result is pushed there, so two items become one int32 of
// 1 or 0.
VM_HANDLER(DoSet) {
  (void)operand;
  const uint32_t kind = VM_Mode(word);
  const uint32_t right_type = VM_FirstType(word), left_type = VM_SecondType(word);
  // Both types are checked before any byte is read; on failure the stack is returned unchanged.
  if (!VMItem_Expect(context, sp, "DoSet", right_type, left_type)) return sp;
  const uint8_t* right_item = sp;
  const uint8_t* left_item = sp + VM_OperandSize(right_type);
  uint8_t* end = const_cast<uint8_t*>(left_item) + VM_OperandSize(left_type);

  bool result;
  {
    // The values take the items' references; the typed kinds read the
    // items' bytes, which stay until the result is written over them.
    OperandValues values(context, right_item, right_type, left_item, left_type);
    result = kind >= kRelLess
                 ? ValueCompare(kind, &values.left, &values.right)
                 : TypedCompare(kind, left_type, left_item, right_type, right_item, context);
  }
  // values has gone out of scope by now, so both operands are released before the result is
  // written over their bytes.
  return VMItem_Push<int32_t>(context, end, result ? 1 : 0);
}
