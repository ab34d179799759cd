// Native-class set-up: the class's shared prototype with its text and its
// native properties, and the link of each object to it.
#include "runner/core/structs/native_class.h"

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

void NativeClass_ToStringBuiltin(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  NativeClass_ToString(&result, JS_SelfObject(self));
}

// A member whose reads and writes run the accessors on whichever object
// reads it (the accessor has no target). A builtin-variable name keys the
// member by its row, any other name by its variable id.
void AddNativeProperty(KKObjectBase* object, const NativeClassProperty& property) {
  int32_t id = Variable_BuiltIn_Find(property.name);
  if (id < 0) id = Code_Variable_FindOrAdd(property.name);
  RValue* slot = object->GetOrCreateSlot(id);
  RValue_Free(slot);
  KKObjectBase* accessor = Property_Create(nullptr, property.getter, property.setter);
  slot->obj = accessor;
  slot->flags = JS_PROPERTY_ENUMERABLE;
  slot->kind = KIND_OBJECT;
  GC_WriteBarrier(object, accessor);
}

KKObjectBase* NewPrototype(const char* class_name, const NativeClassProperty* properties,
                           int32_t count) {
  RValue value;
  RValue_SetUndefined(&value);
  RValue_SetNewObject(&value);
  KKObjectBase* prototype = value.obj;
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->prototype = nullptr;
  prototype->class_name = class_name;
  prototype->AddObjectMember(
      "toString", JS_NewNativeFunction(NativeClass_ToStringBuiltin, 0, false), JS_PROPERTY_HIDDEN);
  prototype->get_callback = JS_Object_Get;
  for (int32_t i = 0; i < count; ++i) AddNativeProperty(prototype, properties[i]);
  GC_AddGlobalRoot(prototype);
  return prototype;
}

}  // namespace

void KKObjectBase::InitNativeClass(KKObjectBase** prototype_holder, const char* name,
                                   const char* prototype_class_name,
                                   const NativeClassProperty* properties,
                                   int32_t property_count) {
  flags |= OBJECT_FLAG_EXTENSIBLE;
  delete_callback = JS_Object_Delete;
  put_callback = JS_Object_Put;
  class_name = name;
  get_callback = JS_Object_Get;
  if (prototype_holder == nullptr) return;
  if (*prototype_holder == nullptr) {
    *prototype_holder = NewPrototype(prototype_class_name, properties, property_count);
  }
  prototype = *prototype_holder;
  GC_WriteBarrier(this, prototype);
}
