// The compiled game's link record: its scripts, event handlers and
// struct constructors with the variable and function names they use.
#pragma once

#include <cstdint>

#include "game/code_rows.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/data/link_record.h"

class CInstance;

void LinkCompiledCode(VSLLinkRecord* record);

// Each row's own record: its name and, once loaded, its script id.
extern VSLFunctionRecord g_row_records[kGameCodeRowCount];

#define GAME_ROW(name) \
  RValue& name(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args)

// The rows compiled in game/, declared from code_rows.def.
#define ROW(id, body) GAME_ROW(body);
#define STRUCT_LITERAL(id, body, name) GAME_ROW(body);
#define LIBRARY_ROW(id, name)
#include "game/code_rows.def"
