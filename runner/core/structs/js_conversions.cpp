// The ECMAScript conversions as the runtime applies them to script values.
#include "runner/core/structs/js_conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/number_text.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_conversion_builtins.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_number_object.h"
#include "runner/core/structs/js_object.h"

namespace {

// Exactly seven kinds count as primitive: the ECMAScript kinds plus the runtime's int32, int64 and
// bool. ToPrimitive returns these unchanged, and DefaultValue accepts only these as a method's
// result. Object, unset and every other kind are not primitive.
inline bool IsPrimitiveKind(uint32_t kind) {
  switch (kind) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL: return true;
    default: return false;
  }
}

// Bool is left out here, unlike in NumberOf, so ToObjectIfObject does not treat a bool as a
// number.
inline bool IsNumberKind(uint32_t kind) {
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64;
}

// The double of a number-like value (numbers, integers, bools), NaN else.
double NumberOf(const RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: return v->real;
    case KIND_INT32: return v->i32;
    case KIND_INT64: return double(v->i64);
    default: return g_JSNaN.real;
  }
}

// Decodes one UTF-8 character at a time and advances only past characters that IsJSWhiteSpace
// accepts. On the terminator it stops at the terminator itself, so callers can test *p == '\0'.
const char* SkipWhiteSpace(const char* p) {
  for (;;) {
    const char* next = p;
    uint32_t c = UTF8_DecodeChar(&next);
    if (c == 0 || !IsJSWhiteSpace(c)) return p;
    p = next;
  }
}

// After a number only white space may follow.
inline bool OnlyWhiteSpaceLeft(const char* p) { return *SkipWhiteSpace(p) == '\0'; }

// ToNumber of a text (ECMAScript 9.3.1, with the runtime's hexadecimal and
// strtod rules).
void TextToNumber(RValue* out, const char* text, bool prefer_int64) {
  // A string value without text reads as the empty text, which gives 0.
  if (text == nullptr) {
    RValue_SetReal(out, 0.0);
    return;
  }
  const char* p = SkipWhiteSpace(text);
  // Empty or all-white-space text is 0, not NaN.
  if (*p == '\0') {
    RValue_SetReal(out, 0.0);
    return;
  }
  // Only an unsigned "0x" or "0X" takes this branch. A leading sign sends the text on to the
  // decimal forms below.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* q = p + 2;
    // "0x" with no hex digit after it is NaN.
    if (!IsRadixDigit(static_cast<unsigned char>(*q), 16)) {
      RValue_SetReal(out, g_JSNaN.real);
      return;
    }
    uint64_t accumulated = 0;
    // The sum is unsigned, so digits past sixteen wrap modulo 2^64 instead of failing.
    for (; IsRadixDigit(static_cast<unsigned char>(*q), 16); ++q) {
      accumulated =
          accumulated * 16 + uint64_t(RadixDigitValue(static_cast<unsigned char>(*q), 16));
    }
    if (!OnlyWhiteSpaceLeft(q)) {
      RValue_SetReal(out, g_JSNaN.real);
      return;
    }
    // The bits are read as signed. "0x10" gives the real 16, and "0x100000000" is above INT32_MAX,
    // so it becomes int64 4294967296. With prefer_int64 the result is always an int64.
    int64_t value = int64_t(accumulated);
    if (!prefer_int64 && value >= INT32_MIN && value <= INT32_MAX) {
      RValue_SetReal(out, double(value));
    } else {
      RValue_SetInt64(out, value);
    }
    return;
  }
  double value;
  const char* end;
  // The signed Infinity forms are tried before the bare one. The bare form is 8 characters; the
  // signed forms are 9.
  if (std::strncmp(p, "+Infinity", 9) == 0) {
    value = HUGE_VAL;
    end = p + 9;
  } else if (std::strncmp(p, "-Infinity", 9) == 0) {
    value = -HUGE_VAL;
    end = p + 9;
  } else if (std::strncmp(p, "Infinity", 8) == 0) {
    value = HUGE_VAL;
    end = p + 8;
  } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
    char* stop;
    value = std::strtod(p, &stop);
    end = stop;
  } else {
    RValue_SetReal(out, g_JSNaN.real);
    return;
  }
  // A sign or point that strtod could not use stays in place and fails here.
  RValue_SetReal(out, OnlyWhiteSpaceLeft(end) ? value : g_JSNaN.real);
}

