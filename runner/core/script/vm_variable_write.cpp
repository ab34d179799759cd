// The variable write of "pop"/"popv": the value item becomes a full value,
// the scope decides where it is stored, and the delete and undefined forms
// that name no value.
#include <cstdio>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

// What TakeValue makes of the second type: kStore for a value item, kDelete and kUndefined only
// under first type variable, and kMalformed for every other pairing, which VM_PopVariable ends
// with the "Pop :: Execution Engine" fatal error.
enum class Form {
  kStore,
  kDelete,     // second type none: a bool result replaces the items
  kUndefined,  // second type undefined: no value item
  kMalformed,
};

// How a scope write ended. EndWrite turns kFailed into the read-only error, and kReported means
// the message or exception is already out, so EndWrite adds nothing.
enum class Write {
  kFailed,
  kDone,
  kReported,  // an error has been raised already
};

// What every scope writer needs: the running context, the operands taken off the stack and the
// value to store, which VM_PopVariable's ValueGuard owns.
struct WriteAccess {
  VMContext* context;
  VMVariableOperands* operands;
  const RValue* value;
};

// The value item (of the second type) as a full value that the write owns.
Form TakeValue(const VMContext* context, uint32_t first, uint32_t second, const uint8_t* item,
               RValue* value) {
  // Starts undefined, so the kDelete, kUndefined and kMalformed returns still leave a value the
  // guard can release.
  RValue_SetUndefined(value);
  switch (second) {
    case VM_TYPE_DOUBLE: RValue_SetReal(value, VMItem_Get<double>(item)); return Form::kStore;
    // Int items are stored as reals, so an int item 3 is written as the real 3.0.
    case VM_TYPE_INT: RValue_SetReal(value, VMItem_Get<int32_t>(item)); return Form::kStore;
    // Only first type variable keeps a 64-bit integer; with first type int it is converted to a
    // double.
    case VM_TYPE_INT64:
      if (first == VM_TYPE_VARIABLE) {
        RValue_SetInt64(value, VMItem_Get<int64_t>(item));
      } else {
        RValue_SetReal(value, double(VMItem_Get<int64_t>(item)));
      }
      return Form::kStore;
    case VM_TYPE_BOOL: RValue_SetBool(value, VMItem_Get<int32_t>(item) != 0); return Form::kStore;
    case VM_TYPE_STRING:
      // The string is taken out of the stack item, so the item no longer holds it and the value
      // releases it.
      value->str = VMItem_TakeString(context, item);
      value->kind = KIND_STRING;
      return Form::kStore;
    case VM_TYPE_VARIABLE: *value = VMItem_TakeValue(context, item); return Form::kStore;
    case VM_TYPE_NONE: return first == VM_TYPE_VARIABLE ? Form::kDelete : Form::kMalformed;
    case VM_TYPE_UNDEFINED: return first == VM_TYPE_VARIABLE ? Form::kUndefined : Form::kMalformed;
    default: return Form::kMalformed;
  }
}

inline Write Outcome(bool ok) { return ok ? Write::kDone : Write::kFailed; }

// A member slot written with its holder on the collector's owner stack.
Write WriteSlot(const WriteAccess& a, KKObjectBase* holder, RValue* slot) {
  // The holder stays on the collector's owner stack for the whole write, and the index comes from
  // the operands (WHOLE_VALUE_INDEX when none was popped).
  GCOwnerScope owner(holder);
  RValue_SetIndexed(slot, a.value, JS_AsSelf(holder), a.operands->index);
  return Write::kDone;
}

Write WriteDirect(const WriteAccess& a, KKObjectBase* object) {
  return Outcome(Variable_SetValueDirect(object, a.operands->id, a.operands->index, a.value));
}

Write WriteGlobal(const WriteAccess& a) {
  Variable_SetGlobal(a.operands->id, a.operands->index, a.value);
  return Write::kDone;
}

// For scopes that name no object (all, noone, none, or any number below -16); the message shows
// the scope number and the variable name.
Write InvalidObject(const WriteAccess& a) {
  VM_FatalError(a.context, "Pop :: Execution Error - Variable references invalid object (%d).%s",
                a.operands->scope, Code_Variable_GetName(a.operands->id));
  return Write::kReported;
}

