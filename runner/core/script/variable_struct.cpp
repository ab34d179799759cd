// The variable builtins' reads and writes of one object by id.
#include "runner/core/script/variable_struct.h"

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_member.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"

namespace {

inline void UnsetToUndefined(RValue* result) {
  if (RValue_Kind(result) == KIND_UNSET) RValue_SetUndefined(result);
}

// Writes on these objects store a plain own member rather than going
// through the builtin rows.
bool WritesOwnMember(KKObjectBase* object, int32_t id) {
  if (object == g_JSGlobalObject || id <= g_FirstGlobalBuiltinVariable) return false;
  return object->object_kind != OBJECT_KIND_INSTANCE || id >= 0;
}

// The member that both general reads below would find first and copy as it
// stands, else null. A member id is looked for on the object, then on its
// prototype; an instance row on a struct only on the object itself (the row's
// name comes before the prototype). Property accessors are left to the
// general reads, which run their getters.
const RValue* PlainMember(KKObjectBase* object, int32_t id) {
  if (object == g_JSGlobalObject) return nullptr;
  const RValue* member = nullptr;
  if (id > g_FirstGlobalBuiltinVariable) {
    member = object->FindSlot(id);
    if (member == nullptr && object->prototype != nullptr) member = object->prototype->FindSlot(id);
  } else if (id >= 0 && id < g_FirstGlobalBuiltinVariable &&
             object->object_kind != OBJECT_KIND_INSTANCE) {
    member = object->FindSlot(id);
  }
  if (member == nullptr) return nullptr;
  const bool property = member->kind == KIND_OBJECT && member->obj != nullptr &&
                        member->obj->object_kind == OBJECT_KIND_PROPERTY;
  return property ? nullptr : member;
}

// The copy into a released result; an unset member reads as undefined.
void CopyPlain(RValue* result, const RValue* member) {
  switch (RValue_Kind(member)) {
    case KIND_NUMBER:
    case KIND_PTR:
    case KIND_UNDEFINED:
    case KIND_INT64:
    case KIND_BOOL:
    case KIND_ITERATOR: *result = *member; return;
    case KIND_UNSET: RValue_SetUndefined(result); return;
    default: RValue_CopyConstruct(result, member); return;
  }
}

}  // namespace

int32_t VariableStruct_ReadId(const char* name) {
  int32_t row = Variable_BuiltIn_Find(name);
  return row >= 0 ? row : Code_Variable_FindMember(name);
}

int32_t VariableStruct_WriteId(const char* name) {
  int32_t row = Variable_BuiltIn_Find(name);
  return row >= 0 ? row : Code_Variable_FindOrAdd(name);
}

void VariableStruct_Get(KKObjectBase* object, int32_t id, RValue* result) {
  if (const RValue* member = PlainMember(object, id)) {
    CopyPlain(result, member);
    return;
  }
  if (object == g_JSGlobalObject || id <= g_FirstGlobalBuiltinVariable) {
    Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, result, false, false);
  } else {
    KKObjectBase* holder = nullptr;
    if (RValue* member = VariableMember_Find(object, id, &holder)) {
      Property_Get(result, member, JS_AsSelf(object), WHOLE_VALUE_INDEX);
    }
  }
  UnsetToUndefined(result);
}

void VariableStruct_Set(KKObjectBase* object, int32_t id, const RValue* value, RValue* old) {
  if (WritesOwnMember(object, id)) {
    if (old != nullptr) RValue_Copy(old, object->GetOrCreateSlot(id));
    VariableMember_WriteOwn(object, id, WHOLE_VALUE_INDEX, value);
  } else {
    if (old != nullptr) Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, old, false, false);
    Variable_SetValueDirect(object, id, WHOLE_VALUE_INDEX, value);
  }
  if (old != nullptr) UnsetToUndefined(old);
}
