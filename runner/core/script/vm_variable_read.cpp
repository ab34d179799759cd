// The variable read of "push"/"pushv": the scope decides where the variable
// lives; the value read replaces the instruction's items on the stack.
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
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

// Outcomes that EndRead reports on. kFailed gives one of the fatal "Push" errors chosen from
// g_ArrayIndexError. kReported skips both the unset error and the failed error.
enum class Read {
  kFailed,
  kDone,
  kReported,  // an error has been raised already
};

// create and grow come from the reference's element and grow bits (see VM_PushVariable) and are
// passed on to every indexed read.
struct ReadAccess {
  VMContext* context;
  VMVariableOperands* operands;
  RValue* out;
  bool create;
  bool grow;
};

inline Read Outcome(bool ok) { return ok ? Read::kDone : Read::kFailed; }

inline bool HoldsArray(const RValue* v) {
  return RValue_Kind(v) == KIND_ARRAY && v->arr != nullptr;
}

// A member slot read with its holder as the current-access object.
Read ReadSlot(const ReadAccess& a, KKObjectBase* holder, RValue* slot) {
  // The holder stays the current-access object only for the length of this indexed read.
  VMAccessObjectScope access(holder);
  return Outcome(
      RValue_GetIndexed(a.out, slot, JS_AsSelf(holder), a.operands->index, a.create, a.grow));
}

Read ReadDirect(const ReadAccess& a, KKObjectBase* object) {
  return Outcome(
      Variable_GetValueDirect(object, a.operands->id, a.operands->index, a.out, a.create, a.grow));
}

Read ReadGlobal(const ReadAccess& a) {
  return Outcome(Variable_GetGlobal(a.operands->id, a.operands->index, a.out, a.create, a.grow));
}

Read ReadLocal(const ReadAccess& a) {
  KKObjectBase* locals = a.context->locals;
  // Locals with neither a slot array nor a member map give kFailed, which EndRead turns into the
  // generic "Variable Get" error.
  if (!VMVariable_HasSlots(locals)) return Read::kFailed;
  RValue* slot = VMLocals_Slot(locals, a.operands->id, true);
  // An element access (create) needs an array in the slot. Any other value is freed and replaced
  // by a fresh array. The write barrier records that locals now refer to it.
  if (a.create && !HoldsArray(slot)) {
    RValue_Free(slot);
    slot->arr = Array_New();
    slot->kind = KIND_ARRAY;
    GC_WriteBarrier(locals, slot->arr);
  }
  return ReadSlot(a, locals, slot);
}

Read ReadLocalOrSelf(const ReadAccess& a) {
  KKObjectBase* locals = a.context->locals;
  // Only ids from the instance base up can lie in the locals. An absent, unset or failed local
  // read falls back to a read from self.
  if (a.operands->id >= VARIABLE_ID_INSTANCE_BASE && VMVariable_HasSlots(locals)) {
    RValue* slot = VMLocals_Slot(locals, a.operands->id, false);
    if (slot != nullptr && RValue_Kind(slot) != KIND_UNSET &&
        ReadSlot(a, locals, slot) == Read::kDone) {
      return Read::kDone;
    }
  }
  return ReadDirect(a, VM_AsObject(a.context->self));
}

// The first instance a target number names, or null after the runtime
// error (which names an object index for scalar scope values).
KKObjectBase* FindInstance(const ReadAccess& a, int32_t target, bool scalar) {
  // find_first resolves the target number against self and other. The scalar flag only picks which
  // error text is raised.
  CInstance* found = g_TargetServices.find_first(a.context->self, a.context->other, target);
  if (found == nullptr) {
    if (scalar) {
      VM_ReportError("Unable to find instance for object index %d", target);
    } else {
      VM_ReportError("Unable to get object for index %d\n", target);
    }
  }
  return VM_AsObject(found);
}

// Undefined raises a TypeError, unset a ReferenceError.
void RaiseUnresolved(const ReadAccess& a, const RValue* scope_value) {
  // The kind must be read before ReleaseScopeValues, because scope_value points into
  // operands->values, which that call frees.
  const bool unset = RValue_Kind(scope_value) == KIND_UNSET;
  char message[VM_MESSAGE_SIZE];
  VMVariable_FormatUnresolved(message, a.context, a.operands, false);
  VMVariable_ReleaseScopeValues(a.operands);
  if (unset) JS_ThrowReferenceError(message);
  JS_ThrowTypeError(message);
}

