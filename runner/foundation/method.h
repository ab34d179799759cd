// Method values: binding a compiled function (and a self) into a method
// object, the text of a method, and the static structs that hold a
// function's static variables and serve as prototype for `new`.
#pragma once

#include <cstdint>

#include "runner/foundation/rvalue.h"
#include "runner/script/function_types.h"

class KKObjectBase;

// A row of the compiled-code name table, indexed by code entry number.
struct CompiledCodeRow {
  const char* name;
  PFUNC_YYGMLScript function;
  void* record;
};

// The value (its old content released) becomes a new method object around
// the compiled function, bound to self when self is not null. The script
// whose compiled entry is that function lends it its static struct and its
// constructor flag.
void RValue_SetMethod(RValue* value, PFUNC_YYGMLScript function, CInstance* self);
// "function", or "function <name>" for a named method, as a new string in
// result (its old content released).
void ScriptRef_ToString(RValue* result, KKObjectBase* self);
// A new permanent struct of class "[[Method]]" without prototype, with the
// struct text as its "toString".
KKObjectBase* StaticObject_Create();
// The static struct of function number index (script ids from 100000),
// made on first use; null for builtins and unknown numbers.
KKObjectBase* Script_GetStaticObject(int32_t index);
