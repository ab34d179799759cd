// The pop instructions: "pop"/"popv" (a variable write, or with first type
// immediate a rearrangement of the top items) and "popz", which discards the
// top item and hands break words on.
#include <cstring>

#include "runner/foundation/ref_string.h"
#include "runner/script/vm_core.h"
#include "runner/script/vm_instructions.h"
#include "runner/script/vm_items.h"
#include "runner/script/vm_variable_ref.h"
#include "runner/structs/js_errors.h"

namespace {

// The top item of s bytes goes below the next k bytes; then the stack
// pointer moves by m. k and m count bytes of this stack, where a 4-byte item
// takes a whole slot: counts that would leave items off their slots, or
// reach outside the running call's stack, are fatal errors.
uint8_t* Rearrange(uint32_t word, uint8_t* sp, VMContext* context) {
  const int32_t s = VM_OperandSize(VM_SecondType(word));
  const int32_t k = 4 * int8_t(word & 0xFF);
  const int32_t m = 4 * int8_t((word >> 8) & 0xFF);
  const int64_t room = VM_OperandStackBytes(sp, context);
  if (k < 0 || k % VM_SLOT_SIZE != 0 || m % VM_SLOT_SIZE != 0 || s + k > room || m > room ||
      int64_t(m) < context->stack_block - sp) {
    VM_FatalError(context, "Pop :: Execution Error - stack rearrangement (%d, %d, %d) out of range",
                  s, k, m);
    return sp;
  }
  uint8_t saved[16];
  std::memcpy(saved, sp, size_t(s));
  std::memmove(sp, sp + s, size_t(k));
  std::memcpy(sp + k, saved, size_t(s));
  return sp + m;
}

}  // namespace

VM_HANDLER(DoPop) {
  switch (VM_FirstType(word)) {
    case VM_TYPE_IMMEDIATE: return Rearrange(word, sp, context);
    case VM_TYPE_VARIABLE:
    case VM_TYPE_INT: return VM_PopVariable(word, sp, operand, context);
    default: VM_FatalError(context, "Pop :: Execution Error - Instruction malformed"); return sp;
  }
}

VM_HANDLER(DoPopZ) {
  if (VM_IsBreak(word)) return DoBreak(word, sp, operand, context);
  switch (VM_FirstType(word)) {
    case VM_TYPE_VARIABLE: {
      RValue* value = VMItem_Value(sp);
      if (RValue_Kind(value) == KIND_UNSET)
        JS_ThrowReferenceError("DoPopNull : Could not find variable");
      RValue_Free(value);
      return sp + sizeof(RValue);
    }
    case VM_TYPE_STRING: {
      auto* record = VMItem_Get<RefCountedString*>(sp);
      if (record != nullptr) RefCountedString_Release(record);
      return sp + VM_OperandSize(VM_TYPE_STRING);
    }
    default: return sp + VM_OperandSize(VM_FirstType(word));
  }
}
