// Storing a value into a data structure's slot: the slot's old content is
// released (an owned pointer deleted) and a copy of the value takes its
// place, with the copy semantics of the runtime (counts, array owner, write
// barrier against the current collector owner).
#pragma once

#include "runner/core/foundation/rvalue.h"

inline void DsValue_Store(RValue* slot, const RValue* value) {
  // Copied first: the value may be kept alive only by the slot.
  RValue copy;
  RValue_CopyConstruct(&copy, value);
  RValue_Free(slot);
  *slot = copy;
}

// A stored value as handed back to script code: its marks cleared.
inline void DsValue_CopyOut(RValue* out, const RValue* stored) {
  RValue_Copy(out, stored);
  out->kind &= KIND_MASK;
}
