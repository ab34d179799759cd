// The text of a script value: numbers, strings, nested arrays and structs
// (through their "toString"), with recursion found by visit stamps, and the
// default text of native-class objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/object_services.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"

namespace {

// Recursion state of one conversion. Every container entered gets the next
// stamp, so those being written carry stamps at or above the threshold taken
// when the conversion began; leaving restores the old stamp, so a container
// met again after it was left is written in full. As every stamp is back to
// its old value between conversions, the counter may restart then.
int32_t g_TextStampCounter = 1;
int32_t g_TextArrayThreshold = 1;
int32_t g_TextStructThreshold = 1;
int32_t g_TextDepth = 0;

constexpr int32_t kStampRestartLimit = 0x40000000;
constexpr const char* kRecursiveArray = "\"Warning: recursive array found\"";
constexpr const char* kRecursiveStruct = "\"Warning: recursive struct found\"";

// Nesting for the life of the scope; the outermost one begins a conversion.
class DepthScope {
 public:
  DepthScope() {
    if (g_TextDepth++ == 0) {
      if (g_TextStampCounter > kStampRestartLimit) g_TextStampCounter = 1;
      g_TextArrayThreshold = g_TextStampCounter;
      g_TextStructThreshold = g_TextStampCounter;
    }
  }
  ~DepthScope() { --g_TextDepth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

// A container marked as being written; the old stamp comes back on every
// exit, exceptions from script toString methods included.
class StampScope {
 public:
  StampScope(int32_t* stamp, int32_t value) : stamp_(stamp), saved_(*stamp) { *stamp = value; }
  ~StampScope() { *stamp_ = saved_; }
  StampScope(const StampScope&) = delete;
  StampScope& operator=(const StampScope&) = delete;

 private:
  int32_t* stamp_;
  int32_t saved_;
};

// A growing text whose block is freed on every exit.
struct HeldText {
  explicit HeldText(int32_t capacity) {
    t.base = static_cast<char*>(CodeMain_Alloc(capacity));
    t.base[0] = '\0';
    t.pos = t.base;
    t.capacity = capacity;
  }
  ~HeldText() { CodeMain_Free(t.base); }
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;
  GrowingText t;
};

int64_t TruncToInt64(double x) {
  return x >= -9223372036854775808.0 && x < 9223372036854775808.0 ? int64_t(x) : INT64_MIN;
}

const char* TextOf(const RValue* v) {
  return v->str != nullptr ? v->str->text : nullptr;
}

void AppendNumber(GrowingText* text, double x) {
  if (std::isnan(x)) {
    Text_AppendGrowing(text, "NaN");
    return;
  }
  int64_t whole = TruncToInt64(x);
  if (double(whole) == x) {
    char scratch[256];
    std::snprintf(scratch, sizeof scratch, "%lld", static_cast<long long>(whole));
    Text_AppendGrowing(text, scratch);
  } else {
    char scratch[512];
    std::snprintf(scratch, sizeof scratch, "%.2f", x);
    Text_AppendGrowing(text, scratch);
  }
}

void AppendArray(GrowingText* text, RefDynamicArrayOfRValue* array) {
  DepthScope depth;
  if (array != nullptr && array->array_visit_stamp >= g_TextArrayThreshold) {
    Text_AppendGrowing(text, kRecursiveArray);
    return;
  }
  Text_AppendGrowing(text, "[ ");
  if (array != nullptr) {
    StampScope visit(&array->array_visit_stamp, g_TextStampCounter++);
    // Length and block are read afresh for every item: a toString called for
    // an item may change the array.
    for (int32_t i = 0; i < array->length; ++i) {
      if (i > 0) Text_AppendGrowing(text, ",");
      ValueGuard item;
      Property_Get(&item.value, &array->items[i], nullptr, WHOLE_VALUE_INDEX);
      RValue_AppendText(text, &item.value);
    }
  }
  Text_AppendGrowing(text, " ]");
}

// The struct's own "toString", else its prototype's; looking creates no
// member.
RValue* FindToString(KKObjectBase* object) {
  int32_t id = Code_Variable_FindId("toString");
  if (id < 0) return nullptr;
  RValue* slot = object->FindSlot(id);
  if (slot == nullptr && object->prototype != nullptr) slot = object->prototype->FindSlot(id);
  return slot;
}

void AppendObject(GrowingText* text, KKObjectBase* object) {
  DepthScope depth;
  if (object->visit_stamp >= g_TextStructThreshold) {
    Text_AppendGrowing(text, kRecursiveStruct);
    return;
  }
  StampScope visit(&object->visit_stamp, g_TextStampCounter++);
  RValue* slot = FindToString(object);
  if (slot == nullptr) return;
  CInstance* self = JS_AsSelf(object);
  ValueGuard method;
  Property_Get(&method.value, slot, self, WHOLE_VALUE_INDEX);
  if (!g_ObjectServices.is_callable(&method.value)) return;
  ValueGuard result;
  g_ObjectServices.call(object, method.value.obj, &result.value);
  if (RValue_Kind(&result.value) == KIND_STRING && TextOf(&result.value) != nullptr) {
    Text_AppendGrowing(text, TextOf(&result.value));
  }
}

// One level of NativeClass_ToString: the members of `level` in map order,
// read on `object`: the class's native properties live on its prototype but
// run their accessors on the object whose text is built.
void AppendMembers(GrowingText* text, KKObjectBase* level, KKObjectBase* object) {
  bool first = true;
  // The map is looked up afresh for every entry: a getter or toString run
  // for a member may add members.
  for (int32_t i = 0; level->member_map != nullptr && i < level->member_map->capacity; ++i) {
    const MemberMapEntry& entry = level->member_map->entries[i];
    if (entry.hash == 0 || RValue_Kind(entry.slot) == KIND_UNSET) continue;
    RValue* slot = entry.slot;
    if (!first) Text_AppendGrowing(text, ", ");
    first = false;
    Text_AppendGrowing(text, Code_Variable_GetName(entry.key));
    Text_AppendGrowing(text, " : ");
    uint32_t kind = RValue_Kind(slot);
    if (kind == KIND_UNDEFINED) {
      Text_AppendGrowing(text, "undefined");
    } else if (kind == KIND_OBJECT && slot->obj != nullptr &&
               slot->obj->visit_stamp >= g_TextStructThreshold) {
      Text_AppendGrowing(text, kRecursiveStruct);
    } else {
      ValueGuard value;
      Property_Get(&value.value, slot, JS_AsSelf(object), WHOLE_VALUE_INDEX);
      if (RValue_Kind(&value.value) == KIND_UNDEFINED) {
        VM_ReportError("unable to add undefined to a string");
      } else {
        RValue_AppendText(text, &value.value);
      }
    }
  }
}

// The prototype chain from `level` on; each prototype carries the object's
// stamp while its members are written.
void AppendLevels(GrowingText* text, KKObjectBase* level, int32_t stamp, KKObjectBase* object) {
  AppendMembers(text, level, object);
  KKObjectBase* prototype = level->prototype;
  if (prototype == nullptr) return;
  Text_AppendGrowing(text, ", ");
  StampScope visit(&prototype->visit_stamp, stamp);
  AppendLevels(text, prototype, stamp, object);
}

}  // namespace

int32_t Text_AppendGrowing(GrowingText* text, const char* s) {
  if (s == nullptr) return 0;
  auto n = int64_t(std::strlen(s));
  int64_t used = text->pos - text->base;
  int64_t need = used + n + 1;
  if (text->capacity < need) {
    int64_t capacity = std::max(need + 1, int64_t(text->capacity) * 2);
    if (capacity > INT32_MAX) OutOfMemoryHandler(size_t(capacity));
    text->base = static_cast<char*>(CodeMain_Realloc(text->base, capacity));
    text->pos = text->base + used;
    text->capacity = int32_t(capacity);
  }
  std::memcpy(text->pos, s, size_t(n) + 1);
  text->pos += n;
  return int32_t(n);
}

void RValue_AppendText(GrowingText* text, const RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
      AppendNumber(text, v->real);
      break;
    case KIND_STRING: {
      const char* s = TextOf(v);
      if (s == nullptr) break;
      if (g_TextDepth > 0) {
        Text_AppendGrowing(text, "\"");
        Text_AppendGrowing(text, s);
        Text_AppendGrowing(text, "\"");
      } else {
        Text_AppendGrowing(text, s);
      }
      break;
    }
    case KIND_ARRAY:
      AppendArray(text, v->arr);
      break;
    case KIND_PTR:
      if (v->ptr == nullptr) {
        Text_AppendGrowing(text, "null");
      } else {
        char scratch[256];
        std::snprintf(scratch, sizeof scratch, "%p", v->ptr);
        Text_AppendGrowing(text, scratch);
      }
      break;
    case KIND_UNDEFINED:
      Text_AppendGrowing(text, "undefined");
      break;
    case KIND_OBJECT:
      if (v->obj == nullptr) {
        Text_AppendGrowing(text, "null");
      } else {
        AppendObject(text, v->obj);
      }
      break;
    case KIND_INT32: {
      char scratch[256];
      std::snprintf(scratch, sizeof scratch, "%d", v->i32);
      Text_AppendGrowing(text, scratch);
      break;
    }
    case KIND_INT64: {
      char scratch[256];
      std::snprintf(scratch, sizeof scratch, "%lld", static_cast<long long>(v->i64));
      Text_AppendGrowing(text, scratch);
      break;
    }
    case KIND_BOOL:
      Text_AppendGrowing(text, v->real == 0.0 ? "0" : "1");
      break;
    case KIND_UNSET:
      VM_ReportError("STRING argument is unset");
      break;
    default:
      break;
  }
}

void NativeClass_ToString(RValue* result, KKObjectBase* self) {
  HeldText text(256);
  Text_AppendGrowing(&text.t, "{ ");
  AppendLevels(&text.t, self, self->visit_stamp, self);
  Text_AppendGrowing(&text.t, " }");
  RValue_SetString(result, text.t.base);
}