Read ReadStackValue(const ReadAccess& a) {
  const RValue* value = &a.operands->values[0];
  KKObjectBase* object = nullptr;
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    // A scalar scope value is converted to int32 and used as a target number. For example, the
    // number 5.0 finds the first instance of target 5.
    case KIND_BOOL: object = FindInstance(a, RValue_ToInt32(value), true); break;
    case KIND_OBJECT: object = value->obj; break;
    // A pointer value may be an element reference or anything else: it
    // names no object the interpreter can check.
    case KIND_PTR:
    case KIND_UNDEFINED:
    case KIND_UNSET:
      // With g_VMBadRefsIgnore set, the read succeeds with undefined and nothing is raised.
      if (g_VMBadRefsIgnore) {
        RValue_SetUndefined(a.out);
        return Read::kDone;
      }
      RaiseUnresolved(a, value);
      return Read::kReported;
    // Any other kind is also converted to a target number, but it is reported with the non-scalar
    // message on failure.
    default: object = FindInstance(a, RValue_ToInt32(value), false); break;
  }
  // FindInstance has already raised the error, so EndRead must not report again.
  if (object == nullptr) return Read::kReported;
  return ReadDirect(a, object);
}

Read ReadStackKey(const ReadAccess& a) {
  RValue* target = &a.operands->values[0];
  const RValue* key = &a.operands->values[1];
  KKObjectBase* object = nullptr;
  switch (RValue_Kind(target)) {
    // An array value is indexed directly, with the key converted to int32 and self as the owner of
    // the access.
    case KIND_ARRAY:
      return Outcome(
          RValue_GetIndexed(a.out, target, a.context->self, RValue_ToInt32(key), a.create, a.grow));
    case KIND_OBJECT: object = target->obj; break;
    case KIND_PTR:  // no object the interpreter can check
    case KIND_UNDEFINED:
    case KIND_UNSET:
      // Raised even when bad references are ignored.
      RaiseUnresolved(a, target);
      return Read::kReported;
    default:
      object = FindInstance(a, RValue_ToInt32(target), false);
      if (object == nullptr) return Read::kReported;
      break;
  }
  // A KIND_OBJECT value with a null object pointer ends as kFailed.
  if (object == nullptr) return Read::kFailed;
  // Script arrays are read with the key as it stands, and the element is copied into out with its
  // count.
  if (JS_HasClass(object, "Array")) {
    RValue array = {};
    array.obj = object;
    array.kind = KIND_OBJECT;
    RValue view;
    JS_Array_GetIndexed(&array, key, &view);
    RValue_CopyConstruct(a.out, &view);
    return Read::kDone;
  }
  // Other objects are read by property name: the key is converted to a string, and a null string
  // record reads as the empty name.
  RValue name;
  if (JS_ToString(&name, key) != JS_STATUS_OK) return Read::kFailed;
  JS_Get(object, a.out, name.str != nullptr ? name.str->text : "");
  RValue_Free(&name);
  return Read::kDone;
}

Read ReadClosure(const ReadAccess& a) {
  RValue* slot = nullptr;
  // Only a set slot counts. The first scope on the chain that holds one becomes the access holder.
  KKObjectBase* holder = VMClosure_Find(a.context->locals, a.operands->id, &slot);
  if (holder == nullptr) return Read::kFailed;
  return ReadSlot(a, holder, slot);
}

Read ReadArgumentDepth(const ReadAccess& a) {
  KKObjectBase* holder = nullptr;
  bool short_chain = false;
  RValue* slot = VMArgumentScope_Slot(a.context, a.operands->id, &holder, &short_chain);
  // Running out of scopes before the requested depth is a fatal error of its own, so it is
  // returned as kReported.
  if (short_chain) {
    VMVariable_ReportShortChain(a.context, a.operands->id);
    return Read::kReported;
  }
  if (slot == nullptr) return Read::kFailed;
  // The argument is copied whole; the operand's index is not applied here.
  RValue_CopyConstruct(a.out, slot);
  return Read::kDone;
}

Read ReadArgument(const ReadAccess& a) {
  // Here the slot is indexed like a variable, with self as the owner of the access.
  RValue* slot = VMArgument_Slot(a.context, a.operands->id);
  if (slot == nullptr) return Read::kFailed;
  return Outcome(
      RValue_GetIndexed(a.out, slot, a.context->self, a.operands->index, a.create, a.grow));
}

Read ReadStatic(const ReadAccess& a) {
  if (a.context->code == nullptr) return Read::kFailed;
  KKObjectBase* statics = a.context->code->GetStaticObject();
  // The code's static object is searched first. When it has no member with this id, the read goes
  // to self's prototype.
  if (RValue* slot = statics->FindSlot(a.operands->id)) return ReadSlot(a, statics, slot);
  KKObjectBase* self = VM_AsObject(a.context->self);
  return self != nullptr ? ReadDirect(a, self->prototype) : Read::kFailed;
}

