// The compiled game's link record: the variable names its code uses under
// fixed ids, the functions it calls by index, and its name table. The game
// registers the function that fills the record; the loader fills one before
// it reads the data file, resolves every name against the runtime's tables
// after the second pass, and writes the results back into the records.
#pragma once

#include <cstdint>

#include "runner/core/script/compiled_link.h"

struct VSLLinkRecord {
  int32_t global_count;
  int32_t instance_count;
  int32_t code_count;  // rows of the name table
  VSLVariableRecord** variables;  // null-terminated
  VSLFunctionRecord** functions;  // null-terminated
  // Row n is code entry n; each row's record is its own VSLFunctionRecord
  // (or null), which receives the index the row's name resolves to.
  const CompiledCodeRow* rows;
};

using LinkCompiledCodeFunction = void (*)(VSLLinkRecord* record);

// The game's link function; null forgets it (no compiled code).
void LinkRecord_SetLinkFunction(LinkCompiledCodeFunction link);
// The filled record, or null when no link function is registered.
VSLLinkRecord* LinkRecord_Get();
// Allocates the record, has the link function fill it and hands its name
// table to the code objects; compiled mode follows from it.
void LinkRecord_Load();
// Pass 2, before the chunks: the variable registry sized and seeded from
// the record's first names. False for a record whose counts exceed its list.
bool LinkRecord_DefineVariables();
// Pass 2, after the chunks: variable ids, function indices and the rows'
// own indices resolved by name.
void LinkRecord_Resolve();
void LinkRecord_Free();
