// The compiled game's code entries: row n of the link table is code entry n
// of the data file, so the data-file writer and the link table take their
// numbers and names from the one list in code_rows.def. Plain data: the
// asset tool uses it without linking the runner.
#pragma once

#include <cstdint>

// Every row by the id of its line.
enum GameCodeRow : int32_t {
#define ROW(id, body) kRow_##id,
#define STRUCT_LITERAL(id, body, name) kRow_##id,
#define LIBRARY_ROW(id, name) kRow_##id,
#include "game/code_rows.def"
};

constexpr int32_t kGameCodeRowCount = 0
#define ROW(id, body) +1
#define STRUCT_LITERAL(id, body, name) +1
#define LIBRARY_ROW(id, name) +1
#include "game/code_rows.def"
    ;

inline constexpr const char* kGameCodeRowNames[kGameCodeRowCount] = {
#define ROW(id, body) #body,
#define STRUCT_LITERAL(id, body, name) name,
#define LIBRARY_ROW(id, name) name,
#include "game/code_rows.def"
};

// The row of a code entry name, or -1.
int32_t GameCodeRow_Find(const char* name);
// Scripts are the rows named "vsl_Script_..."; a constructor's script
// entry carries the constructor mark in the data file.
bool GameCodeRow_IsScript(int32_t row);
bool GameCodeRow_IsConstructor(int32_t row);
