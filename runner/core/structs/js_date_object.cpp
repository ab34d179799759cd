// Date objects hold their time value in "[[PrimitiveValue]]". The clock is
// read in whole seconds, so `now` and a Date made without arguments carry
// no milliseconds.
#include "runner/core/structs/js_date_object.h"

#include <cmath>
#include <cstdio>

#include "platform/os/calendar.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_global_functions.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_time_value.h"

namespace {

// The member name that holds the time value, written by JS_NewDateObject and read by toISOString.
constexpr const char* kPrimitiveValue = "[[PrimitiveValue]]";

// Arguments past argc take the fallback, so new Date(2020, 0) gets date 1 and zero time fields.
double ArgumentReal(int32_t argc, RValue* args, int32_t index, double fallback) {
  return index < argc ? Arg_GetReal(args, index) : fallback;
}

// Year, month, date, hours, minutes, seconds and milliseconds as the
// constructor and UTC read them, years 0 .. 99 counting from 1900.
double TimeFromFields(int32_t argc, RValue* args) {
  double year = ArgumentReal(argc, args, 0, 0);
  const double month = ArgumentReal(argc, args, 1, 0);
  const double date = ArgumentReal(argc, args, 2, 1);
  const double hours = ArgumentReal(argc, args, 3, 0);
  const double minutes = ArgumentReal(argc, args, 4, 0);
  const double seconds = ArgumentReal(argc, args, 5, 0);
  const double ms = ArgumentReal(argc, args, 6, 0);
  // Example: a year of 95 becomes 1995, while 100 and NaN stay as given.
  if (!std::isnan(year) && year >= 0 && year <= 99) year += 1900;
  // The month is used as given, counting from 0, so 0 is January.
  return JS_MakeDate(JS_MakeDay(year, month, date), JS_MakeTime(hours, minutes, seconds, ms));
}

// The platform clock is multiplied by 1000 to give milliseconds, so a clock reading of 5 gives
// 5000.
double NowInWholeSeconds() { return double(PlatCalendar_Now()) * 1000; }

// The remainder with the sign of the divisor.
double Modulo(double x, double y) { return x - y * std::floor(x / y); }

// Reads exactly `count` decimal digits into *field; false (the reading
// ends) when they are not there.
bool ReadDigits(const char** p, int count, double* field) {
  // On failure neither *p nor *field is touched. With count 4, "2024" stores 2024 and moves p past
  // it, while "20x4" returns false and leaves p in place.
  double value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = (*p)[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *p += count;
  *field = value;
  return true;
}

bool ReadChar(const char** p, char c) {
  if (**p != c) return false;
  ++*p;
  return true;
}

}  // namespace

// Whatever result held before is freed first. The write barrier is skipped while the Date
// prototype does not exist yet, that is, before JS_InitDatePrototype has run.
void JS_NewDateObject(RValue* result, double t) {
  RValue_Free(result);
  RValue_SetUndefined(result);
  JS_NewPlainObject(result);
  KKObjectBase* date = result->obj;
  date->prototype = g_JSDatePrototype;
  if (g_JSDatePrototype != nullptr) GC_WriteBarrier(date, g_JSDatePrototype);
  date->class_name = "Date";
  date->AddRealMember(kPrimitiveValue, t, 0);
}

// Fields not found keep their defaults, 1970-01-01T00:00:00.000 with no offset, so empty text
// gives 0. Example: for "2000-01-02" the step after the day finds no 'T' and stops, giving
// midnight on 2 January 2000.
double JS_ParseDateText(const char* text) {
  double year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  double offset_sign = 1, offset_hours = 0, offset_minutes = 0;
  const char* p = text;
  // Each step stores its field as soon as its digits are read; the first
  // that fails leaves the rest at their defaults.
  [&] {
    if (!ReadDigits(&p, 4, &year) || !ReadChar(&p, '-')) return;
    if (!ReadDigits(&p, 2, &month) || !ReadChar(&p, '-')) return;
    if (!ReadDigits(&p, 2, &day) || !ReadChar(&p, 'T')) return;
    if (!ReadDigits(&p, 2, &hour) || !ReadChar(&p, ':')) return;
    if (!ReadDigits(&p, 2, &minute) || !ReadChar(&p, ':')) return;
    if (!ReadDigits(&p, 2, &second) || !ReadChar(&p, '.')) return;
    if (!ReadDigits(&p, 3, &ms)) return;
    // The offset is read only after the milliseconds. offset_sign takes its value only once the
    // offset hours are read, so a bare "+" leaves the offset at zero.
    if (*p == '+' || *p == '-') {
      const double sign = *p == '-' ? -1 : 1;
      ++p;
      if (!ReadDigits(&p, 2, &offset_hours)) return;
      offset_sign = sign;
      if (!ReadChar(&p, ':')) return;
      ReadDigits(&p, 2, &offset_minutes);
    }
  }();
  // The text counts months from 1, while the day builder counts them from 0.
  const double t = JS_MakeDate(JS_MakeDay(year, month - 1, day),
                               JS_MakeTime(hour, minute, second, ms));
  // The offset is subtracted. "...+02:00" gives a time 7200000 ms earlier, and "...-02:00" one
  // that much later.
  return t - offset_sign * JS_MakeTime(offset_hours, offset_minutes, 0, 0);
}

// No argument reads the clock, and one argument is parsed as text or taken as a real. Two or more
// arguments are read as calendar fields and clipped.
void JS_Date_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  double t;
  if (argc == 0) {
    t = NowInWholeSeconds();
  } else if (argc == 1) {
    // One number is kept as it is, without the clip.
    t = RValue_Kind(&args[0]) == KIND_STRING ? JS_ParseDateText(Arg_GetString(args, 0))
                                             : Arg_GetReal(args, 0);
  } else {
    t = JS_TimeClip(TimeFromFields(argc, args));
    // If an exception is unwinding once the fields have been read, the Date holds 0 and not the
    // computed time.
    if (g_ExceptionUnwinding) t = 0;
  }
  JS_NewDateObject(&result, t);
}

