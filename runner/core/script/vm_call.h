// Entering and leaving calls in the interpreter: a script call pushes a
// frame record and continues in the callee's bytecode inside the same
// activation; builtin and extension calls complete inside the instruction
// and leave their result where the arguments were.
#pragma once

#include <cstdint>

#include "runner/core/script/vm.h"

class CScript;
class KKObjectBase;

// Enters the script with the argc 16-byte arguments at sp (argument 0
// first), padded with undefined to the code's declared count. locals: the
// callee's locals object, or null for a new one; bound: the object bound to
// slot 0 of given locals (object runtime only). Gives the new stack pointer
// (the frame record). A script without bytecode runs nothing and leaves
// undefined in place of its arguments; a null script is a fatal error.
uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMContext* context,
                       KKObjectBase* locals, KKObjectBase* bound);

// The branches of "call" with an int function number, as the fast handlers
// chosen at preparation take them: builtin row `function` (below 100000),
// and script numbers (from 100000; 499999 takes the number from the first
// argument; from 500000, where extension ids start, extension functions).
// Numbers outside the tables are fatal errors.
uint8_t* VM_CallBuiltinRow(int32_t function, int32_t argc, uint8_t* sp, VMContext* context);
uint8_t* VM_CallScriptNumber(int32_t function, int32_t argc, uint8_t* sp, VMContext* context);
// The prepared loop's script call: script `index` entered as "call" enters
// it, when that takes no more than a frame (argument values on the stack, a
// prepared callee with as many arguments declared or fewer, room on the
// stack, no trace); else null with nothing changed, for the handler.
uint8_t* VM_CallScriptPrepared(int32_t index, int32_t argc, uint8_t* sp, VMContext* context);

// "ret" of the variable item on top inside a script call: the frame goes
// and the value takes the place of the call's arguments; gives its slot.
uint8_t* VM_ReturnValue(uint8_t* sp, VMContext* context);
