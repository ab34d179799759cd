// The native exception that carries a thrown script value through native
// frames: thrown by runtime errors and by a script `throw`, caught by try
// blocks of compiled code and by the runner's top-level handlers.
#pragma once

#include "runner/core/foundation/rvalue.h"

struct KKVSLException {
  // Holds the thrown value's references; the catcher releases it. It starts
  // undefined because whatever fills it releases it first.
  RValue value = {{.i64 = 0}, 0, KIND_UNDEFINED};
};
