// Reading a stack item as a value.
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_items.h"

// Fills the destination from the item according to its type and gives the address just past the
// item, VM_OperandSize of the type further on. Bool and string items set the fields directly with
// flags 0. Undefined sets the destination but moves nothing; an unlisted type reads nothing and
// leaves the destination as it was.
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
