// parseInt and parseFloat. Only tab, line feed, form feed, carriage return
// and space count as leading white space here (not vertical tab, not the
// Unicode spaces), and parseFloat takes the C library's decimal prefixes,
// read in the "C" locale whatever the process's locale is.
#include "runner/core/structs/js_global_functions.h"

#include <cmath>

#include "platform/os/number_locale.h"
#include "runner/base/number_text.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"

namespace {

bool IsParseSpace(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

const char* SkipSpace(const char* p) {
  while (IsParseSpace(*p)) ++p;
  return p;
}

// Released on every exit, a thrown script exception included.
struct TextHolder {
  TextHolder() { RValue_SetUndefined(&value); }
  ~TextHolder() { RValue_Free(&value); }
  TextHolder(const TextHolder&) = delete;
  TextHolder& operator=(const TextHolder&) = delete;
  const char* text() const {
    return value.str != nullptr && value.str->text != nullptr ? value.str->text : "";
  }
  RValue value;
};

// ToString of argument 0; false when the function returns at once (the
// TypeError with the message raised for an impossible conversion).
bool FirstArgumentText(RValue* args, TextHolder* text, const char* message) {
  const int status = JS_ToString(&text->value, &args[0]);
  if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError(message);
  return status == JS_STATUS_OK;
}

bool StartsWithHexMark(const char* p) { return p[0] == '0' && (p[1] == 'x' || p[1] == 'X'); }

}  // namespace

void JS_ParseInt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, g_JSNaN.real);
  if (argc < 1) return;
  TextHolder text;
  if (!FirstArgumentText(args, &text, "parseInt expects a string as the first argument")) return;
  const char* p = SkipSpace(text.text());
  double sign = 1;
  if (*p == '-') sign = -1;
  if (*p == '-' || *p == '+') ++p;

  int32_t radix = 0;
  if (argc >= 2) {
    RValue converted;
    RValue_SetUndefined(&converted);
    const int status = JS_ToInt32(&converted, &args[1]);
    if (status != JS_STATUS_OK) {
      if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError("NoMessage");
      return;
    }
    radix = int32_t(converted.real);
  }
  if (radix == 0) {
    radix = 10;
    if (StartsWithHexMark(p)) {
      radix = 16;
      p += 2;
    }
  } else if (radix == 16 && StartsWithHexMark(p)) {
    p += 2;
  }
  if (radix < 2 || radix > 36) return;

  int digit = RadixDigitValue(static_cast<unsigned char>(*p), radix);
  if (digit < 0) return;
  double value = 0;
  for (; digit >= 0; digit = RadixDigitValue(static_cast<unsigned char>(*++p), radix)) {
    value = value * radix + digit;
  }
  RValue_SetReal(&result, sign * value);
}

void JS_ParseFloat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, g_JSNaN.real);
  if (argc < 1) return;
  TextHolder text;
  if (!FirstArgumentText(args, &text, "parseFloat expects a string as the first argument")) {
    return;
  }
  const char* start = SkipSpace(text.text());
  // strtod would skip a vertical tab, which is no white space here.
  if (*start == '\v') return;
  const char* end = start;
  bool out_of_range = false;
  const double x = PlatNumber_ParseC(start, &end, &out_of_range);
  if (end == start || std::isnan(x)) return;
  // An overflow is NaN, not an infinity; an underflow keeps its value.
  if (out_of_range && std::isinf(x)) return;
  RValue_SetReal(&result, x);
}

void JS_UnimplementedFunction(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  JS_ThrowReferenceError("unimplemented function");
}
