// The nesting bound's error.
#include "game/jsons/jsons_nesting.h"

#include "runner/core/foundation/runtime_error.h"

// The constructor has already counted this level, so with kMaxDepth at 512 the 513th nested guard
// is the first one too deep.
bool JsonsNesting::TooDeep(const char* function) const {
  if (depth_ <= kMaxDepth) return false;
  VM_ReportError("%s: the value nests deeper than %d levels (does it contain itself?)", function,
                 int(kMaxDepth));
  return true;
}