// Called without new, Date builds a Date object from the same arguments and returns its ToString,
// not the object.
void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  RValue date;
  RValue_SetUndefined(&date);
  JS_Date_Construct(date, self, other, argc, args);
  // The conversion runs the prototype's toString, which raises the
  // ReferenceError; the Date is released on the way out.
  struct Release {
    RValue* value;
    ~Release() { RValue_Free(value); }
  } release{&date};
  // Status 1 from the conversion raises a TypeError; the guard above frees the Date when the
  // function returns.
  if (JS_ToString(&result, &date) == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError("NoMessage");
}

void JS_Date_Now(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, NowInWholeSeconds());
}

// Returns a number, not an object, and does not call TimeClip. A finite time within JS_TIME_LIMIT
// is floored; any other time is NaN.
void JS_Date_UTC(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const double t = TimeFromFields(argc, args);
  RValue_SetReal(&result, std::isfinite(t) && std::fabs(t) <= JS_TIME_LIMIT ? std::floor(t)
                                                                             : g_JSNaN.real);
}

// With no argument, the empty text is parsed, which gives 0.
void JS_Date_Parse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, JS_ParseDateText(argc >= 1 ? Arg_GetString(args, 0) : ""));
}

// The time is read from self's "[[PrimitiveValue]]". A self with no such member, or with an unset
// one, raises a RangeError.
void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = JS_SelfObject(self);
  const RValue* value = object != nullptr ? object->FindMemberByName(kPrimitiveValue) : nullptr;
  if (value == nullptr || RValue_Kind(value) == KIND_UNSET) {
    JS_ThrowRangeError("NoMessage");
    return;
  }
  const double t = RValue_ToReal(value);
  // Times outside the range have no calendar fields to print.
  if (!std::isfinite(t) || std::fabs(t) > JS_TIME_LIMIT) {
    JS_ThrowRangeError("NoMessage");
    return;
  }
  char text[1024];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                int(JS_YearFromTime(t)), int(JS_MonthFromTime(t) + 1), int(JS_DateFromTime(t)),
                int(Modulo(std::floor(t / 3600000), 24)), int(Modulo(std::floor(t / 60000), 60)),
                int(Modulo(std::floor(t / 1000), 60)), int(Modulo(t, 1000)));
  RValue_SetString(&result, text);
}

void JS_InitDatePrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  KKObjectBase* prototype = value.obj;
  prototype->class_name = "Date";
  g_JSDatePrototype = prototype;

  // The order of this list matters: the loop below finds toISOString by its index, 41.
  static const char* const kMethods[] = {
      "toString",        "toDateString",       "toTimeString",    "toLocaleString",
      "toLocaleDateString", "toLocaleTimeString", "valueOf",       "getTime",
      "getFullYear",     "getUTCFullYear",     "getMonth",        "getUTCMonth",
      "getDate",         "getUTCDate",         "getDay",          "getUTCDay",
      "getHours",        "getUTCHours",        "getMinutes",      "getUTCMinutes",
      "getSeconds",      "getUTCSeconds",      "getMilliseconds", "getUTCMilliseconds",
      "getTimezoneOffset", "setTime",          "setMilliseconds", "setUTCMilliseconds",
      "setSeconds",      "setUTCSeconds",      "setMinutes",      "setUTCMinutes",
      "setHours",        "setUTCHours",        "setDate",         "setUTCDate",
      "setMonth",        "setUTCMonth",        "setFullYear",     "setUTCFullYear",
      "toUTCString",     "toISOString",        "toJSON"};
  // One function object is shared by every method in the list except toISOString, so toString and
  // valueOf also run JS_UnimplementedFunction.
  CScriptRef* unimplemented = JS_NewNativeFunction(JS_UnimplementedFunction, 0, false);
  for (const char* name : kMethods) {
    // The test compares pointers, which works because name walks the same array entries as
    // kMethods[41].
    const bool works = name == kMethods[41];
    prototype->AddObjectMember(
        name, works ? JS_NewNativeFunction(JS_Date_ToISOString, 0, false) : unimplemented,
        JS_PROPERTY_HIDDEN);
  }

  // Calling Date runs JS_Date_Call, and new Date runs JS_Date_Construct; the length is 7.
  CScriptRef* constructor = JS_NewNativeFunction(JS_Date_Call, 7, false);
  ScriptRef_SetConstruct(constructor, JS_Date_Construct);
  constructor->AddObjectMember("now", JS_NewNativeFunction(JS_Date_Now, 0, false), 0);
  constructor->AddObjectMember("UTC", JS_NewNativeFunction(JS_Date_UTC, 7, false), 0);
  constructor->AddObjectMember("parse", JS_NewNativeFunction(JS_Date_Parse, 0, false), 0);
  prototype->AddObjectMember("constructor", constructor, 0);
  RValue slot;
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  // The constructor's hidden internal slot 0 holds the prototype.
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);
  // Date becomes a global only once the global object exists.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Date", constructor, 0);
}
