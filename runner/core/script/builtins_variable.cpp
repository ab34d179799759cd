// The variable builtins. A name becomes a variable id (its builtin-variable
// row, else its instance-variable id); the readers never create an id, the
// writers do. Targets are objects, or numbers resolved relative to the
// builtin's self and other.
#include "runner/core/script/builtins_variable.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_struct.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"

namespace {

// An object argument names itself; anything else is a target number whose
// first instance is meant.
KKObjectBase* TargetObject(CInstance* self, CInstance* other, RValue* args, int32_t index) {
  // An object argument is returned as it is, even a null one. A number goes through find_first
  // with self and other, and the instance it finds is turned into its self object. Every caller
  // below checks the result for null before using it.
  if (RValue_Kind(&args[index]) == KIND_OBJECT) return args[index].obj;
  return JS_SelfObject(g_TargetServices.find_first(self, other, Arg_GetInt32(args, index)));
}

// Only the unset kind becomes undefined. Any other value, including one a read above has filled
// in, stays as it is.
inline void UnsetToUndefined(RValue& result) {
  if (RValue_Kind(&result) == KIND_UNSET) RValue_SetUndefined(&result);
}

// The instance rule: a whole-value read that succeeds with a set value.
bool ReadsSetValue(KKObjectBase* object, int32_t id) {
  RValue value;
  // A read that reports success but leaves the value unset still counts as absent, so a declared
  // but unassigned instance variable does not exist here.
  bool has = Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, &value, false, false) &&
             RValue_Kind(&value) != KIND_UNSET;
  // Freed on both outcomes, so a value the read filled in is not leaked.
  RValue_Free(&value);
  return has;
}

// Any other object: a member of the id or of the name's member id on the
// object or its prototype, even an unset one.
bool HasMember(KKObjectBase* object, int32_t id, const char* name) {
  // The member id is only looked up, never created; a negative id means the name has none, and
  // then only id is tried.
  int32_t name_id = Code_Variable_FindMember(name);
  // Only the object and its direct prototype are searched. A null prototype is skipped by the
  // loop.
  KKObjectBase* const places[2] = {object, object->prototype};
  for (KKObjectBase* o : places) {
    if (o == nullptr) continue;
    // Finding a slot is enough: its value is never read, so an unset member still counts.
    if (o->FindSlot(id) != nullptr) return true;
    if (name_id >= 0 && o->FindSlot(name_id) != nullptr) return true;
  }
  return false;
}

// --- Global object ------------------------------------------------------------------

void F_VariableGlobalExists(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                            int32_t /*argc*/, RValue* args) {
  // Readers never create an id, so a name that was never given one is reported absent without
  // touching the global object.
  int32_t id = VariableStruct_ReadId(Arg_GetString(args, 0));
  // The order of the && terms matters: the global object is used only once the id is valid and the
  // object exists.
  bool exists = id >= 0 && g_JSGlobalObject != nullptr && ReadsSetValue(g_JSGlobalObject, id);
  RValue_SetBool(&result, exists);
}

void F_VariableGlobalGet(RValue& result, CInstance* self, CInstance* /*other*/, int32_t /*argc*/,
                         RValue* args) {
  const char* name = Arg_GetString(args, 0);
  // A builtin-variable row takes precedence over an instance-variable id of the same name.
  int32_t row = Variable_BuiltIn_Find(name);
  if (row < 0) {
    // FindMember does not add the name, so reading an unknown global leaves the result untouched
    // and then undefined.
    int32_t id = Code_Variable_FindMember(name);
    if (id >= 0) Variable_GetGlobal(id, WHOLE_VALUE_INDEX, &result, false, false);
  } else if (row >= g_FirstGlobalBuiltinVariable) {
    // A global builtin row is read through self, while the setter below writes it straight into
    // the global object.
    Variable_BuiltIn_Get(self, row, WHOLE_VALUE_INDEX, &result);
  }
  UnsetToUndefined(result);
}

void F_VariableGlobalSet(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/,
                         int32_t /*argc*/, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  int32_t row = Variable_BuiltIn_Find(name);
  if (row < 0) {
    // Unlike the getter, the setter uses FindOrAdd, so setting a new name defines the global.
    Variable_SetGlobal(Code_Variable_FindOrAdd(name), WHOLE_VALUE_INDEX, &args[1]);
  } else if (row >= g_FirstGlobalBuiltinVariable) {
    Variable_SetValueDirect(g_JSGlobalObject, row, WHOLE_VALUE_INDEX, &args[1]);
  }
}

// --- Instances and structs ----------------------------------------------------------

void F_VariableExists(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                      RValue* args) {
  const char* name = Arg_GetString(args, 1);
  int32_t id = VariableStruct_ReadId(name);
  bool exists = false;
  if (RValue_Kind(&args[0]) == KIND_OBJECT) {
    KKObjectBase* object = args[0].obj;
    if (object != nullptr && id >= 0) {
      // Instances need a successful read of a set value. Any other object kind only needs a slot
      // on itself or its prototype, even an unset one.
      exists = object->object_kind == OBJECT_KIND_INSTANCE ? ReadsSetValue(object, id)
                                                           : HasMember(object, id, name);
    }
  } else {
    const int32_t target = Arg_GetInt32(args, 0);
    if (id >= 0) {
      // Self, other and the global object may be structs; only instances
      // carry destruction and deactivation flags.
      struct Search {
        int32_t id;
        bool found;
      } search{id, false};
      // The lambda captures nothing, so it converts to a plain function pointer; the id and the
      // flag travel through the data pointer. Each visit overwrites found and returns its
      // negation.
      g_TargetServices.for_each(target, self, other, [](CInstance* i, void* data) {
        auto* s = static_cast<Search*>(data);
        KKObjectBase* object = JS_SelfObject(i);
        // is_live is tested before the read, so an instance that fails the test is never read.
        s->found = g_TargetServices.is_live(object) && ReadsSetValue(object, s->id);
        return !s->found;
      }, &search);
      exists = search.found;
    }
  }
  RValue_SetBool(&result, exists);
}

