// Number and Boolean prototypes. Number text goes through the "C" locale,
// so no locale setting of the process changes "3.50" or "1.2e+01".
#include "runner/core/structs/js_number_object.h"

#include <cmath>
#include <cstring>

#include "platform/os/number_locale.h"
#include "runner/base/number_text.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_conversion_builtins.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// The member under which each Number and Boolean object, their prototypes included, keeps its
// primitive value.
constexpr const char* kPrimitiveValue = "[[PrimitiveValue]]";

// The number of a Number object's "[[PrimitiveValue]]" (NaN when it holds
// none); false when self is no Number object.
bool ThisNumber(CInstance* self, double* x) {
  KKObjectBase* object = JS_SelfObject(self);
  if (!JS_HasClass(object, "Number")) return false;
  const RValue* value = object->FindMemberByName(kPrimitiveValue);
  // A missing or unset member gives NaN, but the object still counts as a Number.
  switch (value != nullptr ? RValue_Kind(value) : KIND_UNSET) {
    case KIND_NUMBER: *x = value->real; break;
    case KIND_INT32: *x = value->i32; break;
    case KIND_INT64: *x = double(value->i64); break;
    // A boolean is read through its real field as a number.
    case KIND_BOOL: *x = value->real; break;
    default: *x = g_JSNaN.real; break;
  }
  return true;
}

// The decimal text comes from the runtime's ToString of a number; its status is not checked.
void SetNumberText(RValue& result, double x) {
  RValue number;
  RValue_SetReal(&number, x);
  JS_ToString(&result, &number);
}

// ToNumber of an argument; false when the call ends (TypeError raised with
// the message for an impossible conversion, or an exception unwinding).
bool ToNumberOrThrow(const RValue* argument, double* x, const char* message) {
  RValue number = g_JSNaN;
  const int status = JS_ToNumber(&number, argument, false);
  if (status != JS_STATUS_OK) {
    RValue_Free(&number);
    if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError(message);
    return false;
  }
  switch (RValue_Kind(&number)) {
    case KIND_NUMBER: *x = number.real; break;
    case KIND_INT64: *x = double(number.i64); break;
    default: *x = g_JSNaN.real; break;
  }
  RValue_Free(&number);
  return true;
}

// Only toPrecision uses this test.
bool IsUndefinedArgument(int32_t argc, RValue* args) {
  return argc < 1 || RValue_Kind(&args[0]) == KIND_UNDEFINED;
}

void ToStringMethod(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  double x;
  if (!ThisNumber(self, &x)) {
    JS_ThrowTypeError(
        "Cannot use Number.prototype.toString on an object which is not of type Number.");
    return;
  }
  int radix = 10;
  // The radix is honoured only when exactly one argument is given, so toString(16, 0) formats in
  // radix 10.
  if (argc == 1 && RValue_Kind(&args[0]) != KIND_UNDEFINED) {
    const double r = JS_ToInteger(&args[0]);
    // A value of 10 skips the range test; NaN fails both comparisons and so raises the RangeError.
    if (r != 10) {
      if (!(r >= 2 && r <= 36)) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
      }
      radix = int(r);
    }
  }
  // NaN and the infinities always take the decimal path: (Infinity).toString(2) gives the same
  // text as toString().
  if (radix == 10 || std::isnan(x) || std::isinf(x)) {
    SetNumberText(result, x);
    return;
  }
  // The size matches the array parameter of JS_NumberToRadixText.
  char text[1280];
  JS_NumberToRadixText(x, radix, text);
  RValue_SetString(&result, text);
}

