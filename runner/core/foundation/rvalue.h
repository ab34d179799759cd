// The script value: every variable, array item, struct member, builtin
// argument and result is one of these 16-byte records.
#pragma once

#include <cstdint>

struct RefCountedString;
struct RefDynamicArrayOfRValue;
class KKObjectBase;
class CInstance;
class IBuffer;

enum RValueKind : uint32_t {
  KIND_NUMBER = 0,
  KIND_STRING = 1,
  KIND_ARRAY = 2,
  KIND_PTR = 3,
  KIND_VEC3 = 4,
  KIND_UNDEFINED = 5,
  KIND_OBJECT = 6,
  KIND_INT32 = 7,
  KIND_VEC4 = 8,
  KIND_VEC44 = 9,
  KIND_INT64 = 10,
  KIND_ACCESSOR = 11,
  KIND_NULL = 12,
  KIND_BOOL = 13,
  KIND_ITERATOR = 14,
  KIND_UNSET = 0xFFFFFF,
};

// Every kind test looks at the low 24 bits; data structures keep marks above.
constexpr uint32_t KIND_MASK = 0xFFFFFF;

// Flag bits: property attributes of struct members, and ownership of a ptr.
constexpr uint32_t RVALUE_FLAG_ENUMERABLE = 0x1;
constexpr uint32_t RVALUE_FLAG_CONFIGURABLE = 0x2;
constexpr uint32_t RVALUE_FLAG_WRITABLE = 0x4;
constexpr uint32_t RVALUE_FLAG_OWNED = 0x8;
// A ptr that the runtime made to refer to another value (an array element
// taken by reference, an array variable passed by reference by compiled
// code). Only such pointers are followed; a number turned into a ptr is not.
constexpr uint32_t RVALUE_FLAG_VALUE_REF = 0x10;

// An array index that means the variable itself, not one of its items.
constexpr int32_t WHOLE_VALUE_INDEX = INT32_MIN;

struct RValue {
  union {
    double real;
    int32_t i32;
    int64_t i64;
    void* ptr;
    RefCountedString* str;
    RefDynamicArrayOfRValue* arr;
    KKObjectBase* obj;
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "script values are 16 bytes");

// The NaN value that ToNumber gives undefined (bits 0x7FFFFFFFFFFFFFFF). It
// holds that value from the start, so conversions need no set-up.
extern RValue g_JSNaN;

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }

inline void RValue_SetUndefined(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNDEFINED;
}
inline void RValue_SetReal(RValue* v, double x) {
  v->real = x;
  v->flags = 0;
  v->kind = KIND_NUMBER;
}
inline void RValue_SetBool(RValue* v, bool b) {
  v->real = b ? 1.0 : 0.0;
  v->flags = 0;
  v->kind = KIND_BOOL;
}
inline void RValue_SetInt32(RValue* v, int32_t i) {
  v->i64 = 0;
  v->i32 = i;
  v->flags = 0;
  v->kind = KIND_INT32;
}
inline void RValue_SetInt64(RValue* v, int64_t i) {
  v->i64 = i;
  v->flags = 0;
  v->kind = KIND_INT64;
}
inline void RValue_SetPtr(RValue* v, void* p) {
  v->ptr = p;
  v->flags = 0;
  v->kind = KIND_PTR;
}
inline void RValue_SetValueRef(RValue* v, RValue* target) {
  v->ptr = target;
  v->flags = RVALUE_FLAG_VALUE_REF;
  v->kind = KIND_PTR;
}
// The value a by-reference ptr refers to, else null.
inline RValue* RValue_ReferencedValue(const RValue* v) {
  if (RValue_Kind(v) != KIND_PTR || (v->flags & RVALUE_FLAG_VALUE_REF) == 0) return nullptr;
  return static_cast<RValue*>(v->ptr);
}

// Release and copy. Strings and arrays are shared by reference count;
// objects are the collector's, so copying one only tells the write barrier.
// The kinds that hold nothing to release are only reset here.
void RValue_FreeHeld(RValue* v);
inline void RValue_Free(RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
    case KIND_UNSET: RValue_SetUndefined(v); return;
    default: RValue_FreeHeld(v); return;
  }
}
void RValue_CopyConstruct(RValue* dest, const RValue* src);

// A value released on every exit of its scope, a script exception passing
// through included. It starts undefined; Take hands the value out and
// leaves undefined behind.
struct ValueGuard {
  ValueGuard() { RValue_SetUndefined(&value); }
  ~ValueGuard() { RValue_Free(&value); }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;
  RValue Take() {
    RValue taken = value;
    RValue_SetUndefined(&value);
    return taken;
  }
  RValue value;
};
void RValue_Copy(RValue* dest, const RValue* src);

void RValue_SetString(RValue* v, const char* text);
void RValue_InitString(RValue* v, const char* text);
void RValue_SetStringClone(RValue* v, const RefCountedString* record);
void RValue_SetNewObject(RValue* v);
void RValue_SetNewScriptRef(RValue* v);
void RValue_SetObject(RValue* v, KKObjectBase* object);

// Conversions; failures are runtime errors, and when those are suppressed
// the documented fallback is returned.
bool RValue_ToBool(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
double RValue_ToReal(const RValue* v);
void* RValue_ToPtr(const RValue* v);

const char* RValue_KindName(const RValue* v);

// A text that grows as values are appended to it.
struct GrowingText {
  char* pos;
  char* base;
  int32_t capacity;
};
int32_t Text_AppendGrowing(GrowingText* text, const char* s);
void RValue_AppendText(GrowingText* text, const RValue* v);

void NativeClass_ToString(RValue* result, KKObjectBase* self);

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);

bool String_TryParseBool(const char* text, bool* out);
bool String_TryParseReal(const char* text, double* out);
bool String_TryParseInt32(const char* text, int32_t* out);
bool String_TryParseInt64(const char* text, int64_t* out);
bool String_ToBool(const char* text, bool report, bool* failed);
double String_ToReal(const char* text, bool report, bool* failed);
int64_t String_ToInt64(const char* text, bool report, bool* failed);
