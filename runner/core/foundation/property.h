// Native property accessor objects (class "Property"): members whose reads
// and writes run native code, and the value read and write that honour them.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"

// A pooled accessor object: target (null: the self that reads it), getter
// and setter with the compiled-function signature (either may be null).
KKObjectBase* Property_Create(KKObjectBase* target, CompiledScriptFunction getter,
                              CompiledScriptFunction setter);
// Reads a value: an accessor object runs its getter with the index (the
// whole-value index for the whole value); anything else is copied.
void Property_Get(RValue* result, const RValue* source, CInstance* self, int32_t index);
// Writes a value: an accessor object runs its setter; anything else is
// assigned.
void Property_Set(RValue* dest, const RValue* value, CInstance* self, int32_t index);
