// "dup": copies the top items just below the stack pointer, or (swap mode)
// moves the top items below the ones that follow them.
#include <algorithm>
#include <cstring>

#include "runner/foundation/ref_string.h"
#include "runner/foundation/runtime_error.h"
#include "runner/script/vm_core.h"
#include "runner/script/vm_instructions.h"
#include "runner/script/vm_items.h"
#include "runner/script/vm_variable_ref.h"

namespace {

// Copies that own what they refer to: counted values, and strings as new
// records of their own.
void CopyItems(uint32_t type, uint8_t* to, const uint8_t* from, int32_t count) {
  if (type == VM_TYPE_VARIABLE) {
    RValue* out = VMItem_Value(to);
    const RValue* in = VMItem_Value(from);
    for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&out[i], &in[i]);
  } else if (type == VM_TYPE_STRING) {
    for (int32_t i = 0; i < count; ++i) {
      auto* record = VMItem_Get<RefCountedString*>(from + VM_SLOT_SIZE * i);
      RefCountedString* copy =
          record != nullptr ? RefCountedString_FromText(record->text) : nullptr;
      VMItem_Set(to + VM_SLOT_SIZE * i, copy);
    }
  } else {
    std::memcpy(to, from, size_t(count) * size_t(VM_OperandSize(type)));
  }
}

uint8_t* Duplicate(uint32_t word, uint32_t type, uint8_t* sp, VMContext* context) {
  const int32_t count = int32_t(word & 0x7FFF) + 1;
  const int64_t bytes = int64_t(count) * VM_OperandSize(type);
  if (bytes > VM_OperandStackBytes(sp, context) || bytes > sp - context->stack_block) {
    VM_FatalError(context, "DoDup :: %d items of type %d reach outside the stack", count, type);
    return sp;
  }
  CopyItems(type, sp - bytes, sp, count);
  return sp - bytes;
}

uint8_t* Swap(uint32_t word, uint32_t type, uint8_t* sp, VMContext* context) {
  if (type != VM_TYPE_INT && type != VM_TYPE_VARIABLE) {
    VM_ReportError("Argument type %d currently unhandled by DoDup swap mode", type);
    return sp;
  }
  const int64_t size = VM_OperandSize(type);
  const int64_t moved = size * (word & 0x7FF);
  const int64_t passed = size * ((word >> 11) & 0xF);
  if (moved + passed > VM_OperandStackBytes(sp, context)) {
    VM_FatalError(context, "DoDup :: swap of %d items over %d reaches outside the stack",
                  int32_t(word & 0x7FF), int32_t((word >> 11) & 0xF));
    return sp;
  }
  // The passed items come to the top; the stack pointer stays.
  std::rotate(sp, sp + moved, sp + moved + passed);
  return sp;
}

}  // namespace

VM_HANDLER(DoDup) {
  const uint32_t type = (word >> 16) & 0xFF;
  if (type > VM_TYPE_STRING) return sp;
  if ((word & 0x8000u) != 0) return Swap(word, type, sp, context);
  return Duplicate(word, type, sp, context);
}
