// String objects, the `String` constructor and the String prototype's
// methods that use no pattern.
#include "runner/core/structs/js_string_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/text_case.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_regexp_object.h"
#include "runner/core/structs/js_string_helpers.h"

namespace {

// Member names of a String object: the first holds its text, the second a ptr member to its
// C_UTF16String, from which positions and characters are read.
constexpr const char* kPrimitiveValue = "[[PrimitiveValue]]";
constexpr const char* kPrimitiveUTF16 = "[[PrimitiveValue_UTF16]]";

const char* TextOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_STRING && v.str != nullptr && v.str->text != nullptr
             ? v.str->text
             : "";
}

// An integer from ToInteger as an int: NaN is 0, the rest saturates.
int32_t AsInt(double x) {
  // Ranges are saturated so that later arithmetic in int64_t or clamping cannot wrap.
  if (std::isnan(x)) return 0;
  if (x >= double(INT32_MAX)) return INT32_MAX;
  if (x <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(x);
}

// A missing argument gives position 0.
int32_t IntegerArgument(int32_t argc, RValue* args, int32_t index) {
  if (index >= argc) return 0;
  return AsInt(JS_ToInteger(&args[index]));
}

// Missing, undefined and unset arguments all count as absent, so that for example slice's end
// defaults to the length.
bool Absent(int32_t argc, RValue* args, int32_t index) {
  return index >= argc || RValue_Kind(&args[index]) == KIND_UNDEFINED ||
         RValue_Kind(&args[index]) == KIND_UNSET;
}

// S = ToString(this): the status of the conversion.
int ThisText(CInstance* self, RValue* out) {
  // this_value only borrows the object and is never freed; with no object, ToString sees
  // undefined.
  RValue this_value;
  KKObjectBase* object = JS_SelfObject(self);
  if (object != nullptr) {
    this_value.obj = object;
    this_value.flags = 0;
    this_value.kind = KIND_OBJECT;
  } else {
    RValue_SetUndefined(&this_value);
  }
  return JS_ToString(out, &this_value);
}

// S for the methods that go on after a failed conversion: a status 1
// raises the TypeError as charAt does, status 2 ends the method. False when
// the method ends.
bool RequireThisText(CInstance* self, RValue* out) {
  // A failed conversion that did not start unwinding raises the TypeError here; either way the
  // caller only returns.
  const int status = ThisText(self, out);
  if (status == JS_STATUS_UNWINDING) return false;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  return true;
}

// The argument's ToString (undefined when absent); false when the method
// ends.
bool ArgumentText(int32_t argc, RValue* args, int32_t index, RValue* out) {
  // A missing argument is converted as undefined.
  RValue undefined;
  RValue_SetUndefined(&undefined);
  const RValue* value = index < argc ? &args[index] : &undefined;
  const int status = JS_ToString(out, value);
  if (status == JS_STATUS_UNWINDING) return false;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  return true;
}

// One code point of standard UTF-8 at p, never reading at or past end; false
// (nothing read) for a byte that starts no sequence the text holds whole.
bool DecodeStandard(const uint8_t* p, const uint8_t* end, uint32_t* c, int* length) {
  // Lead bytes 0xF8 to 0xFF and bare continuation bytes 0x80 to 0xBF start no sequence. For E2 82
  // AC: 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC in three bytes.
  const uint8_t lead = *p;
  int n;
  uint32_t value;
  if (lead < 0x80) {
    *c = lead;
    *length = 1;
    return true;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    n = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    n = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  // A sequence cut short by the text's end is refused before any continuation byte is read.
  if (end - p < n) return false;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    value = (value << 6) | (p[i] & 0x3F);
  }
  *c = value;
  *length = n;
  return true;
}

// Code points above 0x10FFFF are dropped; four bytes suffice for the rest.
void EncodeStandard(std::string* out, uint32_t c) {
  if (c > 0x10FFFF) return;
  char bytes[4];
  char* p = bytes;
  UTF8_EncodeChar(&p, c);
  out->append(bytes, size_t(p - bytes));
}

// The code units as UTF-8: pairs join, a high surrogate before anything
// else is dropped, a unit 0 ends the text.
std::string UnitsToText(const std::vector<uint32_t>& units) {
  // A lone low surrogate, and a high surrogate that is the last unit, are encoded as they stand.
  // Because a unit 0 ends the text, units 65, 0, 66 give "A".
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      const uint32_t low = units[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) continue;
      // 0xD83D followed by 0xDE00 gives 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600.
      c = (c - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
      ++i;
    }
    EncodeStandard(&out, c);
  }
  return out;
}

