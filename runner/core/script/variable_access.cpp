// Variable access on an object, on the global object and through the scope
// chain, and the member helpers the other access files share.
#include "runner/core/script/variable_access.h"

#include <cstring>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/variable_member.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

constexpr const char* kUnknownObject = "<unknown_object>";
constexpr const char* kScriptPrefix = "vsl_Script_";
constexpr const char* kStructPrefix = "___struct___";

// Negative ids compare above every row, so they take the member path.
inline bool IsBuiltinRow(int32_t id) {
  return uint32_t(id) < uint32_t(VARIABLE_ID_BUILTIN_LIMIT);
}

inline bool HoldsArray(const RValue* v) {
  return RValue_Kind(v) == KIND_ARRAY && v->arr != nullptr;
}

// Names the object whose member is being read; restored on every exit,
// runtime errors included.
class AccessObjectScope {
 public:
  explicit AccessObjectScope(KKObjectBase* object) : saved_(g_CurrentAccessObject) {
    g_CurrentAccessObject = object;
  }
  ~AccessObjectScope() { g_CurrentAccessObject = saved_; }
  AccessObjectScope(const AccessObjectScope&) = delete;
  AccessObjectScope& operator=(const AccessObjectScope&) = delete;

 private:
  KKObjectBase* saved_;
};

// The member id of the row's name, or -1.
int32_t RowNameId(int32_t row) {
  return Code_Variable_FindMember(g_BuiltinVariables[row].name);
}

// An instance row on another object: own member of the row's id, own member
// of its name, then the prototype's of each. The name is looked up only
// once a member of the row's id is missing.
RValue* FindRowMember(KKObjectBase* object, int32_t row, KKObjectBase** holder) {
  constexpr int32_t kNotLookedUp = -2;
  int32_t name_id = kNotLookedUp;
  KKObjectBase* const places[2] = {object, object->prototype};
  for (KKObjectBase* o : places) {
    if (o == nullptr) continue;
    *holder = o;
    if (RValue* member = o->FindSlot(row)) return member;
    if (name_id == kNotLookedUp) name_id = RowNameId(row);
    if (name_id < 0) continue;
    if (RValue* member = o->FindSlot(name_id)) return member;
  }
  return nullptr;
}

inline bool IsPropertyObject(const RValue* v) {
  return RValue_Kind(v) == KIND_OBJECT && v->obj != nullptr &&
         v->obj->object_kind == OBJECT_KIND_PROPERTY;
}

// Writes through a member found on the object; a member found only on the
// prototype is written there when it is a property accessor, else a new own
// member of the id is written.
void WriteFound(KKObjectBase* object, RValue* member, KKObjectBase* holder, int32_t id,
                int32_t array_index, const RValue* value) {
  GCOwnerScope owner(object);
  if (member == nullptr || (holder != object && !IsPropertyObject(member))) {
    member = object->GetOrCreateSlot(id);
  }
  RValue_SetIndexed(member, value, JS_AsSelf(object), array_index);
}

// Reading an unset global or scoped variable named like a builtin function
// gives a method of that builtin.
bool MakeBuiltinMethod(int32_t id, RValue* out) {
  int32_t index = -1;
  if (!Code_Function_Find(Code_Variable_GetName(id), &index)) return false;
  if (index < 0 || index >= FUNCTION_INDEX_SCRIPT_BASE) return false;
  RValue_SetNewScriptRef(out);
  static_cast<CScriptRef*>(out->obj)->builtin_function =
      reinterpret_cast<void*>(g_BuiltinFunctions[index].function);
  return true;
}

// Objects without slot count and without members hold no variables.
inline bool HasSlots(const KKObjectBase* object) {
  return object != nullptr && (object->slot_count > 0 || object->member_map != nullptr);
}

