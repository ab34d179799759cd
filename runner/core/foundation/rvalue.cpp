// Release, copy and the string and object setters of script values, and the
// kind names.
#include <cstdio>
#include <cstdlib>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/owned_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

namespace {

#ifndef NDEBUG
// Only values the runtime never set carry a kind word outside the table:
// releasing one would free whatever its payload bytes point at. Debug builds
// stop there, and the tests' stack pattern makes every such value hit this.
void CheckKnownKind(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  if (kind <= KIND_ITERATOR || kind == KIND_UNSET) return;
  std::fprintf(stderr, "release of a value never set (kind word 0x%08x)\n", v->kind);
  std::abort();
}
#else
inline void CheckKnownKind(const RValue*) {}
#endif

// The counted part of a release: strings and arrays. An owned pointer is not
// deleted by an assignment, only by RValue_Free.
inline void ReleaseShared(RValue* v) {
  CheckKnownKind(v);
  switch (RValue_Kind(v)) {
    case KIND_STRING:
      if (v->str != nullptr) RefCountedString_Release(v->str);
      break;
    case KIND_ARRAY:
      if (v->arr != nullptr) {
        v->arr->DecRef();
        v->arr->ClaimOwner();
      }
      break;
    default:
      break;
  }
}

}  // namespace

RValue g_JSNaN = {{.i64 = 0x7FFFFFFFFFFFFFFF}, 0, KIND_NUMBER};

void RValue_FreeHeld(RValue* v) {
  ReleaseShared(v);
  if (RValue_Kind(v) == KIND_PTR && (v->flags & RVALUE_FLAG_OWNED) != 0 && v->ptr != nullptr) {
    delete static_cast<COwnedObject*>(v->ptr);
  }
  RValue_SetUndefined(v);
}

void RValue_CopyConstruct(RValue* dest, const RValue* src) {
  dest->kind = src->kind;
  dest->flags = src->flags;
  switch (RValue_Kind(src)) {
    case KIND_NUMBER:
    case KIND_PTR:
    case KIND_UNDEFINED:
    case KIND_INT64:
    case KIND_BOOL:
    case KIND_ITERATOR:
      dest->i64 = src->i64;
      break;
    case KIND_STRING:
      dest->str = src->str;
      if (dest->str != nullptr) RefCountedString_AddRef(dest->str);
      break;
    case KIND_ARRAY:
      dest->arr = src->arr;
      if (dest->arr != nullptr) {
        dest->arr->IncRef();
        dest->arr->ClaimOwner();
        GC_WriteBarrier(GCOwner_Top(), dest->arr);
      }
      break;
    case KIND_OBJECT:
      dest->obj = src->obj;
      if (dest->obj != nullptr) GC_WriteBarrier(GCOwner_Top(), dest->obj);
      break;
    case KIND_INT32:
      dest->i64 = 0;
      dest->i32 = src->i32;
      break;
    default:
      dest->i64 = 0;
      break;
  }
}

void RValue_Copy(RValue* dest, const RValue* src) {
  if (dest == src) return;
  // Copied before the release, so a source that the destination alone kept
  // alive survives the assignment.
  RValue copy;
  RValue_CopyConstruct(&copy, src);
  ReleaseShared(dest);
  *dest = copy;
}

void RValue_InitString(RValue* v, const char* text) {
  v->str = RefCountedString_FromText(text);
  v->flags = 0;
  v->kind = KIND_STRING;
}

void RValue_SetString(RValue* v, const char* text) {
  // The record is made first: the text may belong to the string released.
  RefCountedString* record = RefCountedString_FromText(text);
  RValue_Free(v);
  v->str = record;
  v->kind = KIND_STRING;
}

void RValue_SetStringClone(RValue* v, const RefCountedString* record) {
  // The value shares the record with a reference of its own; a copy of the
  // record would share its text without owning a count on it.
  auto* shared = const_cast<RefCountedString*>(record);
  if (shared != nullptr) RefCountedString_AddRef(shared);
  RValue_Free(v);
  v->str = shared;
  v->kind = KIND_STRING;
}

void RValue_SetObject(RValue* v, KKObjectBase* object) {
  RValue_Free(v);
  v->obj = object;
  v->kind = KIND_OBJECT;
  if (object != nullptr) GC_WriteBarrier(GCOwner_Top(), object);
}

void RValue_SetNewObject(RValue* v) {
  RValue_SetObject(v, KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false));
}

const char* RValue_KindName(const RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER: return "number";
    case KIND_STRING: return "string";
    case KIND_ARRAY: return "array";
    case KIND_PTR: return "ptr";
    case KIND_VEC3: return "vec3";
    case KIND_UNDEFINED: return "undefined";
    case KIND_OBJECT:
      return v->obj != nullptr && v->obj->object_kind == OBJECT_KIND_SCRIPTREF ? "method"
                                                                                : "struct";
    case KIND_INT32: return "int32";
    case KIND_VEC4: return "vec4";
    case KIND_VEC44: return "vec44";
    case KIND_INT64: return "int64";
    case KIND_ACCESSOR: return "accessor";
    case KIND_NULL: return "null";
    case KIND_BOOL: return "bool";
    case KIND_ITERATOR: return "iterator";
    default: return "unknown";
  }
}
