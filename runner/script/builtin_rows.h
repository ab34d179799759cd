// Registering a family's rows from a table. A name with the word colour in
// it is registered a second time right after, spelt color, calling the same
// function with the same count.
#pragma once

#include <cstdint>

#include "runner/foundation/function_types.h"

struct BuiltinRow {
  const char* name;
  BuiltinRoutine function;
  int32_t argument_count;
};

void BuiltinRows_Register(const BuiltinRow* rows, int32_t count);

template <int32_t N>
void BuiltinRows_Register(const BuiltinRow (&rows)[N]) {
  BuiltinRows_Register(rows, N);
}
