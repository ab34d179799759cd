// Running the script of a function object (a method made from bytecode) in
// the interpreter, for the native calls of the struct runtime: function
// calls, getters and setters.
#pragma once

#include <cstdint>

#include "runner/core/structs/js_function.h"

class KKObjectBase;

// The function's "length" member as a count: non-numbers, NaN and
// negatives give 0.
int32_t VM_FunctionLength(KKObjectBase* function);

// The function's bytecode, or null when its script has none (a compiled
// script runs through its compiled function instead).
CCode* VM_FunctionScriptCode(const CScriptRef* function);

// Runs code (the function's bytecode) with a new "Locals" object whose
// scope link is the function's captured scope, and an arguments object as
// the bound object when the code reads one. The caller's argument values
// get the code's writes to them. The locals are recycled afterwards unless
// the code may capture them.
void VM_RunFunctionScript(CScriptRef* function, CCode* code, CInstance* self, CInstance* other,
                          RValue* result, int32_t argc, RValue* args, VMFunctionCall call);
