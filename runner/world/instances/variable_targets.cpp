// Variable access on target numbers and target values: which instances of
// the room, of an object and of the pending lists a target reaches.
#include "runner/world/instances/variable_targets.h"

#include "runner/core/script/target_services.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_member.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"

namespace {

// Object indices are the non-negative numbers below the instance-id base. Numbers at or above the
// base are instance ids, and the special targets are handled before this test.
inline bool IsObjectIndex(int32_t target) {
  return target >= 0 && target < TARGET_INSTANCE_ID_BASE;
}

// Keeps a missing name printable in the "%s" of the reports.
inline const char* TextOrNull(const char* text) { return text != nullptr ? text : "(null)"; }

// The head of the running room's active list, none without a room.
CInstance* RoomHead() {
  // Without a running instance room, every room-wide walk here sees an empty list.
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  return room != nullptr ? room->active.head : nullptr;
}

// The room list can hold instances that are not active, so the walk skips ahead to the first one
// whose IsActive holds.
CInstance* FirstActiveInRoom() {
  for (CInstance* i = RoomHead(); i != nullptr; i = i->room_next) {
    if (i->IsActive()) return i;
  }
  return nullptr;
}

// The instance of that id unless it is deactivated.
CInstance* LiveInstance(int32_t id) {
  // A deactivated instance is treated exactly like an unknown id.
  CInstance* instance = Instance_FindByID(id);
  return instance != nullptr && !instance->IsDeactivated() ? instance : nullptr;
}

// Its object is the index, or (with parents) one of that object's ancestors
// is.
bool OfObject(const CInstance* instance, int32_t index, bool with_parents) {
  // Ancestry is asked only when the direct match fails and parents are wanted. An index the object
  // table does not know matches only directly.
  if (instance->object_index == index) return true;
  if (!with_parents) return false;
  const CObjectClass* c = Object_FindByIndex(instance->object_index);
  return c != nullptr && c->IsChildOf(index);
}

// The object-change and activation-change lists are searched in this order after an object's own
// instance list, so instances waiting in them are reached by object targets too.
const DeferredInstanceList* const kPendingLists[2] = {
    &g_DeferredInstanceLists.object_changes, &g_DeferredInstanceLists.activation_changes};

// The first active instance of the object's own list, else of the pending
// lists.
CInstance* FirstActiveOfObject(int32_t index, bool with_parents) {
  // with_parents has no effect on the object's own list, whose nodes are taken as they stand and
  // skip a null instance. Ancestors are only considered for the pending lists, through OfObject.
  if (const CObjectClass* c = Object_FindByIndex(index)) {
    for (const ObjectInstanceNode* n = c->instances.head; n != nullptr; n = n->next) {
      if (n->instance != nullptr && n->instance->IsActive()) return n->instance;
    }
  }
  // When the object table has no entry for the index, only the pending lists are searched. The
  // first active match wins.
  for (const DeferredInstanceList* list : kPendingLists) {
    for (int32_t i = 0; i < list->count; ++i) {
      CInstance* instance = list->items[i];
      if (instance->IsActive() && OfObject(instance, index, with_parents)) return instance;
    }
  }
  return nullptr;
}

// A member read of an instance: own member, else the prototype's, else with
// create a new own array. False when there is none.
bool ReadInstanceMember(CInstance* instance, int32_t id, int32_t array_index, RValue* out,
                        bool create, bool grow) {
  // VariableMember_Find reports through holder the object that owns the found member, which need
  // not be the instance itself. The read is given both.
  KKObjectBase* holder = instance;
  RValue* member = VariableMember_Find(instance, id, &holder);
  if (member == nullptr) {
    // Without create, a missing member is a failure. With create, a new array member is made on
    // the instance, and holder is set back to the instance so the read sees the member as its own.
    if (!create) return false;
    holder = instance;
    member = VariableMember_MakeArray(instance, id);
  }
  // After a false result, callers look at g_ArrayIndexError to tell an index error from a plain
  // miss.
  return VariableMember_Read(out, member, holder, instance, array_index, create, grow);
}

void ReportIndexError(int32_t target, int32_t id, int32_t array_index) {
  // The bad index and the array length come from g_ArrayIndexError as the failed read left it, not
  // from the arguments.
  VM_ReportError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                 g_ArrayIndexError.length, target, id, id, array_index);
}

void ReportNoInstance(int32_t target) {
  VM_ReportError("Unable to find any instance for object index '%d' name '%s'", target,
                 TextOrNull(Object_GetName(target)));
}