void ToLocaleStringMethod(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  double x;
  if (!ThisNumber(self, &x)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  SetNumberText(result, x);
}

void ValueOfMethod(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  double x;
  if (!ThisNumber(self, &x)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue_SetReal(&result, x);
}

// The fraction-digit argument of the three formatters: the fallback without
// an argument (and, when undefined_too, with undefined), else ToInteger.
// False when it lies outside low .. 20 (the RangeError raised).
bool DigitsArgument(int32_t argc, RValue* args, double fallback, bool undefined_too, double low,
                    const char* message, int* digits) {
  double d = fallback;
  // Examples: toFixed() uses 0 digits, and toExponential(undefined) uses 5; toFixed(undefined)
  // goes through ToInteger instead.
  if (argc >= 1 && !(undefined_too && RValue_Kind(&args[0]) == KIND_UNDEFINED)) {
    d = JS_ToInteger(&args[0]);
  }
  // The negated test also rejects a NaN; toFixed(21) raises the RangeError.
  if (!(d >= low && d <= 20)) {
    JS_ThrowRangeError(message);
    return false;
  }
  *digits = int(d);
  return true;
}

// The three formatters read only Number objects, as the other methods do.
bool FormatterThis(CInstance* self, double* x) {
  if (ThisNumber(self, x)) return true;
  JS_ThrowTypeError("NoMessage");
  return false;
}

void ToFixedMethod(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  double x;
  int digits;
  if (!FormatterThis(self, &x) ||
      !DigitsArgument(argc, args, 0, false, 0,
                      "Number.prototype.toFixed fraction digits should be >= 1 and <= 20",
                      &digits)) {
    return;
  }
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  // Magnitudes of 1e21 or more, the infinities included, give plain number text: (1e21).toFixed(2)
  // equals String(1e21).
  if (std::fabs(x) >= 1e21) {
    SetNumberText(result, x);
    return;
  }
  char text[128];
  PlatNumber_FormatC(text, sizeof text, PlatNumberForm::kFixed, digits, x);
  RValue_SetString(&result, text);
}

void ToExponentialMethod(RValue& result, CInstance* self, CInstance*, int32_t argc,
                         RValue* args) {
  double x;
  int digits;
  if (!FormatterThis(self, &x) ||
      !DigitsArgument(argc, args, 5, true, 0,
                      "Number.prototype.toExponential fraction digits should be >= 1 and <= 20",
                      &digits)) {
    return;
  }
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  char text[128];
  PlatNumber_FormatC(text, sizeof text, PlatNumberForm::kExponent, digits, x);
  RValue_SetString(&result, text);
}

void ToPrecisionMethod(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  double x;
  if (!FormatterThis(self, &x)) return;
  // toPrecision() and toPrecision(undefined) return the plain number text.
  if (IsUndefinedArgument(argc, args)) {
    SetNumberText(result, x);
    return;
  }
  int precision;
  // The lower bound is 1 here, so toPrecision(0) raises the RangeError.
  if (!DigitsArgument(argc, args, 0, false, 1,
                      "Number.prototype.toPrecision fraction digits should be > 1 and <= 20",
                      &precision)) {
    return;
  }
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  char text[400];
  PlatNumber_FormatC(text, sizeof text, PlatNumberForm::kGeneral, precision, x);
  const int length = int(std::strlen(text));
  // When the general form gives "5" for x = 5 and precision 3, the length 1 is short of 3 and
  // there is no point, so 5 is formatted again with 2 fixed digits as "5.00".
  if (precision > length && std::strchr(text, '.') == nullptr) {
    PlatNumber_FormatC(text, sizeof text, PlatNumberForm::kFixed, precision - length, x);
  }
  RValue_SetString(&result, text);
}

// The Boolean object's "[[PrimitiveValue]]", or null; the TypeError with
// the message when self is no Boolean object.
bool ThisBoolean(CInstance* self, const RValue** value, const char* message) {
  KKObjectBase* object = JS_SelfObject(self);
  if (!JS_HasClass(object, "Boolean")) {
    JS_ThrowTypeError(message);
    return false;
  }
  *value = object->FindMemberByName(kPrimitiveValue);
  // An unset member is treated as missing, which toString shows as "unknown-bool" and valueOf as
  // leaving the result untouched.
  if (*value != nullptr && RValue_Kind(*value) == KIND_UNSET) *value = nullptr;
  return true;
}

void BooleanToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  const RValue* value;
  if (!ThisBoolean(self, &value, "Boolean.toString : object is not a Boolean")) return;
  const char* text = "unknown-bool";
  // Any nonzero value counts as true.
  if (value != nullptr) text = RValue_ToReal(value) != 0 ? "true" : "false";
  RValue_SetString(&result, text);
}

void BooleanValueOf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  const RValue* value;
  if (!ThisBoolean(self, &value, "Boolean.valueOf : object is not a Boolean")) return;
  if (value != nullptr) RValue_SetBool(&result, RValue_ToReal(value) != 0);
}

void SetSlot0(KKObjectBase* constructor, KKObjectBase* prototype) {
  RValue slot;
  // Slot 0 of each constructor holds its prototype as a hidden object value.
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);
}

// A plain prototype object of the class.
KKObjectBase* NewPrototype(const char* class_name) {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  // Only the class name is set; the prototype link is whatever JS_NewPlainObject gave.
  value.obj->class_name = class_name;
  return value.obj;
}

struct Method {
  const char* name;
  BuiltinRoutine function;
  int32_t length;
};

}  // namespace

void JS_NewNumberObject(RValue* out, double x) {
  // The old content is released first, so out must hold a valid value on entry.
  RValue_Free(out);
  RValue_SetUndefined(out);
  JS_NewPlainObject(out);
  KKObjectBase* number = out->obj;
  number->prototype = g_JSNumberPrototype;
  // The barrier follows the store of the prototype pointer and is skipped when there is no
  // prototype.
  if (g_JSNumberPrototype != nullptr) GC_WriteBarrier(number, g_JSNumberPrototype);
  number->class_name = "Number";
  number->AddRealMember(kPrimitiveValue, x, 0);
}

