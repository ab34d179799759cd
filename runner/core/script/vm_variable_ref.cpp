// The variable reference and the interpreter-only scopes: decoding the
// reference word, taking a variable instruction's items off the stack, and
// finding locals, closure variables and arguments.
#include <cstdio>
#include <cstring>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_object.h"

namespace {

// No operand: the scope is the immediate, no index is taken, and the id is
// one that no variable has.
constexpr uint32_t kNoOperandRef = 0x20000000u | 0x80000000u | 0x07FFFFFFu;

// The object that the internal slot holds, or null.
KKObjectBase* SlotObject(KKObjectBase* object, int32_t key) {
  // Yields null when the internal slot is absent or holds something other than an object.
  const RValue* slot = JS_GetInternalSlot(object, key);
  return slot != nullptr && RValue_Kind(slot) == KIND_OBJECT ? slot->obj : nullptr;
}

}  // namespace

bool g_VMBadRefsIgnore = false;

// Without a usable 4-byte operand, the reference keeps kNoOperandRef.
VMVariableRef VMVariableRef_Of(uint32_t word, const uint8_t* operand) {
  VMVariableRef ref{kNoOperandRef};
  // The operand's size comes from the first type: types 8 and up have none,
  // whatever bit 30 says.
  if (VM_HasOperand(word) && VM_InstructionOperandSize(VM_FirstType(word)) >= 4) {
    std::memcpy(&ref.bits, operand, sizeof ref.bits);
  }
  return ref;
}

// Items are taken from the top in a fixed order: the index, then the scope, then up to two scope
// values. Each is type-checked before it is popped, and out->end ends past the last item consumed.
bool VMVariable_TakeOperands(VMContext* context, uint32_t word, const uint8_t* operand,
                             uint8_t* at, bool read, const char* operation,
                             VMVariableOperands* out) {
  out->ref = VMVariableRef_Of(word, operand);
  out->id = out->ref.Id();
  out->index = WHOLE_VALUE_INDEX;
  out->value_count = 0;
  out->end = at;
  // A read with the grow bit set pops an index even when the index bit is clear.
  if (out->ref.IndexOnStack() || (read && out->ref.Grow())) {
    if (!VMItem_Expect(context, at, operation, VM_TYPE_INT)) return false;
    out->index = VMItem_Pop<int32_t>(&at);
  }
  int32_t scope = VM_Immediate(word);
  if (!out->ref.ScopeIsImmediate()) {
    if (!VMItem_Expect(context, at, operation, VM_TYPE_INT)) return false;
    scope = VMItem_Pop<int32_t>(&at);
  }
  // Wraps rather than overflows: a scope read from the stack is any int32.
  if (out->ref.ScopeIsInstance())
    scope = int32_t(uint32_t(scope) + uint32_t(VARIABLE_ID_INSTANCE_BASE));
  out->scope = scope;
  const int32_t count = scope == VM_SCOPE_STACK_VALUE ? 1 : scope == VM_SCOPE_STACK_KEY ? 2 : 0;
  // Every value item is checked before any is taken, so a type error leaves these items untaken
  // and value_count at 0.
  for (int32_t i = 0; i < count; ++i) {
    if (!VMItem_Expect(context, at + i * VM_VALUE_SIZE, operation, VM_TYPE_VARIABLE)) return false;
  }
  out->value_count = count;
  for (int32_t i = 0; i < count; ++i) {
    out->values[i] = VMItem_TakeValue(context, at + i * VM_VALUE_SIZE);
  }
  out->end = at + count * VM_VALUE_SIZE;
  return true;
}

// Resetting the count makes a second call, such as the guard after RaiseUnresolved, free nothing
// twice.
void VMVariable_ReleaseScopeValues(VMVariableOperands* operands) {
  for (int32_t i = 0; i < operands->value_count; ++i) RValue_Free(&operands->values[i]);
  operands->value_count = 0;
}

bool VMVariable_HasSlots(const KKObjectBase* object) {
  return object != nullptr && (object->slot_count > 0 || object->member_map != nullptr);
}

