// Sizes of operands and stack items, and reading a stack item as a value.
#include <cstring>

#include "runner/script/vm.h"
#include "runner/script/vm_items.h"

namespace {

// By first type: the operand that follows a word with bit 30 set.
constexpr int32_t kInstructionOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// By type: the stack item.
constexpr int32_t kOperandSize[7] = {8, 4, 4, 8, 4, int32_t(sizeof(RValue)), 8};

}  // namespace

int32_t VM_InstructionOperandSize(uint32_t first_type) {
  return kInstructionOperandSize[first_type & 0xF];
}

int32_t VM_OperandSize(uint32_t type) { return type <= VM_TYPE_STRING ? kOperandSize[type] : 0; }

const uint8_t* VM_ReadOperand(RValue* destination, uint32_t type, const uint8_t* item) {
  switch (type) {
    case VM_TYPE_DOUBLE: RValue_SetReal(destination, VMItem_Get<double>(item)); break;
    case VM_TYPE_FLOAT: RValue_SetReal(destination, VMItem_Get<float>(item)); break;
    case VM_TYPE_INT: RValue_SetReal(destination, VMItem_Get<int32_t>(item)); break;
    case VM_TYPE_INT64: RValue_SetReal(destination, double(VMItem_Get<int64_t>(item))); break;
    case VM_TYPE_BOOL:
      destination->real = VMItem_Get<int32_t>(item);
      destination->flags = 0;
      destination->kind = KIND_BOOL;
      break;
    case VM_TYPE_VARIABLE: *destination = VMItem_GetValue(item); break;
    case VM_TYPE_STRING:
      destination->str = VMItem_GetString(item);
      destination->flags = 0;
      destination->kind = KIND_STRING;
      break;
    case VM_TYPE_UNDEFINED: RValue_SetUndefined(destination); return item;
    default: return item;
  }
  return item + VM_OperandSize(type);
}
