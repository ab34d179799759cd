// Release, copy and the string and object setters of script values, and the
// kind names.
#include "runner/foundation/array.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"

namespace {

// The counted part of a release: strings and arrays. An owned pointer is not
// deleted by an assignment, only by RValue_Free.
inline void ReleaseShared(RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_STRING:
      if (v->pRefString != nullptr) RefCountedString_Release(v->pRefString);
      break;
    case VALUE_ARRAY:
      if (v->pRefArray != nullptr) {
        v->pRefArray->DecRef();
        v->pRefArray->ClaimOwner();
      }
      break;
    default:
      break;
  }
}

}  // namespace

void RValue_Free(RValue* v) {
  ReleaseShared(v);
  if (RValue_Kind(v) == VALUE_PTR && (v->flags & RVALUE_FLAG_OWNED) != 0 && v->ptr != nullptr) {
    delete static_cast<CInstanceBase*>(v->ptr);
  }
  RValue_SetUndefined(v);
}

void RValue_CopyConstruct(RValue* dest, const RValue* src) {
  dest->kind = src->kind;
  dest->flags = src->flags;
  switch (RValue_Kind(src)) {
    case VALUE_REAL:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_ITERATOR:
      dest->v64 = src->v64;
      break;
    case VALUE_STRING:
      dest->pRefString = src->pRefString;
      if (dest->pRefString != nullptr) RefCountedString_AddRef(dest->pRefString);
      break;
    case VALUE_ARRAY:
      dest->pRefArray = src->pRefArray;
      if (dest->pRefArray != nullptr) {
        dest->pRefArray->IncRef();
        dest->pRefArray->ClaimOwner();
        GC_WriteBarrier(GCOwner_Top(), dest->pRefArray);
      }
      break;
    case VALUE_OBJECT:
      dest->pObj = src->pObj;
      if (dest->pObj != nullptr) GC_WriteBarrier(GCOwner_Top(), dest->pObj);
      break;
    case VALUE_INT32:
      dest->v64 = 0;
      dest->v32 = src->v32;
      break;
    default:
      dest->v64 = 0;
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
  v->pRefString = RefCountedString_FromText(text);
  v->flags = 0;
  v->kind = VALUE_STRING;
}

void RValue_SetString(RValue* v, const char* text) {
  // The record is made first: the text may belong to the string released.
  RefCountedString* record = RefCountedString_FromText(text);
  RValue_Free(v);
  v->pRefString = record;
  v->kind = VALUE_STRING;
}

void RValue_SetStringClone(RValue* v, const RefCountedString* record) {
  // The value shares the record with a reference of its own; a copy of the
  // record would share its text without owning a count on it.
  auto* shared = const_cast<RefCountedString*>(record);
  if (shared != nullptr) RefCountedString_AddRef(shared);
  RValue_Free(v);
  v->pRefString = shared;
  v->kind = VALUE_STRING;
}

void RValue_SetObject(RValue* v, KKObjectBase* object) {
  RValue_Free(v);
  v->pObj = object;
  v->kind = VALUE_OBJECT;
  if (object != nullptr) GC_WriteBarrier(GCOwner_Top(), object);
}

void RValue_SetNewObject(RValue* v) {
  RValue_SetObject(v, KKObjectBase_AllocPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
}

const char* RValue_KindName(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT:
      return v->pObj != nullptr && v->pObj->object_kind == OBJECT_KIND_SCRIPTREF ? "method"
                                                                                : "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    default: return "unknown";
  }
}
