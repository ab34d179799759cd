// Native classes: script objects made by native code (sequences, curves and
// the like) whose members read and write native state through accessor
// properties that live on one shared prototype per class.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/kk_object.h"

// One native property of a class: its name and its accessors (either may be
// null), called with the object that reads or writes it as self.
struct NativeClassProperty {
  const char* name;
  CompiledScriptFunction getter;
  CompiledScriptFunction setter;
};