// Both flags are cleared before an access so that a report afterwards reflects only that access.
inline void ClearAccessFlags() {
  g_ArrayIndexError.index_error = 0;
  g_ArrayIndexError.no_instance = 0;
}

}  // namespace

bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t array_index, RValue* out,
                            bool create, bool grow) {
  // Only the no-instance flag is reset here; index_error is left as it was. Object targets use
  // parents here, so an instance of a child object is found through the pending lists. A negative
  // target other than all finds nothing.
  g_ArrayIndexError.no_instance = 0;
  CInstance* instance = nullptr;
  if (target == TARGET_ALL) {
    instance = FirstActiveInRoom();
  } else if (target >= TARGET_INSTANCE_ID_BASE) {
    instance = LiveInstance(target);
  } else if (IsObjectIndex(target)) {
    instance = FirstActiveOfObject(target, true);
  }
  // No report is made: the caller gets an unset value, the flag and false.
  if (instance == nullptr) {
    g_ArrayIndexError.no_instance = 1;
    VariableValue_SetUnset(out);
    return false;
  }
  return Variable_GetValueDirect(instance, id, array_index, out, create, grow);
}

bool Variable_GetFromTargetChecked(int32_t target, int32_t id, int32_t array_index, RValue* out,
                                   bool create, bool grow) {
  // out is made unset first, so every failing path leaves a defined value.
  ClearAccessFlags();
  VariableValue_SetUnset(out);
  bool read = false;
  if (target == TARGET_ALL) {
    // Every active instance is read; the last one that has the member wins.
    if (const InstanceRoom* room = g_CurrentRoom.instance_room()) {
      for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
        // create and grow are passed as false for the room-wide read, so reading through all never
        // makes a member.
        if (i->IsActive() && ReadInstanceMember(i, id, array_index, out, false, false)) {
          read = true;
        }
      }
    }
  } else if (target == TARGET_NOONE) {
    // Reading through noone is not a failure: it yields undefined.
    RValue_SetUndefined(out);
    return true;
  } else if (target >= 0) {
    // Unlike Variable_GetFromTarget, pending instances match here only by their own object, not by
    // ancestry. A negative target other than all and noone sets no flag, so it falls through to
    // the plain "Variable Get" report.
    CInstance* instance =
        target >= TARGET_INSTANCE_ID_BASE ? LiveInstance(target) : FirstActiveOfObject(target, false);
    if (instance == nullptr) {
      g_ArrayIndexError.no_instance = 1;
    } else {
      read = ReadInstanceMember(instance, id, array_index, out, create, grow);
    }
  }
  if (read) return true;
  // Precedence of the reports: an index error beats a missing instance, which beats a plain miss.
  // For example, the id of a deactivated instance sets no_instance and reports "Unable to find any
  // instance".
  if (g_ArrayIndexError.index_error != 0) {
    ReportIndexError(target, id, array_index);
  } else if (g_ArrayIndexError.no_instance != 0) {
    ReportNoInstance(target);
  } else {
    VM_ReportError("Variable Get %d (%d, %d)", target, id, array_index);
  }
  return false;
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t array_index, const RValue* value) {
  // written starts true and is combined after each write. The call is placed before "&& written"
  // so that a failed write never short-circuits the writes to later instances.
  bool written = true;
  if (target == TARGET_ALL) {
    bool any = false;
    CInstance* next = nullptr;
    // next is taken before the write, so the walk never reads room_next of an instance after
    // writing to it.
    for (CInstance* i = RoomHead(); i != nullptr; i = next) {
      next = i->room_next;
      if (!i->IsActive()) continue;
      any = true;
      written = Variable_SetValueDirect(i, id, array_index, value) && written;
    }
    // With no room or no active instance, the all target reports and fails even though nothing was
    // written.
    if (!any) {
      VM_ReportError("Unable to find any instance for object index '%d'", target);
      return false;
    }
    return written;
  }
  if (target >= TARGET_INSTANCE_ID_BASE) {
    CInstance* instance = Instance_FindByID(target);
    if (instance == nullptr) {
      VM_ReportError("Unable to find any instance for object index '%d'", target);
      return false;
    }
    // An unknown id reports and fails. A deactivated instance is skipped without a write and still
    // counts as success.
    return instance->IsDeactivated() || Variable_SetValueDirect(instance, id, array_index, value);
  }
  // Negative targets other than all fail here without a report.
  if (!IsObjectIndex(target)) return false;

  bool matched = false;
  CObjectClass* c = Object_FindByIndex(target);
  if (c != nullptr) {
    const ObjectInstanceNode* next = nullptr;
    for (const ObjectInstanceNode* n = c->instances.head; n != nullptr; n = next) {
      next = n->next;
      // matched is set for every node, active or not. An object whose instances are all inactive
      // therefore gets no report and returns true with nothing written.
      matched = true;
      if (n->instance->IsActive()) {
        written = Variable_SetValueDirect(n->instance, id, array_index, value) && written;
      }
    }
  }
  for (const DeferredInstanceList* list : kPendingLists) {
    for (int32_t i = 0; i < list->count; ++i) {
      CInstance* instance = list->items[i];
      // Pending instances match with ancestry and are written whether active or not, unlike the
      // object's own list.
      if (!OfObject(instance, target, true)) continue;
      matched = true;
      written = Variable_SetValueDirect(instance, id, array_index, value) && written;
    }
  }
  if (!matched) {
    // For an index the object table does not know, c is null and the name prints as "(null)".
    VM_ReportError("Unable to find any instance for object index '%d' name '%s'", target,
                   TextOrNull(c != nullptr ? c->name : nullptr));
    return false;
  }
  return written;
}

