// "dup": copies the top items just below the stack pointer, or (swap mode)
// moves the top items below the ones that follow them.
#include <algorithm>
#include <cstring>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_stack.h"
#include "runner/core/script/vm_variable_ref.h"

namespace {

// Whether count items of the type lie from `at` upward.
bool AllAre(VMContext* context, const uint8_t* at, uint32_t type, int64_t count) {
  const int64_t size = VM_OperandSize(type);
  for (int64_t i = 0; i < count; ++i) {
    if (!VMItem_Expect(context, at + i * size, "DoDup", type)) return false;
  }
  return true;
}

// Copies that own what they refer to: counted values, and strings as new
// records of their own.
void CopyItems(const VMContext* context, uint32_t type, uint8_t* to, const uint8_t* from,
               int32_t count) {
  const int32_t size = VM_OperandSize(type);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* in = from + size * i;
    uint8_t* out = to + size * i;
    switch (type) {
      case VM_TYPE_VARIABLE: {
        const RValue value = VMItem_GetValue(in);
        RValue copy;
        RValue_CopyConstruct(&copy, &value);
        VMItem_PutValue(context, out, copy);
        break;
      }
      case VM_TYPE_STRING: {
        RefCountedString* record = VMItem_GetString(in);
        VMItem_PutString(context, out,
                         record != nullptr ? RefCountedString_FromText(record->text) : nullptr);
        break;
      }
      case VM_TYPE_DOUBLE:
      case VM_TYPE_INT64: VMItem_Put(context, out, VMItem_Get<uint64_t>(in)); break;
      default: VMItem_Put(context, out, VMItem_Get<uint32_t>(in)); break;
    }
  }
}

uint8_t* Duplicate(uint32_t word, uint32_t type, uint8_t* sp, VMContext* context) {
  const int32_t count = int32_t(word & 0x7FFF) + 1;
  const int64_t bytes = int64_t(count) * VM_OperandSize(type);
  if (bytes > VM_OperandStackBytes(sp, context)) {
    VM_FatalError(context, "DoDup :: %d items of type %d reach outside the stack", count, type);
    return sp;
  }
  if (!AllAre(context, sp, type, count)) return sp;
  // The copies go below the stack pointer, the low-water margin below them.
  if (!VMStack_Reserve(&sp, bytes, context)) return sp;
  CopyItems(context, type, sp - bytes, sp, count);
  return sp - bytes;
}

uint8_t* Swap(uint32_t word, uint32_t type, uint8_t* sp, VMContext* context) {
  if (type != VM_TYPE_INT && type != VM_TYPE_VARIABLE) {
    VM_ReportError("Argument type %d currently unhandled by DoDup swap mode", type);
    return sp;
  }
  const int64_t size = VM_OperandSize(type);
  const int64_t n = word & 0x7FF;
  const int64_t m = (word >> 11) & 0xF;
  if ((n + m) * size > VM_OperandStackBytes(sp, context)) {
    VM_FatalError(context, "DoDup :: swap of %d items over %d reaches outside the stack",
                  int32_t(n), int32_t(m));
    return sp;
  }
  if (!AllAre(context, sp, type, n + m)) return sp;
  // The passed items come to the top; the stack pointer stays. Whole items
  // of one type move, so their tags stay as they are.
  std::rotate(sp, sp + n * size, sp + (n + m) * size);
  return sp;
}

}  // namespace

VM_HANDLER(DoDup) {
  const uint32_t type = (word >> 16) & 0xFF;
  if (type > VM_TYPE_STRING) return sp;
  if ((word & 0x8000u) != 0) return Swap(word, type, sp, context);
  return Duplicate(word, type, sp, context);
}
