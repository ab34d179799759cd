// The instruction handlers of the interpreter, one per handler index; the
// handler table (g_VMHandlers) is filled from these.
#pragma once

#include "runner/core/script/vm.h"

#define VM_HANDLER(name) \
  uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context)

// Push and pop: "push" (0), "push.l" (1), "push.g" (2), "push.b" (3),
// "push.i" (4), "pop"/"popv" (5), "dup" (6), "popz" (30).
VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopZ);
// Conversion (7).
VM_HANDLER(DoConv);
// Arithmetic, logic and shifts (8-20).
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
// Comparison and branches: "set" (21), "b" (22), "bt" (23), "bf" (24).
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
// Calls: "call" (25), "ret" (28), "exit" (29).
VM_HANDLER(DoCall);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
// With blocks: "pushenv" (26), "popenv" (27).
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
// Words of 0xFF000000 and above.
VM_HANDLER(DoBreak);

// Fast forms chosen at preparation, each giving what its general handler
// gives: "call" of a builtin row and of a script number, "conv" from int to
// variable, and "pop" of a variable into a local.
VM_HANDLER(DoCallBuiltin);
VM_HANDLER(DoCallScript);
VM_HANDLER(DoConvIntToVariable);
VM_HANDLER(DoPopLocal);