// A write that keeps the member's property flags, or gives an unset member
// those of an ordinary property.
void WriteKeepingFlags(KKObjectBase* object, RValue* member, int32_t array_index,
                       const RValue* value) {
  GCOwnerScope owner(object);
  bool was_unset = RValue_Kind(member) == KIND_UNSET;
  uint32_t flags = member->flags;
  RValue_SetIndexed(member, value, JS_AsSelf(object), array_index);
  member->flags = was_unset ? uint32_t(JS_PROPERTY_DEFAULT) : flags;
}

}  // namespace

// --- Member helpers -------------------------------------------------------------

RValue* VariableMember_Find(KKObjectBase* object, int32_t id, KKObjectBase** holder) {
  *holder = object;
  if (RValue* member = object->FindSlot(id)) return member;
  if (object->prototype == nullptr) return nullptr;
  *holder = object->prototype;
  return object->prototype->FindSlot(id);
}

bool VariableMember_Read(RValue* out, RValue* member, KKObjectBase* holder, KKObjectBase* object,
                         int32_t array_index, bool create, bool grow) {
  AccessObjectScope access(holder);
  return RValue_GetIndexed(out, member, JS_AsSelf(object), array_index, create, grow);
}

RValue* VariableMember_MakeArray(KKObjectBase* object, int32_t id) {
  RValue* member = object->GetOrCreateSlot(id);
  if (HoldsArray(member)) return member;
  uint32_t flags = member->flags;
  RValue_Free(member);
  RefDynamicArrayOfRValue* array = Array_New();
  member->arr = array;
  member->flags = flags;
  member->kind = KIND_ARRAY;
  GC_WriteBarrier(object, array);
  return member;
}

void VariableMember_WriteOwn(KKObjectBase* object, int32_t id, int32_t array_index,
                             const RValue* value) {
  GCOwnerScope owner(object);
  RValue_SetIndexed(object->GetOrCreateSlot(id), value, JS_AsSelf(object), array_index);
}

// --- On an object -------------------------------------------------------------------

bool Variable_GetValueDirect(KKObjectBase* object, int32_t id, int32_t array_index, RValue* out,
                             bool create, bool grow) {
  VariableValue_SetUnset(out);
  if (object == nullptr) return false;
  KKObjectBase* holder = object;
  RValue* member = nullptr;
  if (IsBuiltinRow(id)) {
    if (id >= g_FirstGlobalBuiltinVariable || object->object_kind == OBJECT_KIND_INSTANCE) {
      return Variable_BuiltIn_Get(JS_AsSelf(object), id, array_index, out);
    }
    member = FindRowMember(object, id, &holder);
    if (member == nullptr) return false;
  } else {
    member = VariableMember_Find(object, id, &holder);
    if (member == nullptr) {
      if (!create) return false;
      holder = object;
      member = VariableMember_MakeArray(object, id);
    }
  }
  return VariableMember_Read(out, member, holder, object, array_index, create, grow);
}

bool Variable_SetValueDirect(KKObjectBase* object, int32_t id, int32_t array_index,
                             const RValue* value) {
  if (object == nullptr) return false;
  KKObjectBase* holder = object;
  if (!IsBuiltinRow(id)) {
    RValue* member = VariableMember_Find(object, id, &holder);
    WriteFound(object, member, holder, id, array_index, value);
    return true;
  }
  bool instance = object->object_kind == OBJECT_KIND_INSTANCE;
  if (id >= (instance ? 0 : g_FirstGlobalBuiltinVariable)) {
    if (id < g_BuiltinVariableCount && g_BuiltinVariables[id].can_set) {
      // Setters do not change the value they are given.
      return g_BuiltinVariables[id].setter(JS_AsSelf(object), array_index,
                                           const_cast<RValue*>(value));
    }
    VM_ReportError("unable to set built in variable %s\n", Variable_BuiltIn_GetName(id));
    return false;
  }
  RValue* member = FindRowMember(object, id, &holder);
  WriteFound(object, member, holder, id, array_index, value);
  return true;
}

// --- Global object ------------------------------------------------------------------

