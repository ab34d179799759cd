// The game-wide counters at their start values.
#include "runner/rooms/game_counters.h"

int32_t g_Score = 0;
int32_t g_Lives = -1;
int32_t g_CursorSprite = -1;
int32_t g_TransitionKind = 0;

void GameCounters_Reset() {
  g_Score = 0;
  g_Lives = -1;
  g_CursorSprite = -1;
  g_TransitionKind = 0;
}