// Fast path: an id at or above the instance base indexes the slot array directly. For example,
// base + 3 gives slots[3] when slot_count is above 3. Any other id goes to the member map, which
// creates the slot only when asked.
RValue* VMLocals_Slot(KKObjectBase* locals, int32_t id, bool create) {
  if (locals->slots != nullptr) {
    int64_t slot = int64_t(id) - VARIABLE_ID_INSTANCE_BASE;
    if (slot >= 0 && slot < locals->slot_count) return &locals->slots[slot];
  }
  return create ? locals->GetOrCreateSlot(id) : locals->FindSlot(id);
}

// The scope_link chain is walked from the innermost locals outward; objects without slots are
// skipped.
KKObjectBase* VMClosure_Find(KKObjectBase* locals, int32_t id, RValue** slot) {
  for (KKObjectBase* object = locals; object != nullptr; object = object->scope_link) {
    if (!VMVariable_HasSlots(object)) continue;
    RValue* found = VMLocals_Slot(object, id, false);
    if (found != nullptr && RValue_Kind(found) != KIND_UNSET) {
      *slot = found;
      return object;
    }
  }
  return nullptr;
}

// The id packs the argument number in its low byte and the depth in the next byte. For example,
// 0x0203 means argument 3, two scope links out. Depth 0 reads the context's own arguments.
RValue* VMArgumentScope_Slot(VMContext* context, int32_t id, KKObjectBase** holder,
                             bool* short_chain) {
  const int32_t n = id & 0xFF;
  const int32_t depth = (id >> 8) & 0xFF;
  *holder = nullptr;
  *short_chain = false;
  if (depth == 0) return n < context->argc ? &context->args[n] : nullptr;
  KKObjectBase* scope = context->locals;
  for (int32_t i = 0; i < depth && scope != nullptr; ++i) scope = scope->scope_link;
  if (scope == nullptr) {
    *short_chain = true;
    return nullptr;
  }
  // The call's arguments object, then its element store.
  KKObjectBase* arguments = SlotObject(scope, JS_INTERNAL_SLOT_0);
  KKObjectBase* store = arguments != nullptr ? SlotObject(arguments, JS_INTERNAL_SLOT_1) : nullptr;
  // A missing arguments object, a missing store, or n beyond the store's slots gives null without
  // a short-chain report.
  if (store == nullptr || store->slots == nullptr || n >= store->slot_count) return nullptr;
  *holder = store;
  return &store->slots[n];
}

RValue* VMArgument_Slot(VMContext* context, int32_t id) {
  // Argument ids are taken as consecutive from the id of "argument0". For example, first + 2 maps
  // to args[2].
  int32_t first = Variable_BuiltIn_Find("argument0");
  if (first < 0) return nullptr;
  int64_t n = int64_t(id) - first;
  return n >= 0 && n < context->argc ? &context->args[n] : nullptr;
}

const char* VMVariable_ScopeText(VMContext* context, int32_t scope) {
  // The flag is restored around the name lookup so that building a message cannot change what
  // EndRead tests.
  uint8_t saved = g_ArrayIndexError.no_instance;
  const char* text = Variable_GetTargetName(context->self, context->other, scope);
  g_ArrayIndexError.no_instance = saved;
  return text;
}

int32_t VMVariable_SelfId(const VMContext* context) {
  const KKObjectBase* self = VM_AsObject(context->self);
  return self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE
             ? g_TargetServices.instance_id(VM_AsObject(context->self))
             : -1;
}

void VMVariable_FormatUnresolved(char (&message)[VM_MESSAGE_SIZE], VMContext* context,
                                 const VMVariableOperands* operands, bool bracketed) {
  const char* scope = VMVariable_ScopeText(context, operands->scope);
  const char* name = Code_Variable_GetName(operands->id);
  // Bracketed form: the name is placed in brackets after the scope instead of after a dot.
  if (bracketed) {
    std::snprintf(message, VM_MESSAGE_SIZE, "Variable %s[%s](%d, %d) cannot be resolved.", scope,
                  name, operands->id, operands->index);
  } else {
    std::snprintf(message, VM_MESSAGE_SIZE, "Variable %s.%s(%d, %d) cannot be resolved.", scope,
                  name, operands->id, operands->index);
  }
}

void VMVariable_ReportShortChain(VMContext* context, int32_t id) {
  // The two bytes of the id are printed as argument number and depth.
  VM_FatalError(context, "Unable to find any instance for argument scope '%d / %d'", id & 0xFF,
                (id >> 8) & 0xFF);
}