// Unless bad references are ignored (the write is then skipped).
Write Unresolved(const WriteAccess& a, bool bracketed) {
  // With bad references ignored this returns kDone, so EndWrite reports nothing unless an index
  // error was flagged.
  if (g_VMBadRefsIgnore) return Write::kDone;
  char message[VM_MESSAGE_SIZE];
  VMVariable_FormatUnresolved(message, a.context, a.operands, bracketed);
  VMVariable_ReleaseScopeValues(a.operands);
  JS_ThrowTypeError(message);
  return Write::kReported;
}

// Scope -9: a number, int or bool on the stack is an object index or instance id resolved through
// find_first with the current self and other (true gives 1); an object value is written directly.
Write WriteStackValue(const WriteAccess& a) {
  const RValue* value = &a.operands->values[0];
  KKObjectBase* object = nullptr;
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: {
      int32_t target = RValue_ToInt32(value);
      object = VM_AsObject(g_TargetServices.find_first(a.context->self, a.context->other, target));
      if (object == nullptr) {
        VM_ReportError("Unable to find instance for object index %d", target);
        return Write::kReported;
      }
      break;
    }
    case KIND_OBJECT: object = value->obj; break;
    // A pointer value (an element reference, say) names no object the
    // interpreter can check.
    default: return Unresolved(a, false);
  }
  return WriteDirect(a, object);
}

// The key becomes a string and is looked up as a member name; a member with an accessor gets its
// setter called, any other name is put as a property.
Write WriteStructKey(const WriteAccess& a, KKObjectBase* object, const RValue* key) {
  RValue name;
  if (JS_ToString(&name, key) != JS_STATUS_OK) {
    VMVariable_ReleaseScopeValues(a.operands);
    JS_ThrowTypeError("could not convert array-style access key to a string");
    return Write::kReported;
  }
  // A string result without text is used as the empty name.
  const char* text = name.str != nullptr ? name.str->text : "";
  int32_t id = Code_Variable_FindMember(text);
  RValue* member = id >= 0 ? object->FindSlot(id) : nullptr;
  // Released before the call: the setter may throw.
  if (member != nullptr && JS_IsAccessor(member)) {
    RValue_Free(&name);
    JS_CallSetter(object, a.value, member);
    return Write::kDone;
  }
  JS_PutProperty(object, a.value, text, false);
  RValue_Free(&name);
  return Write::kDone;
}

// Scope -10: an array target is written at the key converted to an int32, with self as the owner;
// an object target goes by member name; anything else is unresolved and reported with the name in
// brackets.
Write WriteStackKey(const WriteAccess& a) {
  RValue* target = &a.operands->values[0];
  const RValue* key = &a.operands->values[1];
  switch (RValue_Kind(target)) {
    case KIND_ARRAY:
      RValue_SetIndexed(target, a.value, a.context->self, RValue_ToInt32(key));
      return Write::kDone;
    case KIND_OBJECT:
      if (target->obj != nullptr) return WriteStructKey(a, target->obj, key);
      return Unresolved(a, true);
    default: return Unresolved(a, true);
  }
}

// Scope -13 copies the whole value into the slot and ignores the index. A short closure chain is
// its own fatal error; a missing slot gives kFailed and so the read-only message.
Write WriteArgumentDepth(const WriteAccess& a) {
  KKObjectBase* holder = nullptr;
  bool short_chain = false;
  RValue* slot = VMArgumentScope_Slot(a.context, a.operands->id, &holder, &short_chain);
  if (short_chain) {
    VMVariable_ReportShortChain(a.context, a.operands->id);
    return Write::kReported;
  }
  if (slot == nullptr) return Write::kFailed;
  GCOwnerScope owner(holder);
  RValue_Copy(slot, a.value);
  return Write::kDone;
}

// Scope -16 needs running code; an existing static slot is written under the statics object,
// otherwise the direct setter decides.
Write WriteStatic(const WriteAccess& a) {
  if (a.context->code == nullptr) return Write::kFailed;
  KKObjectBase* statics = a.context->code->GetStaticObject();
  if (RValue* slot = statics->FindSlot(a.operands->id)) return WriteSlot(a, statics, slot);
  return WriteDirect(a, statics);
}

