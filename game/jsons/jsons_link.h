// What the JSON-struct library brings to the game's link record: its rows
// (each at the code entry number the game data gives it), the runtime
// functions it calls by index, and the ids of the game variable names it
// uses. The game's LinkCompiledCode places the rows, lists the records and
// calls Jsons_Reset (jsons_reset.h): each load brings new static structs.
#pragma once

#include <cstdint>

struct CompiledCodeRow;
struct VSLFunctionRecord;

struct JsonsRow {
  int32_t entry;  // code entry number in the game's name table
  const CompiledCodeRow* row;
};

// The library's rows, in entry order; Jsons_RowCount() of them.
const JsonsRow* Jsons_Rows();
int32_t Jsons_RowCount();
// The function records the library calls through, null-terminated. Names
// the game lists as well resolve to the same index, so the game's list may
// simply append these.
VSLFunctionRecord** Jsons_FunctionRecords();
