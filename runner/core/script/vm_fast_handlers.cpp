// The fast handlers of prepared code: the most frequent instructions of
// compiled bytecode without the general handlers' dispatch on types, scope
// and function number.
#include <cstring>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/vm_call.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_variable_ref.h"

namespace {

inline int32_t OperandInt(const uint8_t* operand) {
  int32_t value;
  std::memcpy(&value, operand, sizeof value);
  return value;
}

inline int32_t ArgumentCount(uint32_t word) { return int32_t(word & 0xFFFF); }

inline CInstance* AsInstance(KKObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

}  // namespace

VM_HANDLER(DoCallBuiltin) {
  return VM_CallBuiltinRow(OperandInt(operand), ArgumentCount(word), sp, context);
}

VM_HANDLER(DoCallScript) {
  return VM_CallScriptNumber(OperandInt(operand), ArgumentCount(word), sp, context);
}

// The int item on top becomes a number value whose end stays where the int
// ended.
VM_HANDLER(DoConvIntToVariable) {
  if (!VMItem_Expect(context, sp, "DoConv", VM_TYPE_INT)) return sp;
  RValue number;
  RValue_SetReal(&number, VMItem_Get<int32_t>(sp));
  return VMItem_PushValue(context, sp + sizeof(int32_t), number);
}

// Both types variable, scope local, reference present: no error is
// reported, a missing locals object stores nothing.
VM_HANDLER(DoPopLocal) {
  const VMVariableRef ref = VMVariableRef_Of(word, operand);
  int32_t index = WHOLE_VALUE_INDEX;
  if (ref.IndexOnStack()) {
    if (!VMItem_Expect(context, sp, "Pop", VM_TYPE_INT)) return sp;
    index = VMItem_Pop<int32_t>(&sp);
  }
  // A scope popped from the stack lies between the index and the value.
  if (!ref.ScopeIsImmediate()) {
    if (!VMItem_Expect(context, sp, "Pop", VM_TYPE_INT)) return sp;
    sp += sizeof(int32_t);
  }
  if (!VMItem_Expect(context, sp, "Pop", VM_TYPE_VARIABLE)) return sp;
  ValueGuard value;
  value.value = VMItem_TakeValue(context, sp);
  if (ref.Element()) value.value.flags &= ~uint32_t(RVALUE_FLAG_CONFIGURABLE);
  KKObjectBase* locals = context->locals;
  if (VMVariable_HasSlots(locals)) {
    GCOwnerScope owner(locals);
    RValue_SetIndexed(VMLocals_Slot(locals, ref.Id(), true), &value.value, AsInstance(locals),
                      index);
  }
  return sp + VM_VALUE_SIZE;
}