// Sends the write to the place the scope names.
Write WriteScope(const WriteAccess& a) {
  const int32_t id = a.operands->id;
  const int32_t scope = a.operands->scope;
  KKObjectBase* locals = a.context->locals;
  switch (scope) {
    case VM_SCOPE_SELF: return WriteDirect(a, VM_AsObject(a.context->self));
    case VM_SCOPE_OTHER: return WriteDirect(a, VM_AsObject(a.context->other));
    case VM_SCOPE_ALL:
    case VM_SCOPE_NOONE:
    case VM_SCOPE_NONE: return InvalidObject(a);
    case VM_SCOPE_GLOBAL: return WriteGlobal(a);
    case VM_SCOPE_BUILTIN:
    case VM_SCOPE_LOCAL_OR_SELF:
      // A global-marked id goes to the globals; any other id is written on self.
      return Variable_IsGlobalMarked(id) ? WriteGlobal(a)
                                         : WriteDirect(a, VM_AsObject(a.context->self));
    case VM_SCOPE_LOCAL:
      // Without locals nothing is stored.
      if (!VMVariable_HasSlots(locals)) return Write::kDone;
      // The locals' slot is created when missing, so a local write never fails for lack of a slot.
      return WriteSlot(a, locals, VMLocals_Slot(locals, id, true));
    case VM_SCOPE_STACK_VALUE: return WriteStackValue(a);
    case VM_SCOPE_STACK_KEY: return WriteStackKey(a);
    // Reports success whatever Variable_SetInScopes did.
    case VM_SCOPE_CHAIN: Variable_SetInScopes(id, a.operands->index, a.value); return Write::kDone;
    case VM_SCOPE_CLOSURE: {
      RValue* slot = nullptr;
      KKObjectBase* holder = VMClosure_Find(locals, id, &slot);
      return holder != nullptr ? WriteSlot(a, holder, slot) : Write::kFailed;
    }
    case VM_SCOPE_ARGUMENT_DEPTH: return WriteArgumentDepth(a);
    case VM_SCOPE_ARGUMENT: {
      RValue* slot = VMArgument_Slot(a.context, id);
      if (slot == nullptr) return Write::kFailed;
      RValue_SetIndexed(slot, a.value, a.context->self, a.operands->index);
      return Write::kDone;
    }
    case VM_SCOPE_STATIC: return WriteStatic(a);
    default:
      // Below -16 no object is named.
      if (scope < 0) return InvalidObject(a);
      // Scopes 0 and up are object indices or instance ids, written through the target services.
      return Outcome(g_TargetServices.set_on_target(scope, id, a.operands->index, a.value));
  }
}

// The array index error is checked first, so it replaces the read-only message and is still raised
// when the write itself reported kDone.
void EndWrite(VMContext* context, const VMVariableOperands& op, Write outcome) {
  if (outcome == Write::kReported) return;
  const char* name = Code_Variable_GetName(op.id);
  if (g_ArrayIndexError.index_error != 0) {
    VM_FatalError(
        context, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
        g_ArrayIndexError.index, g_ArrayIndexError.length, op.scope, name, op.id, op.index);
  } else if (outcome == Write::kFailed) {
    VM_FatalError(context, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                  name);
  }
}

// The result of "delete": a bool, or what a struct's delete callback gives.
void Delete(VMContext* context, VMVariableOperands* op, RValue* result) {
  // Starts false: every scope other than local, stack key, chain and closure yields false.
  RValue_SetBool(result, false);
  KKObjectBase* locals = context->locals;
  switch (op->scope) {
    case VM_SCOPE_LOCAL: {
      RValue* slot = VMVariable_HasSlots(locals) ? VMLocals_Slot(locals, op->id, false) : nullptr;
      // True only when the local exists and holds undefined; the slot itself is left in place.
      RValue_SetBool(result, slot != nullptr && RValue_Kind(slot) == KIND_UNDEFINED);
      return;
    }
    case VM_SCOPE_STACK_KEY: {
      const RValue* target = &op->values[0];
      KKObjectBase* object = RValue_Kind(target) == KIND_OBJECT ? target->obj : nullptr;
      if (object == nullptr || object->delete_callback == nullptr) return;
      RValue name;
      // A key that does not convert leaves the result false and the callback uncalled.
      if (JS_ToString(&name, &op->values[1]) != JS_STATUS_OK) return;
      object->delete_callback(object, result, name.str != nullptr ? name.str->text : "", false);
      RValue_Free(&name);
      return;
    }
    case VM_SCOPE_CHAIN: RValue_SetBool(result, Variable_DeleteInScopes(op->id, op->index)); return;
    case VM_SCOPE_CLOSURE: {
      RValue* slot = nullptr;
      if (VMClosure_Find(locals, op->id, &slot) == nullptr) return;
      // Only a configurable slot is freed, and the result tells whether it was.
      bool configurable = (slot->flags & RVALUE_FLAG_CONFIGURABLE) != 0;
      if (configurable) RValue_Free(slot);
      RValue_SetBool(result, configurable);
      return;
    }
    default: return;
  }
}

}  // namespace