// A unit 0 gives the empty string, which is how charAt past the end returns "".
std::string UnitText(uint32_t unit) { return UnitsToText({unit}); }

bool IsTrimmedSpace(uint32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 ||
         c == 0x2028 || c == 0x2029;
}

// Each code point is mapped on its own through the simple case tables, so a mapping to several
// characters is not applied.
void ChangeCase(RValue& result, CInstance* self, bool upper) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const char* s = TextOf(text.value);
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  const uint8_t* end = p + std::strlen(s);
  std::string out;
  out.reserve(size_t(end - p));
  while (p < end) {
    uint32_t c;
    int length;
    // Keeping the undecodable byte lets texts holding arbitrary bytes pass through without loss.
    if (!DecodeStandard(p, end, &c, &length)) {
      // A byte that starts no whole sequence is kept as it is.
      out += char(*p++);
      continue;
    }
    p += length;
    c = upper ? TextCase_SimpleUpper(c) : TextCase_SimpleLower(c);
    EncodeStandard(&out, c);
  }
  RValue_SetString(&result, out.c_str());
}

// The index a String object's member name stands for: decimal digits with
// no leading zero, below INT32_MAX. -1 for any other name.
int32_t CanonicalIndex(const char* name) {
  // "0" gives 0, while "01", "" and "-1" give -1. The check inside the loop stops before k can
  // overflow, so "2147483647" and longer digit strings give -1.
  if (name[0] == '\0' || (name[0] == '0' && name[1] != '\0')) return -1;
  int64_t k = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    k = k * 10 + (*p - '0');
    if (k >= INT32_MAX) return -1;
  }
  return int32_t(k);
}

// Null when the object has no ptr member of that name, for example a plain object that reaches the
// get callback.
const C_UTF16String* ObjectUnits(KKObjectBase* object) {
  RValue* member = object->FindMemberByName(kPrimitiveUTF16);
  if (member == nullptr || RValue_Kind(member) != KIND_PTR) return nullptr;
  return static_cast<const C_UTF16String*>(member->ptr);
}

// The prototype goes into the constructor's internal slot 0.
void SetSlot0(KKObjectBase* constructor, KKObjectBase* prototype) {
  RValue slot;
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, 0);
}

struct Method {
  const char* name;
  BuiltinRoutine function;
  int32_t length;
};

}  // namespace

// The new object holds its text, its UTF-16 units, one undefined member per unit index and a
// length in UTF-16 units, so "a" followed by U+1F600 has length 3 and index members "0" to "2".
void JS_String_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ValueGuard text;
  if (argc >= 1) {
    const int status = JS_ToString(&text.value, &args[0]);
    if (status == JS_STATUS_UNWINDING) return;
    if (status != JS_STATUS_OK) {
      JS_ThrowTypeError("Could not convert argument to a string in new String");
      return;
    }
  } else {
    RValue_SetString(&text.value, "");
  }
  JS_NewPlainObject(&result);
  KKObjectBase* object = result.obj;
  object->class_name = "String";
  object->prototype = g_JSStringPrototype;
  // The write barrier follows the store of the prototype pointer into the object.
  if (g_JSStringPrototype != nullptr) GC_WriteBarrier(object, g_JSStringPrototype);
  object->get_callback = JS_String_GetCallback;
  object->AddValueMember(kPrimitiveValue, &text.value, 0);
  // The count is read before the units are handed to the object as an owned ptr member.
  auto* units = new C_UTF16String(TextOf(text.value));
  const int32_t count = units->count;
  object->AddPtrMember(kPrimitiveUTF16, units, RVALUE_FLAG_OWNED);
  RValue undefined;
  RValue_SetUndefined(&undefined);
  // The index members start as undefined placeholders; JS_String_GetCallback fills one with its
  // character on first read.
  for (int32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", i);
    object->AddValueMember(name, &undefined, JS_PROPERTY_DEFAULT);
  }
  object->AddRealMember("length", count, 0);
}

