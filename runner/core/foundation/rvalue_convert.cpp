// Conversions of script values to bool, int32, int64, real and pointer, and
// the reading of numbers and truth values from texts that they share with
// the value comparison and the interpreter.
#include <cstdlib>

#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/object_services.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"

namespace {

// Truncation toward zero as the hardware does it: NaN and values out of
// range give the smallest integer.
int32_t TruncToInt32(double x) {
  // 3.7 gives 3 and -3.7 gives -3; the bounds lie one past each limit, so -2147483648.9 still
  // truncates to INT32_MIN, while 3e9 and NaN, which fails both comparisons, take the INT32_MIN
  // branch.
  return x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : INT32_MIN;
}
int64_t TruncToInt64(double x) {
  // The lower bound is -2^63 itself, which is exact as a double and converts to INT64_MIN; the
  // largest double under 2^63 is 2^63-1024, so every value that passes the test fits.
  return x >= -9223372036854775808.0 && x < 9223372036854775808.0 ? int64_t(x) : INT64_MIN;
}

// Reads the string member without checking the kind, so callers use it only in their string case;
// a value with no record yields null, which they treat as 0 or false without an error.
const char* TextOf(const RValue* v) {
  return v->str != nullptr ? v->str->text : nullptr;
}

// The library readers: leading white space skipped, reading stops at the
// first character that does not fit; true when any character was used.
bool ReadReal(const char* text, double* out) {
  if (text == nullptr) return false;
  char* end;
  // strtod also takes forms such as hexadecimal, "inf" and "nan"; "1.5abc" reads 1.5 and succeeds,
  // while "abc" fails and leaves *out as it was.
  double value = std::strtod(text, &end);
  if (end == text) return false;
  *out = value;
  return true;
}

bool ReadInt64(const char* text, int base, int64_t* out) {
  if (text == nullptr) return false;
  char* end;
  // strtoll saturates at the 64-bit limits on overflow; with base 16 an optional "0x" prefix is
  // accepted.
  long long value = std::strtoll(text, &end, base);
  if (end == text) return false;
  *out = int64_t(value);
  return true;
}

bool ReadInt32(const char* text, int32_t* out) {
  int64_t wide;
  // "3000000000" reads as 3000000000 at 64 bits and so clamps to 2147483647 instead of wrapping.
  if (!ReadInt64(text, 10, &wide)) return false;
  // The 32-bit reader saturates at its own limits.
  *out = wide > INT32_MAX ? INT32_MAX : (wide < INT32_MIN ? INT32_MIN : int32_t(wide));
  return true;
}

// ASCII letters only: the comparison must not depend on the locale.
bool EqualsIgnoringCase(const char* text, const char* lower_word) {
  // A text shorter than the word stops at its terminator, which differs from the word's next
  // letter, so nothing past it is read; "TRUE" matches, "true " with a trailing space does not.
  for (; *lower_word != '\0'; ++text, ++lower_word) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != *lower_word) return false;
  }
  return *text == '\0';
}

// "true" or "false" in any letter case.
bool ReadTruthWord(const char* text, bool* out) {
  if (EqualsIgnoringCase(text, "true")) {
    *out = true;
    return true;
  }
  if (EqualsIgnoringCase(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}

// ToNumber of an object for the numeric conversions. The NaN start value
// stands for an object that has no number; an unwinding exception leaves
// NaN as well and the caller's exception handling takes over.
RValue ObjectNumber(const RValue* v) {
  RValue number = g_JSNaN;
  g_ObjectServices.to_number(&number, v, false);
  return number;
}

}  // namespace

bool String_TryParseReal(const char* text, double* out) { return ReadReal(text, out); }

bool String_TryParseInt32(const char* text, int32_t* out) { return ReadInt32(text, out); }

bool String_TryParseInt64(const char* text, int64_t* out) { return ReadInt64(text, 10, out); }

bool String_TryParseBool(const char* text, bool* out) {
  double value;
  // A number comes first and takes priority: "0.7" gives true, "0.5" false, "2abc" true by its
  // partial read; the words are tried only when no number was read, and unlike numbers they allow
  // no leading white space.
  if (ReadReal(text, &value)) {
    *out = value > 0.5;
    return true;
  }
  return text != nullptr && ReadTruthWord(text, out);
}

bool String_ToBool(const char* text, bool report, bool* failed) {
  *failed = false;
  bool value;
  // *failed is set before any report, so with errors suppressed the call returns false and the
  // caller can still tell a failure from a real false.
  if (String_TryParseBool(text, &value)) return value;
  *failed = true;
  if (report) VM_ReportError("unable to convert string \"%s\" to bool", text != nullptr ? text : "");
  return false;
}

double String_ToReal(const char* text, bool report, bool* failed) {
  *failed = false;
  // ReadReal writes nothing on failure, so the result stays 0.0 there.
  double value = 0.0;
  if (!ReadReal(text, &value)) {
    *failed = true;
    if (report) {
      VM_ReportError("unable to convert string \"%s\" to float", text != nullptr ? text : "");
    }
  }
  return value;
}

int64_t String_ToInt64(const char* text, bool report, bool* failed) {
  *failed = false;
  int64_t value = 0;
  if (!ReadInt64(text, 10, &value)) {
    *failed = true;
    if (report) {
      VM_ReportError("unable to convert string \"%s\" to int64", text != nullptr ? text : "");
    }
  }
  return value;
}

bool RValue_ToBool(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      // Greater than 0.5: 0.5, negative numbers and NaN are false, 0.6 is true.
      return v->real > 0.5;
    case KIND_STRING: {
      const char* text = TextOf(v);
      if (text == nullptr) return false;
      bool value = false;
      if (String_TryParseBool(text, &value)) return value;
      VM_ReportError("unable to convert string \"%s\" to bool", text);
      return false;
    }
    case KIND_ARRAY:
      VM_ReportError("bool argument is array");
      return false;
    case KIND_PTR:
      VM_ReportError("bool argument is ptr");
      return false;
    case KIND_UNDEFINED:
      return false;
    case KIND_OBJECT:
      // An object is true when the pointer is set; unlike the numeric conversions, no ToNumber is
      // asked.
      return v->obj != nullptr;
    case KIND_INT32:
      return v->i32 > 0;
    case KIND_INT64:
      return v->i64 > 0;
    // RValue_Kind keeps the low 24 bits, so an unset word lands here whatever marks sit above
    // them.
    case KIND_UNSET:
      VM_ReportError("bool argument is unset");
      return false;
    default:
      VM_ReportError("bool argument incorrect type %d", int(kind));
      return false;
  }
}

