// The game-wide counters that script code reads and writes through builtin
// variables and that every game start puts back.
#pragma once

#include <cstdint>

extern int32_t g_Score;
extern int32_t g_Lives;
extern int32_t g_CursorSprite;
// Only 0 is ever stored.
extern int32_t g_TransitionKind;

// The start values: score 0, lives -1, no cursor sprite, transition kind 0.
void GameCounters_Reset();
