// The builtins that look at or change the kind of a value: type tests,
// typeof and instanceof, the conversions, method values, weak references
// and kkAsm. Registered by the math family's registrar.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

struct RValue;

#define TYPE_BUILTIN(name) \
  void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

TYPE_BUILTIN(F_IsBool);
TYPE_BUILTIN(F_IsReal);
TYPE_BUILTIN(F_IsNumeric);
TYPE_BUILTIN(F_IsString);
TYPE_BUILTIN(F_IsArray);
TYPE_BUILTIN(F_IsUndefined);
TYPE_BUILTIN(F_IsInt32);
TYPE_BUILTIN(F_IsInt64);
TYPE_BUILTIN(F_IsPtr);
TYPE_BUILTIN(F_IsVec3);
TYPE_BUILTIN(F_IsVec4);
TYPE_BUILTIN(F_IsMatrix);
TYPE_BUILTIN(F_IsStruct);
TYPE_BUILTIN(F_KkAsm);
TYPE_BUILTIN(F_Method);
TYPE_BUILTIN(F_MethodGetIndex);
TYPE_BUILTIN(F_MethodGetSelf);
TYPE_BUILTIN(F_IsMethod);
TYPE_BUILTIN(F_IsNaN);
TYPE_BUILTIN(F_IsInfinity);
TYPE_BUILTIN(F_Typeof);
TYPE_BUILTIN(F_Instanceof);
TYPE_BUILTIN(F_Real);
TYPE_BUILTIN(F_Bool);
TYPE_BUILTIN(F_String);
TYPE_BUILTIN(F_Int64);
TYPE_BUILTIN(F_Ptr);
TYPE_BUILTIN(F_WeakRefCreate);
TYPE_BUILTIN(F_WeakRefAlive);
TYPE_BUILTIN(F_WeakRefAnyAlive);

#undef TYPE_BUILTIN