// A name found with a value is returned as it is. A name that is no index comes back unset, not
// undefined, while an index past the units gives undefined.
void JS_String_GetCallback(KKObjectBase* object, RValue* out, const char* name) {
  JS_Object_Get(object, out, name);
  const uint32_t kind = RValue_Kind(out);
  if (kind != KIND_UNDEFINED && kind != KIND_UNSET) return;
  const int32_t k = CanonicalIndex(name);
  if (k < 0) {
    out->i64 = 0;
    out->flags = 0;
    out->kind = KIND_UNSET;
    return;
  }
  const C_UTF16String* units = ObjectUnits(object);
  if (units == nullptr || k >= units->count) {
    RValue_SetUndefined(out);
    return;
  }
  // The character is kept in the index member, so that the view handed out
  // stays the object's, as every get callback's does.
  RValue character;
  RValue_SetUndefined(&character);
  RValue_SetString(&character, UnitText(units->units[k]).c_str());
  object->AddValueMember(name, &character, JS_PROPERTY_ENUMERABLE);
  RValue_Free(&character);
  JS_Object_Get(object, out, name);
}

// Each argument becomes a unit by truncation and reduction modulo 65536: -1 gives 65535 and 65601
// gives 65. NaN, the infinities and 0 give unit 0, which ends the text in UnitsToText.
void JS_String_FromCharCode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::vector<uint32_t> units;
  for (int32_t i = 0; i < argc; ++i) {
    RValue number = g_JSNaN;
    if (JS_ToNumber(&number, &args[i], false) == JS_STATUS_UNWINDING) return;
    // A converted value that is not of kind number is read through RValue_ToReal.
    double x = RValue_Kind(&number) == KIND_NUMBER ? number.real : RValue_ToReal(&number);
    uint32_t unit = 0;
    if (std::isfinite(x) && x != 0) {
      x = std::fmod(std::trunc(x), 65536.0);
      if (x < 0) x += 65536.0;
      unit = uint32_t(x);
    }
    units.push_back(unit);
  }
  RValue_SetString(&result, UnitsToText(units).c_str());
}

// Also serves as valueOf; a this without the String class raises a TypeError, with no conversion
// tried.
void JS_String_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = JS_SelfObject(self);
  if (!JS_HasClass(object, "String")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue* primitive = object->FindMemberByName(kPrimitiveValue);
  RValue_SetString(&result, primitive != nullptr ? TextOf(*primitive) : "");
}

void JS_String_CharAt(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const int32_t pos = IntegerArgument(argc, args, 0);
  // Positions count UTF-16 units, so charAt can return half a surrogate pair on its own.
  RValue_SetString(&result, UnitText(JS_UTF16UnitAt(&text.value, pos)).c_str());
}

void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance*, int32_t argc,
                          RValue* args) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const int32_t pos = IntegerArgument(argc, args, 0);
  RValue_Free(&result);
  // A position outside the text gives 0.
  RValue_SetReal(&result, JS_UTF16UnitAt(&text.value, pos));
}

void JS_String_Concat(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  std::string out = TextOf(text.value);
  for (int32_t i = 0; i < argc; ++i) {
    // Every argument as a string, not only those that are strings already.
    ValueGuard argument;
    if (!ArgumentText(argc, args, i, &argument.value)) return;
    out += TextOf(argument.value);
  }
  RValue_SetString(&result, out.c_str());
}