// ToString of a number (integers by value): 256-byte scratch text.
void NumberToString(RValue* out, double x) {
  // Zero of either sign prints as "0", so -0 gives "0". NaN and the infinities get their fixed
  // names; every other value goes through the shortest-text formatter.
  if (std::isnan(x)) {
    RValue_SetString(out, "NaN");
  } else if (std::isinf(x)) {
    RValue_SetString(out, x > 0 ? "Infinity" : "-Infinity");
  } else if (x == 0) {
    RValue_SetString(out, "0");
  } else {
    char text[256];
    Number_ToShortestText(text, x, 0, sizeof text);
    RValue_SetString(out, text);
  }
}

// The number that ToInt32 and ToUint32 share: the low 32 bits of the value
// truncated toward zero; NaN, infinities and magnitudes from 2^63 give 0.
uint32_t Low32Bits(double n) {
  // Example: 4294967297 (2^32 + 1) truncates to that integer and keeps its low 32 bits, 1. -1
  // becomes 0xFFFFFFFF, which ToUint32 reports as 4294967295 and ToInt32 as -1.
  if (std::isnan(n) || std::isinf(n) || n == 0) return 0;
  double t = std::trunc(n);
  // From 2^63 up, the cast to int64_t would be out of range, so such values give 0 before any
  // cast.
  if (std::fabs(t) >= 9223372036854775808.0) return 0;
  return uint32_t(uint64_t(int64_t(t)));
}

// Runs ToNumber into a scratch value that starts as NaN. On a status other than 0 it frees the
// scratch and passes the status on; otherwise *number gets the double of the result.
int ToNumberScratch(double* number, const RValue* value) {
  RValue scratch = g_JSNaN;
  int status = JS_ToNumber(&scratch, value, false);
  if (status != JS_STATUS_OK) {
    RValue_Free(&scratch);
    return status;
  }
  *number = NumberOf(&scratch);
  return JS_STATUS_OK;
}

}  // namespace

// Only an object can be callable, and only when JS_IsFunctionObject says so. Primitives and unset
// are false; any other kind is reported and also false.
bool JS_IsCallable(const RValue* value) {
  uint32_t kind = RValue_Kind(value);
  if (IsPrimitiveKind(kind) || kind == KIND_UNSET) return false;
  if (kind == KIND_OBJECT) return JS_IsFunctionObject(value->obj);
  VM_ReportError("unhandled type for JS_IsCallable %d", int(kind));
  return false;
}

// The hint picks the order of the two methods. Numeric hints try valueOf first and the string hint
// tries toString first. Any other hint tries toString first only for objects of class "Date". A
// method that is absent or not callable is skipped. The first primitive result wins, and an object
// result is freed before the next method is tried. If neither method gives a primitive, the status
// is 1.
int JS_Object_DefaultValue(KKObjectBase* object, RValue* out, int32_t hint) {
  if (object == nullptr) return JS_STATUS_TYPE_ERROR;
  bool string_first;
  if (hint == KIND_NUMBER || hint == KIND_INT32 || hint == KIND_INT64) {
    string_first = false;
  } else if (hint == KIND_STRING) {
    string_first = true;
  } else {
    string_first = JS_HasClass(object, "Date");
  }
  const char* const order[2] = {string_first ? "toString" : "valueOf",
                                string_first ? "valueOf" : "toString"};
  // Both methods run with the object itself as self and other.
  CInstance* self = JS_AsSelf(object);
  for (const char* name : order) {
    ValueGuard method;
    JS_Get(object, &method.value, name);
    if (JS_IsCallable(&method.value)) {
      RValue result;
      RValue_SetUndefined(&result);
      int status = JS_CallFunction(self, self, &result, method.value.obj, 0, nullptr);
      // An unwinding exception ends the conversion at once; the second method is not tried.
      if (status == JS_STATUS_UNWINDING) {
        RValue_Free(&result);
        return JS_STATUS_UNWINDING;
      }
      if (IsPrimitiveKind(RValue_Kind(&result))) {
        *out = result;
        return JS_STATUS_OK;
      }
      RValue_Free(&result);
    }
  }
  return JS_STATUS_TYPE_ERROR;
}

