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
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_UNSET = 0xFFFFFF,
};

// Every kind test looks at the low 24 bits; data structures keep marks above.
constexpr uint32_t KIND_MASK = 0xFFFFFF;

// Flag bits: property attributes of struct members, and ownership of a ptr.
constexpr uint32_t RVALUE_FLAG_ENUMERABLE = 0x1;
constexpr uint32_t RVALUE_FLAG_CONFIGURABLE = 0x2;
constexpr uint32_t RVALUE_FLAG_WRITABLE = 0x4;
constexpr uint32_t RVALUE_FLAG_OWNED = 0x8;

// An array index that means the variable itself, not one of its items.
constexpr int32_t ARRAY_INDEX_NO_INDEX = INT32_MIN;

struct RValue {
  union {
    double val;
    int32_t v32;
    int64_t v64;
    void* ptr;
    RefCountedString* pRefString;
    RefDynamicArrayOfRValue* pRefArray;
    KKObjectBase* pObj;
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "script values are 16 bytes");

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }

inline void RValue_SetUndefined(RValue* v) {
  v->v64 = 0;
  v->flags = 0;
  v->kind = VALUE_UNDEFINED;
}
inline void RValue_SetReal(RValue* v, double x) {
  v->val = x;
  v->flags = 0;
  v->kind = VALUE_REAL;
}
inline void RValue_SetBool(RValue* v, bool b) {
  v->val = b ? 1.0 : 0.0;
  v->flags = 0;
  v->kind = VALUE_BOOL;
}
inline void RValue_SetInt32(RValue* v, int32_t i) {
  v->v64 = 0;
  v->v32 = i;
  v->flags = 0;
  v->kind = VALUE_INT32;
}
inline void RValue_SetInt64(RValue* v, int64_t i) {
  v->v64 = i;
  v->flags = 0;
  v->kind = VALUE_INT64;
}
inline void RValue_SetPtr(RValue* v, void* p) {
  v->ptr = p;
  v->flags = 0;
  v->kind = VALUE_PTR;
}

// Release and copy. Strings and arrays are shared by reference count;
// objects are the collector's, so copying one only tells the write barrier.
void RValue_Free(RValue* v);
void RValue_CopyConstruct(RValue* dest, const RValue* src);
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