void JS_String_IndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard text, search;
  if (!RequireThisText(self, &text.value) || !ArgumentText(argc, args, 0, &search.value)) return;
  // Both texts are copied to units on each call so that the search runs in UTF-16 positions.
  const C_UTF16String s(TextOf(text.value));
  const C_UTF16String sub(TextOf(search.value));
  int32_t pos = argc >= 2 ? IntegerArgument(argc, args, 1) : 0;
  if (pos < 0) pos = 0;
  if (pos > s.count) pos = s.count;
  int32_t found = -1;
  // An empty search string is found at the clamped start position, so "abc".indexOf("", 9) gives
  // 3.
  if (sub.count == 0) {
    found = pos;
  } else {
    for (int32_t k = pos; k + sub.count <= s.count; ++k) {
      if (std::memcmp(s.units + k, sub.units, size_t(sub.count) * sizeof(uint16_t)) == 0) {
        found = k;
        break;
      }
    }
  }
  RValue_Free(&result);
  RValue_SetReal(&result, found);
}

void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc,
                           RValue* args) {
  ValueGuard text, search;
  if (!RequireThisText(self, &text.value) || !ArgumentText(argc, args, 0, &search.value)) return;
  const C_UTF16String s(TextOf(text.value));
  const C_UTF16String sub(TextOf(search.value));
  const int32_t pos = argc >= 2 ? IntegerArgument(argc, args, 1) : s.count;
  // The search starts at the lower of pos and the last place the search string fits:
  // "abcabc".lastIndexOf("bc") starts at 4 and finds it there. A longer search string or a
  // negative pos gives -1 without comparing.
  int32_t k = pos < s.count - sub.count ? pos : s.count - sub.count;
  int32_t found = -1;
  for (; k >= 0; --k) {
    if (std::memcmp(s.units + k, sub.units, size_t(sub.count) * sizeof(uint16_t)) == 0) {
      found = k;
      break;
    }
  }
  RValue_Free(&result);
  RValue_SetReal(&result, found);
}

void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance*, int32_t argc,
                             RValue* args) {
  ValueGuard text, other;
  if (!RequireThisText(self, &text.value) || !ArgumentText(argc, args, 0, &other.value)) return;
  // strcmp compares as unsigned bytes.
  const int order = std::strcmp(TextOf(text.value), TextOf(other.value));
  // Only the sign of strcmp is kept, so the result is -1, 0 or 1.
  RValue_Free(&result);
  RValue_SetReal(&result, order < 0 ? -1 : (order > 0 ? 1 : 0));
}

void JS_String_Slice(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const C_UTF16String s(TextOf(text.value));
  const int64_t len = s.count;
  int64_t from = IntegerArgument(argc, args, 0);
  int64_t to = Absent(argc, args, 1) ? len : IntegerArgument(argc, args, 1);
  // The arithmetic is done in int64_t; negative offsets count from the end: "hello".slice(-3)
  // gives from 2, to 5, so "llo".
  from = from < 0 ? std::max<int64_t>(len + from, 0) : std::min(from, len);
  to = to < 0 ? std::max<int64_t>(len + to, 0) : std::min(to, len);
  s.ToUTF8(&result, int32_t(from), int32_t(std::max<int64_t>(to - from, 0)));
}

void JS_String_Substring(RValue& result, CInstance* self, CInstance*, int32_t argc,
                         RValue* args) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const C_UTF16String s(TextOf(text.value));
  const int32_t len = s.count;
  int32_t start = IntegerArgument(argc, args, 0);
  int32_t end = Absent(argc, args, 1) ? len : IntegerArgument(argc, args, 1);
  start = std::min(std::max(start, 0), len);
  end = std::min(std::max(end, 0), len);
  // Negative values become 0 and the ends are swapped when reversed: "hello".substring(4, 1) gives
  // "ell".
  s.ToUTF8(&result, std::min(start, end), std::max(start, end) - std::min(start, end));
}

