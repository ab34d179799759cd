// Weak references: construction, rebinding, the "ref" getter and creation.
#include "runner/core/structs/weak_ref.h"

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

CWeakRef::CWeakRef() : KKObjectBase(0, KIND_UNSET) {
  object_kind = OBJECT_KIND_WEAKREF;
  EnterObjectList();
  Struct_InitObjectPrototype(this);
  class_name = "WeakRef";
  AddObjectMember("ref", Property_Create(this, CWeakRef_GetRef, nullptr), 0);
}

void CWeakRef::Rebind(KKObjectBase* new_target) {
  KKObjectBase* old = target;
  if (old != nullptr && old != new_target) {
    for (int32_t i = 0; i < old->weak_ref_count; ++i) {
      if (old->weak_refs[i] == this) {
        old->weak_refs[i] = old->weak_refs[--old->weak_ref_count];
        break;
      }
    }
  }
  target = new_target;
}

RValue& CWeakRef_GetRef(CInstance* self, CInstance* /*other*/, RValue& result, int32_t argc,
                        RValue** args) {
  int64_t index = argc > 0 ? RValue_ToInt64(args[0]) : WHOLE_VALUE_INDEX;
  if (index != WHOLE_VALUE_INDEX) {
    VM_ReportError("trying to index a property which is not an array");
    RValue_Free(&result);
    return result;
  }
  KKObjectBase* target = static_cast<CWeakRef*>(JS_SelfObject(self))->target;
  if (target != nullptr) {
    RValue_SetObject(&result, target);
  } else {
    RValue_Free(&result);
    RValue_SetPtr(&result, nullptr);
  }
  return result;
}

CWeakRef* WeakRef_Create(KKObjectBase* target) {
  auto* ref = new CWeakRef();
  ref->Rebind(target);
  target->AddWeakRef(ref);
  // The target's weak-referrer list holds the reference (marking the target
  // marks it): an older target must keep a younger reference alive, or a
  // young collection would free it while the list still names it.
  GC_WriteBarrier(target, ref);
  return ref;
}