// Primitive kinds are copied into *out as they are. Objects go through DefaultValue with the hint,
// and any other kind is reported and gives status 1.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint) {
  uint32_t kind = RValue_Kind(value);
  if (IsPrimitiveKind(kind)) {
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    *out = copy;
    return JS_STATUS_OK;
  }
  if (kind == KIND_OBJECT) return JS_Object_DefaultValue(value->obj, out, hint);
  VM_ReportError("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
  return JS_STATUS_TYPE_ERROR;
}

// Numbers are false only for 0, -0 and NaN. Bools keep their truth in real. Strings are false when
// they have no text or empty text. Objects are always true.
bool JS_ToBoolean(const RValue* value) {
  uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case KIND_NUMBER: return !(value->real == 0 || std::isnan(value->real));
    case KIND_INT32: return value->i32 != 0;
    case KIND_INT64: return value->i64 != 0;
    case KIND_STRING:
      return value->str != nullptr && value->str->text != nullptr &&
             value->str->text[0] != '\0';
    case KIND_OBJECT: return true;
    case KIND_BOOL: return value->real != 0;
    case KIND_UNDEFINED:
    case KIND_NULL: return false;
    default: VM_ReportError("unhandled type (%d) for JS_ToBoolean", int(kind)); return false;
  }
}

// Bools and both integer kinds become reals, so a large int64 keeps only double precision. Text
// may give an int64 for hexadecimal. An object is first made primitive with the number hint and
// then converted again; the primitive is freed on success and on failure.
int JS_ToNumber(RValue* out, const RValue* value, bool prefer_int64) {
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_INT32:
    case KIND_INT64: RValue_SetReal(out, NumberOf(value)); return JS_STATUS_OK;
    case KIND_NULL: RValue_SetReal(out, 0.0); return JS_STATUS_OK;
    case KIND_UNDEFINED: *out = g_JSNaN; return JS_STATUS_OK;
    case KIND_STRING:
      TextToNumber(out, value->str != nullptr ? value->str->text : nullptr,
                   prefer_int64);
      return JS_STATUS_OK;
    case KIND_OBJECT: {
      RValue primitive;
      RValue_SetUndefined(&primitive);
      int status = F_JS_ToPrimitive(&primitive, value, KIND_NUMBER);
      if (status == JS_STATUS_OK) status = JS_ToNumber(out, &primitive, prefer_int64);
      RValue_Free(&primitive);
      return status;
    }
    default: return JS_STATUS_OK;
  }
}

// The conversion status is not checked: a failed conversion leaves the NaN start value, which
// gives 0. The result truncates toward zero, so -2.7 gives -2 and 2.7 gives 2. Zeros and
// infinities pass through with their sign.
double JS_ToInteger(const RValue* value) {
  RValue number = g_JSNaN;
  JS_ToNumber(&number, value, false);
  double n = NumberOf(&number);
  RValue_Free(&number);
  if (std::isnan(n)) return 0;
  if (n == 0 || std::isinf(n)) return n;
  return n < 0 ? -std::floor(-n) : std::floor(n);
}

// Example: 2147483648 keeps its low bits 0x80000000, and read as int32 that is -2147483648.
int JS_ToInt32(RValue* out, const RValue* value) {
  double n;
  int status = ToNumberScratch(&n, value);
  if (status != JS_STATUS_OK) return status;
  RValue_SetReal(out, double(int32_t(Low32Bits(n))));
  return JS_STATUS_OK;
}

// Example: -1 gives 4294967295.
int JS_ToUint32(RValue* out, const RValue* value) {
  double n;
  int status = ToNumberScratch(&n, value);
  if (status != JS_STATUS_OK) return status;
  RValue_SetReal(out, double(Low32Bits(n)));
  return JS_STATUS_OK;
}