void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  ChangeCase(result, self, false);
}

void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  ChangeCase(result, self, true);
}

// toLocaleLowerCase and toLocaleUpperCase raise a ReferenceError instead of mapping case.
void JS_String_Unimplemented(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  JS_ThrowReferenceError("unimplemented function");
}

void JS_String_Trim(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  ValueGuard text;
  if (!RequireThisText(self, &text.value)) return;
  const char* s = TextOf(text.value);
  const auto* begin = reinterpret_cast<const uint8_t*>(s);
  const uint8_t* end = begin + std::strlen(s);
  // The bytes from the first to past the last character that is no space.
  const uint8_t* keep_from = end;
  const uint8_t* keep_to = end;
  // A byte that starts no whole sequence is judged by its own value.
  for (const uint8_t* p = begin; p < end;) {
    uint32_t c;
    int length;
    if (!DecodeStandard(p, end, &c, &length)) {
      c = *p;
      length = 1;
    }
    if (!IsTrimmedSpace(c)) {
      if (keep_from == end) keep_from = p;
      keep_to = p + length;
    }
    p += length;
  }
  // When every character is a space, keep_from stays at end and the result is empty.
  const std::string kept(reinterpret_cast<const char*>(keep_from),
                         keep_from < keep_to ? size_t(keep_to - keep_from) : 0);
  RValue_SetString(&result, kept.c_str());
}

// The prototype is stored in g_JSStringPrototype before String objects can take it as their
// prototype.
void JS_InitStringPrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  KKObjectBase* prototype = value.obj;
  prototype->class_name = "[[String]]";
  g_JSStringPrototype = prototype;

  // The third field is the length of each native function.
  static const Method kMethods[] = {
      {"toString", JS_String_ToString, 0},       {"valueOf", JS_String_ToString, 0},
      {"charAt", JS_String_CharAt, 1},           {"charCodeAt", JS_String_CharCodeAt, 1},
      {"concat", JS_String_Concat, 1},           {"indexOf", JS_String_IndexOf, 1},
      {"lastIndexOf", JS_String_LastIndexOf, 1}, {"localeCompare", JS_String_LocaleCompare, 1},
      {"match", JS_String_Match, 1},             {"replace", JS_String_Replace, 2},
      {"search", JS_String_Search, 1},           {"slice", JS_String_Slice, 2},
      {"split", JS_String_Split, 2},             {"substring", JS_String_Substring, 2},
      {"toLowerCase", JS_String_ToLowerCase, 0}, {"toLocaleLowerCase", JS_String_Unimplemented, 0},
      {"toUpperCase", JS_String_ToUpperCase, 0}, {"toLocaleUpperCase", JS_String_Unimplemented, 0},
      {"trim", JS_String_Trim, 0},
  };
  // Every method is added with the hidden flag.
  for (const Method& method : kMethods) {
    prototype->AddObjectMember(method.name,
                               JS_NewNativeFunction(method.function, method.length, false),
                               JS_PROPERTY_HIDDEN);
  }
  // The prototype has a length of 0 and an empty text.
  prototype->AddRealMember("length", 0, 0);
  prototype->AddStringMember(kPrimitiveValue, "", 0);

  // The constructor answers a call with JS_String_Call and construction with JS_String_Construct.
  CScriptRef* constructor = JS_NewNativeFunction(JS_String_Call, 1, false);
  ScriptRef_SetConstruct(constructor, JS_String_Construct);
  constructor->AddObjectMember("fromCharCode", JS_NewNativeFunction(JS_String_FromCharCode, 1, false),
                               0);
  prototype->AddObjectMember("constructor", constructor, 0);
  SetSlot0(constructor, prototype);
  // "String" is bound on the global object only if it already exists when this runs.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("String", constructor, 0);
}
