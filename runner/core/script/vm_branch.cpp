// "b", "bt" and "bf": move the program counter by a signed word offset from
// the branch's own address. Every 4096th branch pumps the window messages,
// so a long script loop keeps the window responsive.
#include "runner/base/message_pump.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"

uint32_t g_VMBranchCount = 0;

namespace {

constexpr uint32_t kPumpInterval = 4096;

// Every branch instruction counts, taken or not.
inline void CountBranch() {
  if ((++g_VMBranchCount & (kPumpInterval - 1)) == 0) ProcessMessages();
}

// pc is already past the branch word.
uint8_t* Jump(uint32_t word, uint8_t* sp, VMContext* context) {
  VM_JumpTo(context, int64_t(context->pc) - 4 + 4 * int64_t(VM_BranchOffset(word)));
  return sp;
}

// Pops the bool item the conditional branches test; false, after the fatal
// error, when there is none.
inline bool PopCondition(VMContext* context, uint8_t** sp, int32_t* condition) {
  if (!VMItem_Expect(context, *sp, "Branch", VM_TYPE_BOOL)) return false;
  *condition = VMItem_Pop<int32_t>(sp);
  return true;
}

}  // namespace

void VM_JumpTo(VMContext* context, int64_t target) {
  const int32_t* map = context->offset_map;
  if (!VM_IsInstructionStart(map, context->code_size, target)) {
    VM_FatalError(context, "Branch :: target %lld outside the instructions of %s",
                  static_cast<long long>(target),
                  context->name != nullptr ? context->name : "<unknown>");
    return;
  }
  context->pc = int32_t(target);
  // -1 at the end of the code, where the loop stops before reading it.
  context->prepared_index = map != nullptr ? map[target / 4] : 0;
}

VM_HANDLER(DoBranch) {
  (void)operand;
  CountBranch();
  return Jump(word, sp, context);
}

VM_HANDLER(DoBranchTrue) {
  (void)operand;
  CountBranch();
  int32_t condition;
  if (!PopCondition(context, &sp, &condition)) return sp;
  if (condition != 0) return Jump(word, sp, context);
  return sp;
}

VM_HANDLER(DoBranchFalse) {
  (void)operand;
  CountBranch();
  int32_t condition;
  if (!PopCondition(context, &sp, &condition)) return sp;
  if (condition == 0) return Jump(word, sp, context);
  return sp;
}