int32_t RValue_ToInt32(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      return TruncToInt32(v->real);
    case KIND_STRING: {
      const char* text = TextOf(v);
      if (text == nullptr) return 0;
      int32_t value = 0;
      if (ReadInt32(text, &value)) return value;
      VM_ReportError("unable to convert string \"%s\" to integer", text);
      return 0;
    }
    case KIND_ARRAY:
      VM_ReportError("I32 argument is array");
      return 0;
    case KIND_PTR:
      // Only the low 32 bits are kept: 0x100000005 gives 5, 0xFFFFFFFF gives -1.
      return int32_t(uint32_t(uint64_t(v->i64)));
    case KIND_UNDEFINED:
      VM_ReportError("I32 argument is undefined");
      return 0;
    case KIND_OBJECT: {
      // The object's number goes through this same conversion, then is released in case it holds a
      // string or array.
      RValue number = ObjectNumber(v);
      int32_t result = RValue_ToInt32(&number);
      RValue_Free(&number);
      return result;
    }
    case KIND_INT32:
      return v->i32;
    case KIND_INT64:
      return int32_t(uint32_t(uint64_t(v->i64)));
    case KIND_UNSET:
      VM_ReportError("I32 argument is unset");
      return 0;
    default:
      VM_ReportError("I32 argument incorrect type %d", int(kind));
      return 0;
  }
}

int64_t RValue_ToInt64(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      return TruncToInt64(v->real);
    case KIND_STRING: {
      const char* text = TextOf(v);
      if (text == nullptr) return 0;
      int64_t value = 0;
      if (ReadInt64(text, 10, &value)) return value;
      VM_ReportError("unable to convert string \"%s\" to int64", text);
      return 0;
    }
    case KIND_ARRAY:
      VM_ReportError("INT64 argument is array");
      return 0;
    case KIND_PTR:
    case KIND_INT64:
      return v->i64;
    case KIND_UNDEFINED:
      VM_ReportError("I64 argument is undefined");
      return 0;
    case KIND_OBJECT: {
      RValue number = ObjectNumber(v);
      int64_t result = RValue_ToInt64(&number);
      RValue_Free(&number);
      return result;
    }
    case KIND_INT32:
      return v->i32;
    case KIND_UNSET:
      VM_ReportError("I64 argument is unset");
      return 0;
    default:
      VM_ReportError("I64 argument incorrect type %d", int(kind));
      return 0;
  }
}

double RValue_ToReal(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      return v->real;
    case KIND_STRING: {
      const char* text = TextOf(v);
      if (text == nullptr) return 0.0;
      double value = 0.0;
      if (ReadReal(text, &value)) return value;
      VM_ReportError("unable to convert string \"%s\" to number", text);
      return 0.0;
    }
    case KIND_ARRAY:
      VM_ReportError("REAL argument is array");
      return 0.0;
    case KIND_PTR:
    case KIND_INT64:
      // Past 2^53 the conversion rounds to the nearest double, so distinct large int64 values can
      // become equal.
      return double(v->i64);
    case KIND_UNDEFINED:
      VM_ReportError("REAL argument is undefined");
      return 0.0;
    case KIND_OBJECT: {
      RValue number = ObjectNumber(v);
      double result = RValue_ToReal(&number);
      RValue_Free(&number);
      return result;
    }
    case KIND_INT32:
      return double(v->i32);
    case KIND_UNSET:
      VM_ReportError("REAL argument is unset");
      return 0.0;
    default:
      VM_ReportError("REAL argument incorrect type %d", int(kind));
      return 0.0;
  }
}

void* RValue_ToPtr(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      // Truncated through TruncToInt64, so NaN and out-of-range numbers give the INT64_MIN bit
      // pattern.
      return reinterpret_cast<void*>(TruncToInt64(v->real));
    case KIND_STRING: {
      int64_t value = 0;
      // Read as hexadecimal without any error: "ff" gives 0xff, "0x10" gives 16, and unreadable
      // text or a missing record leaves 0, a null pointer.
      ReadInt64(TextOf(v), 16, &value);
      return reinterpret_cast<void*>(value);
    }
    case KIND_ARRAY:
      VM_ReportError("PTR argument is array");
      return nullptr;
    case KIND_PTR:
    case KIND_INT64:
      // A ptr and an int64 share the 64-bit payload, so both come back as their raw bits.
      return v->ptr;
    case KIND_UNDEFINED:
      VM_ReportError("PTR argument is undefined");
      return nullptr;
    case KIND_OBJECT:
      return v->obj;
    case KIND_INT32:
      return reinterpret_cast<void*>(int64_t(v->i32));
    case KIND_UNSET:
      VM_ReportError("PTR argument is unset");
      return nullptr;
    default:
      VM_ReportError("PTR argument incorrect type %d", int(kind));
      return nullptr;
  }
}