bool Variable_GetGlobal(int32_t id, int32_t array_index, RValue* out, bool create, bool grow) {
  VariableValue_SetUnset(out);
  KKObjectBase* global = g_JSGlobalObject;
  bool read = false;
  if (HasSlots(global)) {
    RValue* member = create ? VariableMember_MakeArray(global, id) : global->FindSlot(id);
    if (member != nullptr) {
      read = VariableMember_Read(out, member, global, global, array_index, create, grow);
    }
  }
  if (RValue_Kind(out) == KIND_UNSET && MakeBuiltinMethod(id, out)) return true;
  return read;
}

void Variable_SetGlobal(int32_t id, int32_t array_index, const RValue* value) {
  KKObjectBase* global = g_JSGlobalObject;
  if (global == nullptr) return;
  WriteKeepingFlags(global, global->GetOrCreateSlot(id), array_index, value);
}

// --- Scope chain ----------------------------------------------------------------------

bool Variable_GetInScopes(int32_t id, int32_t array_index, RValue* out) {
  VariableValue_SetUnset(out);
  for (KKObjectBase* scope = g_JSGlobalScope; scope != nullptr; scope = scope->scope_link) {
    if (!HasSlots(scope)) continue;
    RValue* member = scope->GetOrCreateSlot(id);
    if (RValue_Kind(member) == KIND_UNSET) continue;
    if (JS_IsAccessor(member)) {
      JS_CallGetter(scope, out, member);
      return true;
    }
    return VariableMember_Read(out, member, scope, scope, array_index, false, false);
  }
  return MakeBuiltinMethod(id, out);
}

void Variable_SetInScopes(int32_t id, int32_t array_index, const RValue* value) {
  KKObjectBase* target = nullptr;
  RValue* member = nullptr;
  for (KKObjectBase* scope = g_JSGlobalScope; scope != nullptr; scope = scope->scope_link) {
    if (!HasSlots(scope)) continue;
    RValue* candidate = scope->GetOrCreateSlot(id);
    if (RValue_Kind(candidate) != KIND_UNSET) {
      target = scope;
      member = candidate;
      break;
    }
  }
  if (target == nullptr) {
    target = g_JSGlobalScope;
    if (target == nullptr) return;
    member = target->GetOrCreateSlot(id);
  }
  if (JS_IsAccessor(member)) {
    JS_CallSetter(target, value, member);
    return;
  }
  WriteKeepingFlags(target, member, array_index, value);
}

bool Variable_DeleteInScopes(int32_t id, int32_t /*array_index*/) {
  for (KKObjectBase* scope = g_JSGlobalScope; scope != nullptr; scope = scope->scope_link) {
    if (!HasSlots(scope)) continue;
    RValue* member = scope->GetOrCreateSlot(id);
    if (RValue_Kind(member) == KIND_UNSET) continue;
    if ((member->flags & JS_PROPERTY_CONFIGURABLE) == 0) return false;
    RValue_Free(member);
    VariableValue_SetUnset(member);
    return true;
  }
  return true;
}

const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target) {
  // Self, other and the global object need not be instances.
  KKObjectBase* object = JS_SelfObject(g_TargetServices.find_first(self, other, target));
  const char* name = nullptr;
  if (object != nullptr) {
    switch (object->object_kind) {
      case OBJECT_KIND_INSTANCE:
        name = g_TargetServices.instance_object_name(object);
        break;
      case OBJECT_KIND_ACCESSOR:
        return "accessor";
      case OBJECT_KIND_SCRIPTREF:
        return "function";
      default:
        name = object->class_name;
        if (name != nullptr) {
          if (std::strncmp(name, kScriptPrefix, std::strlen(kScriptPrefix)) == 0) {
            name += std::strlen(kScriptPrefix);
          }
          if (std::strncmp(name, kStructPrefix, std::strlen(kStructPrefix)) == 0) name = "struct";
        }
        break;
    }
  }
  if (name == nullptr) {
    g_ArrayIndexError.no_instance = 1;
    return kUnknownObject;
  }
  return name;
}