Read ReadScope(const ReadAccess& a) {
  const int32_t id = a.operands->id;
  switch (a.operands->scope) {
    case VM_SCOPE_SELF: return ReadDirect(a, VM_AsObject(a.context->self));
    case VM_SCOPE_OTHER: return ReadDirect(a, VM_AsObject(a.context->other));
    // The no_instance flag makes EndRead report "Unable to find any instance" rather than the
    // generic error.
    case VM_SCOPE_NOONE: g_ArrayIndexError.no_instance = 1; return Read::kFailed;
    case VM_SCOPE_GLOBAL: return ReadGlobal(a);
    case VM_SCOPE_BUILTIN:
      // A builtin id marked global is read from the globals; every other builtin id is read from
      // self.
      return Variable_IsGlobalMarked(id) ? ReadGlobal(a)
                                         : ReadDirect(a, VM_AsObject(a.context->self));
    case VM_SCOPE_LOCAL: return ReadLocal(a);
    case VM_SCOPE_LOCAL_OR_SELF: return ReadLocalOrSelf(a);
    case VM_SCOPE_STACK_VALUE: return ReadStackValue(a);
    case VM_SCOPE_STACK_KEY: return ReadStackKey(a);
    case VM_SCOPE_CHAIN: return Outcome(Variable_GetInScopes(id, a.operands->index, a.out));
    case VM_SCOPE_CLOSURE: return ReadClosure(a);
    case VM_SCOPE_ARGUMENT_DEPTH: return ReadArgumentDepth(a);
    // out stays unset, so EndRead raises the unset error unless the object runtime flag is on.
    case VM_SCOPE_NONE: return Read::kDone;
    case VM_SCOPE_ARGUMENT: return ReadArgument(a);
    case VM_SCOPE_STATIC: return ReadStatic(a);
    // Any other scope value is passed to the target services with the create and grow flags.
    default:
      // All, object indices, instance ids; below -16 names no instance.
      return Outcome(g_TargetServices.get_from_target(a.operands->scope, id, a.operands->index, a.out,
                                            a.create, a.grow));
  }
}

// The unset check comes first and takes priority over any failure detail. A failure is reported
// through the index error first, then the no_instance flag, and only then the generic message.
void EndRead(const ReadAccess& a, Read outcome) {
  VMContext* context = a.context;
  const VMVariableOperands& op = *a.operands;
  const char* name = Code_Variable_GetName(op.id);
  if (RValue_Kind(a.out) == KIND_UNSET && !g_GameHeaderFlags.object_runtime &&
      outcome != Read::kReported) {
    VM_FatalError(context, "Variable %s.%s(%d, %d) not set before reading it.",
                  VMVariable_ScopeText(context, op.scope), name, op.id, op.index);
    return;
  }
  if (outcome != Read::kFailed) return;
  if (g_ArrayIndexError.index_error != 0) {
    VM_FatalError(
        context, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
        g_ArrayIndexError.index, g_ArrayIndexError.length, op.scope, name, op.id, op.index);
  } else if (g_ArrayIndexError.no_instance != 0) {
    VM_FatalError(context, "Unable to find any instance for object index '%d' name '%s'", op.scope,
                  g_TargetServices.object_name(op.scope));
  } else {
    // For self, the message names the instance id, or -1 when self is no instance.
    int32_t scope = op.scope == VM_SCOPE_SELF ? VMVariable_SelfId(context) : op.scope;
    VM_FatalError(context, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, name,
                  op.id, op.index);
  }
}

}  // namespace

// The operands are taken from the stack, the read is dispatched by scope, and EndRead reports any
// problem. The result, possibly still unset after an error, then replaces the consumed items.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context) {
  VMVariableOperands operands;
  if (!VMVariable_TakeOperands(context, word, operand, sp, true, "Push", &operands)) return sp;
  // The guard frees the taken scope values on every exit, including the early returns after
  // errors.
  VMScopeValuesGuard release(&operands);
  RValue out;
  out.i64 = 0;
  out.flags = 0;
  out.kind = KIND_UNSET;
  // Both flags are cleared before each read because the scope readers set them and EndRead reads
  // them afterwards.
  g_ArrayIndexError.index_error = 0;
  g_ArrayIndexError.no_instance = 0;
  GCOwnerScope owner(nullptr);
  ReadAccess access{context, &operands, &out, operands.ref.Element(), operands.ref.Grow()};
  Read outcome = ReadScope(access);
  EndRead(access, outcome);
  // The value read goes where the items lay.
  return VMItem_PushValue(context, operands.end, out);
}