// With first type variable the reference operands lie at sp and the value item above them;
// otherwise the value item is at sp and the operands above it. In both layouts end is just above
// everything taken.
uint8_t* VM_PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context) {
  const uint32_t first = VM_FirstType(word);
  const uint32_t second = VM_SecondType(word);
  const int32_t value_size = VM_OperandSize(second);
  VMVariableOperands operands;
  const uint8_t* item = sp;
  uint8_t* end;
  if (first == VM_TYPE_VARIABLE) {
    if (!VMVariable_TakeOperands(context, word, operand, sp, false, "Pop", &operands)) return sp;
    item = operands.end;
    end = operands.end + value_size;
  } else {
    if (!VMItem_Expect(context, sp, "Pop", second) ||
        !VMVariable_TakeOperands(context, word, operand, sp + value_size, false, "Pop",
                                 &operands)) {
      return sp;
    }
    end = operands.end;
  }
  // Set up as soon as the operands are taken, so each later return releases the scope values.
  VMScopeValuesGuard release_scope_values(&operands);
  // The item is checked only after the guard exists, so a wrong type still releases the scope
  // values.
  if (first == VM_TYPE_VARIABLE && !VMItem_Expect(context, item, "Pop", second)) return sp;
  ValueGuard taken;
  RValue& value = taken.value;
  Form form = TakeValue(context, first, second, item, &value);
  const int32_t scope = operands.scope;

  switch (form) {
    case Form::kMalformed: VM_FatalError(context, "Pop :: Execution Engine"); return end;
    case Form::kDelete: {
      // Deleting through a stack scope whose target is unset is a reference error, not a false
      // result.
      if ((scope == VM_SCOPE_STACK_VALUE || scope == VM_SCOPE_STACK_KEY) &&
          RValue_Kind(&operands.values[0]) == KIND_UNSET) {
        JS_ThrowReferenceError("Cannot find variable to delete");
      }
      RValue result;
      Delete(context, &operands, &result);
      // The bool result is pushed at end, replacing all the items the instruction took.
      return VMItem_PushValue(context, end, result);
    }
    case Form::kUndefined:
      // Under the closure scope the undefined form stores undefined in the locals' slot, creating
      // it when missing, unless the id is VARIABLE_ID_INSTANCE_BASE or there are no locals;
      // EndWrite is skipped.
      if (scope == VM_SCOPE_CLOSURE) {
        KKObjectBase* locals = context->locals;
        if (operands.id != VARIABLE_ID_INSTANCE_BASE && VMVariable_HasSlots(locals)) {
          RValue undefined;
          RValue_SetUndefined(&undefined);
          GCOwnerScope owner(locals);
          RValue_SetIndexed(VMLocals_Slot(locals, operands.id, true), &undefined, JS_AsSelf(locals),
                            operands.index);
        }
        return end;
      }
      // In every other scope the variable is written with an unset value.
      value.kind = KIND_UNSET;
      break;
    case Form::kStore: break;
  }

  // The element form stores the value without its configurable flag.
  if (operands.ref.Element()) value.flags &= ~RVALUE_FLAG_CONFIGURABLE;
  if (RValue_Kind(&value) == KIND_UNSET && g_GameHeaderFlags.object_runtime) {
    char message[VM_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                  Code_Variable_GetName(operands.id));
    JS_ThrowReferenceError(message);
  }
  // Cleared so that EndWrite sees only errors raised by this write.
  g_ArrayIndexError.index_error = 0;
  g_ArrayIndexError.no_instance = 0;
  WriteAccess access{context, &operands, &value};
  EndWrite(context, operands, WriteScope(access));
  return end;
}