void F_VariableGet(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                   RValue* args) {
  KKObjectBase* object = TargetObject(self, other, args, 0);
  int32_t id = VariableStruct_ReadId(Arg_GetString(args, 1));
  // A missing target or a name without an id leaves the result as the caller passed it.
  if (object == nullptr || id < 0) return;
  VariableStruct_Get(object, id, &result);
}

// Set, and with keep_old the old value into the result first.
void SetVariable(RValue& result, CInstance* self, CInstance* other, RValue* args, bool keep_old) {
  KKObjectBase* object = TargetObject(self, other, args, 0);
  const char* name = Arg_GetString(args, 1);
  if (object == nullptr) return;
  // Writers use WriteId, so setting a new name creates its id, unlike the get and exists paths.
  // Nothing is written when no target object is found.
  VariableStruct_Set(object, VariableStruct_WriteId(name), &args[2], keep_old ? &result : nullptr);
}

void F_VariableSet(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                   RValue* args) {
  SetVariable(result, self, other, args, false);
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                             RValue* args) {
  // This is the same write as F_VariableSet, except that the value being replaced is copied into
  // the result first.
  SetVariable(result, self, other, args, true);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                            RValue* args) {
  SetVariable(result, self, other, args, false);
  // The result gets the value just stored, after the write. The post form returns the value it
  // replaced instead.
  RValue_Copy(&result, &args[2]);
}

void F_VariableGetNames(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                        RValue* args) {
  KKObjectBase* object = TargetObject(self, other, args, 0);
  // The result is an empty array even when the target is missing or has no member map. Its flags
  // and kind are set by hand after the array is made.
  result.arr = Array_New();
  result.flags = 0;
  result.kind = KIND_ARRAY;
  const MemberMap* map = object != nullptr ? object->member_map : nullptr;
  if (map == nullptr) return;
  int32_t next = 0;
  // Every bucket up to capacity is visited and entries whose hash is 0 are skipped. Names come out
  // in bucket order, packed from index 0 by next.
  for (int32_t i = 0; i < map->capacity; ++i) {
    if (map->entries[i].hash == 0) continue;
    RValue name;
    RValue_InitString(&name, Code_Variable_GetName(map->entries[i].key));
    Array_SetElement(&result, &name, self, next++);
    // The temporary name string is released after each element is stored.
    RValue_Free(&name);
  }
}

void F_VariableNamesCount(RValue& result, CInstance* self, CInstance* other, int32_t /*argc*/,
                          RValue* args) {
  KKObjectBase* object = TargetObject(self, other, args, 0);
  // The count is -1 for no target, 0 for an object without a member map, and otherwise the map's
  // count; for example, a struct with three members gives 3.
  int32_t count = -1;
  if (object != nullptr) count = object->member_map != nullptr ? object->member_map->count : 0;
  RValue_SetReal(&result, count);
}

void F_VariableStructRemove(RValue& /*result*/, CInstance* self, CInstance* other,
                            int32_t /*argc*/, RValue* args) {
  KKObjectBase* object = TargetObject(self, other, args, 0);
  const char* name = Arg_GetString(args, 1);
  int32_t key = VariableStruct_ReadId(name);
  // A negative read id abandons the removal before the member-id retry, and so does an object with
  // no member map.
  if (object == nullptr || key < 0 || object->member_map == nullptr) return;
  MemberMap* map = object->member_map;
  int32_t index = HashMap_FindInt(map, key);
  // When the map has no entry under the read id, the lookup is retried with the name's member id;
  // the key removed is whichever of the two matched.
  if (index < 0) {
    key = Code_Variable_FindMember(name);
    if (key >= 0) index = HashMap_FindInt(map, key);
  }
  if (index < 0) return;
  // The slot pointer is taken before Remove, so its cell can still be freed and pooled once the
  // entry is gone.
  RValue* slot = map->entries[index].slot;
  RValue_Free(slot);
  map->Remove(key);
  // Nothing refers to the member any more: its cell goes back to the pool.
  SlotChain_Push(slot, nullptr);
}

}  // namespace

void Function_Variable_Register() {
  // Instance and struct names share the same exists, get, set, get_names and names_count builtins.
  // The third column is the argument count each row declares.
  static constexpr BuiltinRow kRows[] = {
      {"variable_global_exists", F_VariableGlobalExists, 1},
      {"variable_global_get", F_VariableGlobalGet, 1},
      {"variable_global_set", F_VariableGlobalSet, 2},
      {"variable_instance_exists", F_VariableExists, 2},
      {"variable_instance_get", F_VariableGet, 2},
      {"variable_instance_set", F_VariableSet, 3},
      {"variable_instance_get_names", F_VariableGetNames, 1},
      {"variable_instance_names_count", F_VariableNamesCount, 1},
      {"variable_struct_exists", F_VariableExists, 2},
      {"variable_struct_get", F_VariableGet, 2},
      {"variable_struct_set", F_VariableSet, 3},
      {"variable_struct_set_pre", F_VariableStructSetPre, 3},
      {"variable_struct_set_post", F_VariableStructSetPost, 3},
      {"variable_struct_get_names", F_VariableGetNames, 1},
      {"variable_struct_names_count", F_VariableNamesCount, 1},
      {"variable_struct_remove", F_VariableStructRemove, 2},
  };
  BuiltinRows_Register(kRows);
}