// Number() with no argument gives +0, and a conversion failure leaves the result as it was.
void JS_Number_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  double x = 0;
  if (argc >= 1 && !ToNumberOrThrow(&args[0], &x, "Could not convert to a number")) return;
  RValue_SetReal(&result, x);
}

void JS_Number_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  double x = 0;
  if (argc >= 1 && !ToNumberOrThrow(&args[0], &x, "Could not convert to a number")) return;
  JS_NewNumberObject(&result, x);
}

void JS_NumberToRadixText(double x, int radix, char (&text)[1280]) {
  char* p = text;
  // -0 fails x < 0, so it is written without a sign.
  if (x < 0) *p++ = '-';
  const double magnitude = std::fabs(x);
  const double integer = std::floor(magnitude);
  // Up to 1025 digits (the largest double in radix 2).
  Number_IntegerToRadix(integer, p, radix);
  p += std::strlen(p);
  const double fraction = magnitude - integer;
  // An integral value ends with no radix point, so 8 in radix 2 gives "1000".
  if (fraction == 0) return;
  *p++ = '.';
  // A fraction has an integer part below 2^53, so at most 53 digits come
  // before it: the 1074 digits of the smallest fraction in radix 2 fit,
  // and every fraction of a power-of-two radix ends exactly.
  Number_FractionToRadix(fraction, p, radix, int(text + sizeof text - p));
}

void JS_InitBooleanPrototype() {
  KKObjectBase* prototype = NewPrototype("Boolean");
  // Because the prototype is itself a Boolean holding false, Boolean.prototype.toString() passes
  // ThisBoolean and gives "false".
  prototype->AddBoolMember(kPrimitiveValue, false, 0);
  g_JSBooleanPrototype = prototype;
  // These methods are added with flag word 0, while the Number methods below are configurable and
  // writable.
  static const Method kMethods[] = {{"toString", BooleanToString, 0},
                                    {"valueOf", BooleanValueOf, 0}};
  for (const Method& method : kMethods) {
    prototype->AddObjectMember(method.name,
                               JS_NewNativeFunction(method.function, method.length, false), 0);
  }
  // It is made not constructible, and then its [[Construct]] entry is set to JS_Boolean_Construct
  // on the next line.
  CScriptRef* constructor = JS_NewNativeFunction(JS_Boolean_Call, 0, false);
  ScriptRef_SetConstruct(constructor, JS_Boolean_Construct);
  SetSlot0(constructor, prototype);
  prototype->AddObjectMember("constructor", constructor, 0);
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Boolean", constructor, 0);
}

void JS_InitNumberPrototype() {
  KKObjectBase* prototype = NewPrototype("Number");
  // The prototype holds 0, so Number.prototype.valueOf() passes ThisNumber and gives 0.
  prototype->AddRealMember(kPrimitiveValue, 0, 0);
  g_JSNumberPrototype = prototype;
  static const Method kMethods[] = {
      {"toString", ToStringMethod, 0},     {"toLocaleString", ToLocaleStringMethod, 0},
      {"valueOf", ValueOfMethod, 0},       {"toFixed", ToFixedMethod, 1},
      {"toExponential", ToExponentialMethod, 1}, {"toPrecision", ToPrecisionMethod, 1},
  };
  for (const Method& method : kMethods) {
    prototype->AddObjectMember(method.name,
                               JS_NewNativeFunction(method.function, method.length, false),
                               JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
  }
  CScriptRef* constructor = JS_NewNativeFunction(JS_Number_Call, 0, false);
  ScriptRef_SetConstruct(constructor, JS_Number_Construct);
  // Unlike the other constructors, Number's prototype link is the Object
  // prototype.
  constructor->prototype = g_JSObjectPrototype;
  if (g_JSObjectPrototype != nullptr) GC_WriteBarrier(constructor, g_JSObjectPrototype);
  SetSlot0(constructor, prototype);
  // The constants are added with flag word 0.
  constructor->AddRealMember("MAX_VALUE", 1.7976931348623157e308, 0);
  constructor->AddRealMember("MIN_VALUE", 5e-324, 0);
  constructor->AddRealMember("NaN", g_JSNaN.real, 0);
  constructor->AddRealMember("NEGATIVE_INFINITY", -HUGE_VAL, 0);
  constructor->AddRealMember("POSITIVE_INFINITY", HUGE_VAL, 0);
  prototype->AddObjectMember("constructor", constructor, 0);
  // Without a global object, Number is reachable only through its prototype's "constructor"
  // member.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Number", constructor, 0);
}
