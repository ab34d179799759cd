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
