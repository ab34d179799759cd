// The branch counter: every "b", "bt" and "bf" counts one, and each 4096th
// runs the window message pump. And the one check of a code offset that
// bytecode supplies (a branch, a with block's skip, a try block's target, a
// code's start) before control goes there.
#pragma once

#include <cstdint>

#include "runner/core/script/vm.h"

extern uint32_t g_VMBranchCount;

// Whether an instruction starts at offset in code of code_size bytes whose
// prepared offset map is given; the end of the code counts as one. Without
// a map (no prepared form) any aligned offset inside the code does.
inline bool VM_IsInstructionStart(const int32_t* offset_map, int32_t code_size, int64_t offset) {
  if (offset < 0 || offset > code_size || (offset & 3) != 0) return false;
  return offset_map == nullptr || offset == code_size || offset_map[offset / 4] >= 0;
}

// Moves the running code to target (pc and prepared index); a target where
// no instruction starts is a fatal error that leaves both as they were.
void VM_JumpTo(VMContext* context, int64_t target);