// The result is built aside, and *out is written only at the end or set to unset on failure.
// Integer kinds print by value, so int32 5 gives "5". A copied string has its flags cleared. An
// object is made primitive with the string hint and then converted again.
int JS_ToString(RValue* out, const RValue* value) {
  RValue result;
  result.i64 = 0;
  result.flags = 0;
  result.kind = KIND_UNSET;
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64: NumberToString(&result, NumberOf(value)); break;
    case KIND_STRING:
      RValue_CopyConstruct(&result, value);
      result.flags = 0;
      break;
    case KIND_UNDEFINED: RValue_SetString(&result, "undefined"); break;
    case KIND_NULL: RValue_SetString(&result, "null"); break;
    case KIND_BOOL: RValue_SetString(&result, value->real == 0 ? "false" : "true"); break;
    case KIND_OBJECT: {
      RValue primitive;
      RValue_SetUndefined(&primitive);
      int status = F_JS_ToPrimitive(&primitive, value, KIND_STRING);
      if (status == JS_STATUS_OK) status = JS_ToString(&result, &primitive);
      RValue_Free(&primitive);
      if (status != JS_STATUS_OK) {
        out->i64 = 0;
        out->flags = 0;
        out->kind = KIND_UNSET;
        return status;
      }
      break;
    }
    default: RValue_SetString(&result, "[[unknown]]"); break;
  }
  *out = result;
  return JS_STATUS_OK;
}

// String objects arrive with their constructor; until then texts cannot be
// wrapped and give status 1.
int F_JS_ToObject(RValue* out, const RValue* value) {
  // A bool becomes a Boolean object through the Boolean constructor, with the bool as its one
  // argument. An object is copied, and the numeric kinds give a Number object of their double.
  // Undefined and null, like strings, give status 1.
  uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case KIND_BOOL: {
      // The bool is copied before *out is reset, so it is kept even when out and value are the
      // same value.
      RValue argument = *value;
      RValue_SetUndefined(out);
      JS_Boolean_Construct(*out, nullptr, nullptr, 1, &argument);
      return JS_STATUS_OK;
    }
    case KIND_OBJECT: RValue_CopyConstruct(out, value); return JS_STATUS_OK;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64: {
      // The double is read before *out is reset, for the same reason as the bool above.
      const double number = NumberOf(value);
      RValue_SetUndefined(out);
      JS_NewNumberObject(out, number);
      return JS_STATUS_OK;
    }
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_NULL: return JS_STATUS_TYPE_ERROR;
    default:
      VM_ReportError("unhandled type (%d) for F_JS_ToObject", int(kind));
      return JS_STATUS_TYPE_ERROR;
  }
}

// As F_JS_ToObject, but the whole kind word decides, so marked numbers are
// not numbers here.
int JS_ToObjectForCall(RValue* out, const RValue* value) {
  switch (value->kind) {
    case KIND_BOOL:
    case KIND_OBJECT:
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_NULL: return F_JS_ToObject(out, value);
    default:
      VM_ReportError("Calling ToObject on an unhandled type %d", int(value->kind));
      return JS_STATUS_OK;
  }
}

// Only an object is converted. Every other kind gives status 1: numbers and strings first write a
// note to the debug console, and kinds other than undefined and null are reported as errors.
int JS_ToObjectIfObject(RValue* out, const RValue* value) {
  uint32_t kind = RValue_Kind(value);
  if (kind == KIND_OBJECT) {
    RValue_CopyConstruct(out, value);
    return JS_STATUS_OK;
  }
  if (IsNumberKind(kind)) {
    DebugOutputConsole->Output(
        "%s", "should be converting this to a Boolean or Number but they don't exist yet");
  } else if (kind == KIND_STRING) {
    DebugOutputConsole->Output("%s",
                               "should be converting this to a String but they don't exist yet");
  } else if (kind != KIND_UNDEFINED && kind != KIND_NULL) {
    VM_ReportError("unhandled type for F_JS_ToObject");
  }
  return JS_STATUS_TYPE_ERROR;
}
