// Object rows: the fields of object classes, parents with the cycle check,
// classes added and deleted at run time. Changes reach instances made
// afterwards; existing instances keep their own copies.
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"

namespace {

// Parent indices from here on name no object class, so the link stays.
constexpr int32_t kFirstUnlinkedParent = 1000000;

// Argument 0 is looked up as an object index; null when no class has it.
CObjectClass* ObjectArg(const RValue* args) { return Object_FindByIndex(Arg_GetInt32(args, 0)); }

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The result is 1 or 0 from Object_Exists on argument 0.
  RValue_SetReal(&result, Object_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A null name becomes an empty string, so the row always answers a string.
  const char* name = Object_GetName(Arg_GetInt32(args, 0));
  RValue_SetString(&result, name != nullptr ? name : "");
}

// Templated on a pointer to an int32_t member, so one body serves the sprite, mask and parent
// getters; a missing object answers -1.
template <int32_t CObjectClass::*Field>
void F_ObjectGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CObjectClass* object = ObjectArg(args);
  RValue_SetReal(&result, object != nullptr ? object->*Field : -1);
}

// Writes argument 1 into the field with no range check; a missing object is ignored.
// object_set_parent uses its own handler, not this one.
template <int32_t CObjectClass::*Field>
void F_ObjectSetIndex(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CObjectClass* object = ObjectArg(args)) object->*Field = Arg_GetInt32(args, 1);
}

// Answers 1 when the Flag bit is set; 0 both when it is clear and when the object is missing.
template <uint32_t Flag>
void F_ObjectGetFlag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CObjectClass* object = ObjectArg(args);
  RValue_SetReal(&result, object != nullptr && (object->flags & Flag) != 0 ? 1 : 0);
}

// A true argument 1 sets the bit and a false one clears it; other bits are kept.
template <uint32_t Flag>
void F_ObjectSetFlag(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CObjectClass* object = ObjectArg(args);
  if (object == nullptr) return;
  if (Arg_GetBool(args, 1)) {
    object->flags |= Flag;
  } else {
    object->flags &= ~Flag;
  }
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Read-only here: no row sets uses_physics.
  const CObjectClass* object = ObjectArg(args);
  RValue_SetReal(&result, object != nullptr && object->uses_physics ? 1 : 0);
}

// Walks up the parent chain comparing each parent_index with argument 1. With A's parent B and B's
// parent C, is_ancestor(A, C) checks A's parent B (no), moves to B, and finds C (answers 1). The
// chain ends at a null class, and the answer stays 0.
void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t ancestor = Arg_GetInt32(args, 1);
  RValue_SetReal(&result, 0);
  // Bounded by the class count: a cycle made behind the check cannot hang.
  int32_t steps = Object_Count() + 1;
  // Stops when a parent index names no class or when the step budget runs out.
  for (const CObjectClass* object = ObjectArg(args); object != nullptr && steps-- > 0;
       object = Object_FindByIndex(object->parent_index)) {
    if (object->parent_index == ancestor) {
      RValue_SetReal(&result, 1);
      return;
    }
  }
}

// The checks come before the class lets go of its inherited handlers, so
// a refused parent leaves the class whole.
void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  const int32_t parent = Arg_GetInt32(args, 1);
  CObjectClass* object = Object_FindByIndex(index);
  // A class set as its own parent, or a missing class, returns silently with no error.
  if (index == parent || object == nullptr) return;
  // A negative parent means clear the parent; only a non-negative one is looked up.
  CObjectClass* parent_class = parent >= 0 ? Object_FindByIndex(parent) : nullptr;
  if (parent >= 0 && parent_class == nullptr) {
    VM_ReportErrorText("Setting a non-existing parent.");
    return;
  }
  // Refuses a parent that already descends from this class, since linking it would close a loop.
  if (parent_class != nullptr && parent_class->IsChildOf(index)) {
    VM_ReportErrorText("Creating a cycle in the parent relation.");
    return;
  }
  object->RemoveInheritedEvents();
  if (parent < 0) {
    object->parent_index = -1;
    object->parent = nullptr;
  } else {
    object->parent_index = parent;
    if (parent < kFirstUnlinkedParent) object->parent = parent_class;
  }
  // The lists are rebuilt after the parent fields change and before InheritParentEvents runs.
  ObjectLists_Rebuild();
  object->InheritParentEvents();
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Answers the index Object_AddInternal returns for the new class.
  RValue_SetReal(&result, Object_AddInternal());
}

// A missing class reports an error and leaves the result unset; a deleted one answers 1.
void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  if (!Object_Exists(index)) {
    VM_ReportErrorText("Trying to delete non-existing object.");
    return;
  }
  Object_Delete(index);
  RValue_SetReal(&result, 1);
}

// Only the class's own handler for event type argument 1 and subtype argument 2 is found, not an
// inherited one. The lists are rebuilt only when a handler was actually cleared.
void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CObjectClass* object = ObjectArg(args);
  if (object == nullptr) return;
  ObjectEvent* handler = object->FindOwnEvent(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
  if (handler == nullptr) return;
  handler->Clear();
  ObjectLists_Rebuild();
}

void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Only logs; the four arguments are ignored.
  DebugOutputConsole->Output("object_event_add :: deprecated function\n");
}

}  // namespace

void Function_Object_Register() {
  // object_name and object_get_name share one handler.
  static constexpr BuiltinRow kRows[] = {
      {"object_name", F_ObjectGetName, 1},
      {"object_exists", F_ObjectExists, 1},
      {"object_get_name", F_ObjectGetName, 1},
      {"object_get_sprite", F_ObjectGetIndex<&CObjectClass::sprite_index>, 1},
      {"object_get_solid", F_ObjectGetFlag<OBJECT_CLASS_SOLID>, 1},
      {"object_get_visible", F_ObjectGetFlag<OBJECT_CLASS_VISIBLE>, 1},
      {"object_get_persistent", F_ObjectGetFlag<OBJECT_CLASS_PERSISTENT>, 1},
      {"object_get_mask", F_ObjectGetIndex<&CObjectClass::mask_index>, 1},
      {"object_get_parent", F_ObjectGetIndex<&CObjectClass::parent_index>, 1},
      {"object_get_physics", F_ObjectGetPhysics, 1},
      {"object_is_ancestor", F_ObjectIsAncestor, 2},
      {"object_set_sprite", F_ObjectSetIndex<&CObjectClass::sprite_index>, 2},
      {"object_set_solid", F_ObjectSetFlag<OBJECT_CLASS_SOLID>, 2},
      {"object_set_visible", F_ObjectSetFlag<OBJECT_CLASS_VISIBLE>, 2},
      {"object_set_persistent", F_ObjectSetFlag<OBJECT_CLASS_PERSISTENT>, 2},
      {"object_set_mask", F_ObjectSetIndex<&CObjectClass::mask_index>, 2},
      {"object_set_parent", F_ObjectSetParent, 2},
      {"object_add", F_ObjectAdd, 0},
      {"object_delete", F_ObjectDelete, 1},
      {"object_event_clear", F_ObjectEventClear, 3},
      {"object_event_add", F_ObjectEventAdd, 4},
  };
  BuiltinRows_Register(kRows);
}
