// "ret" and "exit": leave the running script. Inside a call the frame is
// removed and one 16-byte value takes the place of the call's arguments on
// the caller's stack; at the outermost level the code simply ends, leaving
// the stack for the loop to take the result from.
#include "runner/core/script/vm_call.h"
#include "runner/core/script/vm_call_internal.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"

namespace {

// The outermost code ends: pc past its last instruction.
void EndCode(VMContext* context) {
  context->pc = context->code_size;
  context->prepared_index =
      context->offset_map != nullptr ? context->offset_map[context->code_size / 4] : 0;
}

}  // namespace

VM_HANDLER(DoRet) {
  (void)operand;
  if (context->call_depth == 0) {
    EndCode(context);
    return sp;
  }
  // The item as a complete value: a typed item would otherwise take the
  // kind and flags of whatever its result slot held before.
  RValue result;
  RValue_SetUndefined(&result);
  const uint32_t type = (word >> 16) & 0xFF;
  const uint8_t* rest = sp;
  if (type <= VM_TYPE_STRING) {
    if (!VMItem_Expect(context, sp, "DoRet", type)) return sp;
    rest = VMItem_Take(context, &result, type, sp);
  }
  // 15 returns undefined, any other byte nothing. The rest of the callee's
  // items go with its frame; the taken item's units own nothing.
  sp = VM_PopFrame(const_cast<uint8_t*>(rest), context);
  return VMItem_PushValue(context, sp, result);
}

uint8_t* VM_ReturnValue(uint8_t* sp, VMContext* context) {
  const RValue result = VMItem_TakeValue(context, sp);
  sp = VM_PopFrame(sp + VM_VALUE_SIZE, context);
  return VMItem_PushValue(context, sp, result);
}

VM_HANDLER(DoExit) {
  (void)word;
  (void)operand;
  if (context->call_depth == 0) {
    EndCode(context);
    return sp;
  }
  sp = VM_PopFrame(sp, context);
  RValue undefined;
  RValue_SetUndefined(&undefined);
  return VMItem_PushValue(context, sp, undefined);
}
