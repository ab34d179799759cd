// The compiled game's name table: one row per code entry, binding the entry
// number that scripts, events and global scripts name to its native
// function. The game registers its table once at start-up, before the data
// file is loaded.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

// The records by which compiled code names a variable or a function; the
// loader writes in the id or index the name resolves to (the game's link
// record in runner/data/link_record.h lists them).
struct VSLVariableRecord {
  const char* name;
  int32_t id;  // -1: resolved by name at load
};

struct VSLFunctionRecord {
  const char* name;
  int32_t index;
};

// Row n is code entry n.
struct CompiledCodeRow {
  const char* name;
  CompiledScriptFunction function;
  // The function's own record {name, function index}, filled at load.
  void* record;
};

// The game's table (rows stay the game's); null with count 0 forgets it.
void CompiledCode_SetTable(const CompiledCodeRow* rows, int32_t count);
int32_t CompiledCode_Count();
// Null outside 0 .. count - 1.
const CompiledCodeRow* CompiledCode_GetRow(int32_t index);
