// The game-level builtin variables: the game-wide counters, the current
// room, the room's instances, clocks, the current event and fixed values;
// and the start-up of the whole builtin-variable table.
#pragma once

#include <cstdint>

// The glyph texture page size the font code builds with (1024 at start).
extern int32_t g_FontTexturePageSize;

// Records the instance-level boundary, then registers the game-level rows
// in their fixed order.
void Variable_BuiltIn_RegisterGame();
// A fresh table: every row cleared, then the instance-level and game-level
// rows.
void Variable_BuiltIn_Init();
