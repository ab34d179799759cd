// Registering a family's rows from a table, the one way a family registers
// its builtins. A name with the word colour in it is registered a second
// time right after, spelt color, calling the same function with the same
// count, unless its row says it is registered as spelt.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

enum BuiltinRowSpelling : uint8_t {
  kRowColourTwin,
  // The name alone: for a family whose color spelling comes first, or whose
  // colour name has no twin.
  kRowAsSpelt,
};

struct BuiltinRow {
  const char* name;
  BuiltinRoutine function;
  int32_t argument_count;
  BuiltinRowSpelling spelling = kRowColourTwin;
};

void BuiltinRows_Register(const BuiltinRow* rows, int32_t count);

template <int32_t N>
void BuiltinRows_Register(const BuiltinRow (&rows)[N]) {
  BuiltinRows_Register(rows, N);
}
