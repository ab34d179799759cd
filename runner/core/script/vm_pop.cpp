// The pop instructions: "pop"/"popv" (a variable write, or with first type
// immediate a rearrangement of the top items) and "popz", which discards the
// top item and hands break words on.
#include <cstring>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_errors.h"

namespace {

// The top item of s bytes goes below the next k bytes; then the stack
// pointer moves by m (both counts in bytes of the stored layout). The top
// item is one of the second type, the k bytes end where an item may begin,
// the bytes moved and dropped stay inside the running call's operand stack,
// and a with frame is not taken apart: no item is cut in two. Items dropped
// are released; units the stack pointer moves down over hold nothing.
uint8_t* Rearrange(uint32_t word, uint8_t* sp, VMContext* context) {
  const uint32_t type = VM_SecondType(word);
  const int32_t s = VM_OperandSize(type);
  const int32_t k = 4 * int8_t(word & 0xFF);
  const int32_t m = 4 * int8_t((word >> 8) & 0xFF);
  const int64_t room = VM_OperandStackBytes(sp, context);
  if (k < 0 || s + k > room || m > room || int64_t(m) < context->stack_block - sp ||
      VMStack_HoldsWith(context, sp, sp + s + k) ||
      !VMStack_IsItemBoundary(context, sp + s + k)) {
    VM_FatalError(context, "Pop :: Execution Error - stack rearrangement (%d, %d, %d) out of range",
                  s, k, m);
    return sp;
  }
  if (!VMItem_Expect(context, sp, "Pop", type)) return sp;
  uint8_t saved[16];
  uint8_t saved_tags[4];
  std::memcpy(saved, sp, size_t(s));
  std::memcpy(saved_tags, VMItem_Tags(context, sp), size_t(s) / 4);
  VMStack_Move(context, sp, sp + s, k);
  std::memcpy(sp + k, saved, size_t(s));
  std::memcpy(VMItem_Tags(context, sp + k), saved_tags, size_t(s) / 4);
  if (m > 0) {
    VMStack_Release(context, sp, sp + m);
  } else {
    VMStack_Expose(context, sp + m, sp);
  }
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
  const uint32_t type = VM_FirstType(word);
  if (!VMItem_Expect(context, sp, "DoPopZ", type)) return sp;
  switch (type) {
    case VM_TYPE_VARIABLE: {
      RValue value = VMItem_TakeValue(context, sp);
      const bool unset = RValue_Kind(&value) == KIND_UNSET;
      RValue_Free(&value);
      sp += sizeof value;
      if (unset) JS_ThrowReferenceError("DoPopNull : Could not find variable");
      return sp;
    }
    case VM_TYPE_STRING: {
      if (RefCountedString* record = VMItem_TakeString(context, sp)) {
        RefCountedString_Release(record);
      }
      return sp + VM_OperandSize(VM_TYPE_STRING);
    }
    default: return sp + VM_OperandSize(type);
  }
}
