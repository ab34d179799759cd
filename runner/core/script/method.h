// Method values: binding a compiled function (and a self) into a method
// object, method values for function numbers, the text of a method, and the
// static structs that hold a function's static variables and serve as
// prototype for `new`.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/compiled_link.h"

class CScript;
class KKObjectBase;

// The shared prototype of method values made for function numbers: a
// permanent struct of class "[[Method]]" whose "toString" gives the method
// text. Null until first needed.
extern KKObjectBase* g_MethodPrototype;
KKObjectBase* Method_GetPrototype();

// The value (its old content released) becomes a new method object around
// the compiled function, bound to self when self is not null. The script
// whose compiled entry is that function lends it its static struct and its
// constructor flag.
void RValue_SetMethod(RValue* value, CompiledScriptFunction function, CInstance* self);
// The value (its old content released) becomes a method value for function
// number index: a builtin row gives an unbound native function object; a
// script id (100000 + i) or a code entry number (below 100000) gives a
// method of class "method" over that script, bound to bound_self when it is
// not null. -1, an index with bit 24 set and unknown numbers give undefined.
void Method_CreateForIndex(RValue* value, int32_t index, KKObjectBase* bound_self);
// The value (its old content released) becomes a method of class "method"
// over the script, bound to bound_self when it is not null.
void Method_CreateForScript(RValue* value, CScript* script, KKObjectBase* bound_self);
// The function number a method value stands for: 100000 + index for a
// script, the row index for a builtin, -1 for anything else.
int32_t Method_GetFunctionId(const RValue* value);
// "function", or "function <name>" for a named method, as a new string in
// result (its old content released).
void ScriptRef_ToString(RValue* result, KKObjectBase* self);
// A new permanent struct of class "[[Method]]" without prototype, with the
// struct text as its "toString".
KKObjectBase* StaticObject_Create();
// The static struct of function number index (script ids from 100000, else
// code entries by 100000 + entry number), made on first use; null for
// builtins and unknown numbers.
KKObjectBase* Script_GetStaticObject(int32_t index);
