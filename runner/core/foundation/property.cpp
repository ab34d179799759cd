// Native property accessor objects and the value read and write that run
// their getter or setter instead of copying the value.
#include "runner/core/foundation/property.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"

namespace {

constexpr int32_t kTargetId = 0;
constexpr int32_t kGetterId = 1;
constexpr int32_t kSetterId = 2;

inline bool IsPropertyValue(const RValue* v) {
  return v->kind == KIND_OBJECT && v->obj != nullptr &&
         v->obj->object_kind == OBJECT_KIND_PROPERTY;
}

void SetMemberPtr(KKObjectBase* property, int32_t id, void* pointer) {
  RValue* slot = property->GetOrCreateSlot(id);
  RValue_SetPtr(slot, pointer);
}

void* MemberPtr(KKObjectBase* property, int32_t id) {
  RValue* slot = property->FindSlot(id);
  return slot != nullptr && RValue_Kind(slot) == KIND_PTR ? slot->ptr : nullptr;
}

// The object the accessor works on: its own target, else the self of the
// access. Null (after the report) when neither exists.
CInstance* AccessTarget(KKObjectBase* property, CInstance* self) {
  auto* target = static_cast<CInstance*>(MemberPtr(property, kTargetId));
  if (target == nullptr) target = self;
  if (target == nullptr) VM_ReportError("Dynamically bound property called with NULL self");
  return target;
}

}  // namespace

KKObjectBase* Property_Create(KKObjectBase* target, CompiledScriptFunction getter,
                              CompiledScriptFunction setter) {
  KKObjectBase* property = KKObjectBase_AllocPooled(3, KIND_UNSET, OBJECT_KIND_PROPERTY, false);
  property->prototype = nullptr;
  property->flags = OBJECT_FLAG_EXTENSIBLE;
  property->class_name = "Property";
  // The target is held as a plain pointer: an accessor never keeps its
  // target alive (a weak reference's "ref" names the reference itself).
  SetMemberPtr(property, kTargetId, target);
  SetMemberPtr(property, kGetterId, reinterpret_cast<void*>(getter));
  SetMemberPtr(property, kSetterId, reinterpret_cast<void*>(setter));
  return property;
}

void Property_Get(RValue* result, const RValue* source, CInstance* self, int32_t index) {
  if (!IsPropertyValue(source)) {
    RValue_Copy(result, source);
    return;
  }
  KKObjectBase* property = source->obj;
  auto getter = reinterpret_cast<CompiledScriptFunction>(MemberPtr(property, kGetterId));
  // With errors suppressed the reports return: the read then gives
  // undefined and nothing is called.
  if (getter == nullptr) {
    VM_ReportError("Unable to get property");
    RValue_Free(result);
    return;
  }
  CInstance* target = AccessTarget(property, self);
  if (target == nullptr) {
    RValue_Free(result);
    return;
  }
  RValue argument;
  RValue_SetInt64(&argument, index);
  RValue* arguments[1] = {&argument};
  getter(target, target, *result, 1, arguments);
  uint32_t kind = RValue_Kind(result);
  if (kind == KIND_ARRAY) {
    GC_WriteBarrier(GCOwner_Top(), result->arr);
  } else if (kind == KIND_OBJECT || kind == KIND_ACCESSOR) {
    GC_WriteBarrier(GCOwner_Top(), result->obj);
  }
}

void Property_Set(RValue* dest, const RValue* value, CInstance* self, int32_t index) {
  if (!IsPropertyValue(dest)) {
    if (dest == value) return;
    // Copied before the release, so a value that only the destination kept
    // alive survives; the release also deletes an owned pointer.
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_Free(dest);
    *dest = copy;
    return;
  }
  KKObjectBase* property = dest->obj;
  auto setter = reinterpret_cast<CompiledScriptFunction>(MemberPtr(property, kSetterId));
  if (setter == nullptr) {
    VM_ReportError("Unable to set property");
    return;
  }
  CInstance* target = AccessTarget(property, self);
  if (target == nullptr) return;
  RValue position;
  RValue_SetInt64(&position, index);
  RValue* arguments[2] = {const_cast<RValue*>(value), &position};
  RValue scratch;
  RValue_SetUndefined(&scratch);
  setter(target, target, scratch, 1, arguments);
  RValue_Free(&scratch);
}
