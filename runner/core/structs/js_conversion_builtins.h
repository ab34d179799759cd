// The builtins that are plain conversions: `Boolean` called and constructed
// (with the Boolean objects that ToObject makes of bools), and the global
// functions `isNaN` and `isFinite`.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

// A bool: false without arguments, else ToBoolean of the first.
void JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// A new Boolean object holding that bool.
void JS_Boolean_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);
// A bool from ToNumber of the first argument; no argument counts as
// undefined (NaN).
void JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