bool Variable_SetOnTargetQuiet(int32_t target, int32_t id, int32_t array_index,
                               const RValue* value) {
  // This is the only false result. Every other target returns true, whether or not any instance
  // was reached. Writes go through VariableMember_WriteOwn, not Variable_SetValueDirect.
  if (target < 0 && target != TARGET_ALL) return false;
  if (target == TARGET_ALL) {
    CInstance* next = nullptr;
    for (CInstance* i = RoomHead(); i != nullptr; i = next) {
      next = i->room_next;
      if (i->IsActive()) VariableMember_WriteOwn(i, id, array_index, value);
    }
  } else if (target >= TARGET_INSTANCE_ID_BASE) {
    if (CInstance* instance = LiveInstance(target)) {
      VariableMember_WriteOwn(instance, id, array_index, value);
    }
  } else {
    if (const CObjectClass* c = Object_FindByIndex(target)) {
      const ObjectInstanceNode* next = nullptr;
      for (const ObjectInstanceNode* n = c->instances.head; n != nullptr; n = next) {
        next = n->next;
        if (n->instance->IsActive()) VariableMember_WriteOwn(n->instance, id, array_index, value);
      }
    }
    // Only the object-change list is scanned here, matching the exact object index with no
    // ancestry and no activity test.
    const DeferredInstanceList& pending = g_DeferredInstanceLists.object_changes;
    for (int32_t i = 0; i < pending.count; ++i) {
      CInstance* instance = pending.items[i];
      if (instance->object_index == target) {
        VariableMember_WriteOwn(instance, id, array_index, value);
      }
    }
  }
  return true;
}

bool Variable_GetValueOfRef(const RValue* target, int32_t id, int32_t array_index, RValue* out,
                            bool create, bool grow) {
  if (RValue_Kind(target) != KIND_OBJECT) {
    // A non-object value, such as an instance id or an object index held as a number, is read as a
    // target through the reporting path.
    return Variable_GetFromTargetChecked(RValue_ToInt32(target), id, array_index, out, create,
                                         grow);
  }
  ClearAccessFlags();
  KKObjectBase* object = target->obj;
  // Struct and instance values go straight to the member lookup, with no room or object search.
  if (Variable_GetValueDirect(object, id, array_index, out, create, grow)) return true;
  // The reports need a number: an instance gives its id, while a struct or a null object gives -1.
  int32_t number = object != nullptr && object->object_kind == OBJECT_KIND_INSTANCE
                       ? static_cast<CInstance*>(object)->id
                       : -1;
  if (g_ArrayIndexError.index_error != 0) {
    ReportIndexError(number, id, array_index);
  } else if (g_ArrayIndexError.no_instance != 0) {
    ReportNoInstance(number);
  } else {
    // The plain failure names the variable and prints the object's address.
    VM_ReportError("Unable to get variable %s from object %p\n", Code_Variable_GetName(id),
                   static_cast<void*>(object));
  }
  return false;
}

bool Variable_SetValueOfRef(const RValue* target, int32_t id, int32_t array_index,
                            const RValue* value) {
  if (RValue_Kind(target) == KIND_OBJECT) {
    return Variable_SetValueDirect(target->obj, id, array_index, value);
  }
  // Number targets are written quietly, so a set through a value never reports a missing instance,
  // unlike the matching get.
  return Variable_SetOnTargetQuiet(RValue_ToInt32(target), id, array_index, value);
}
