// What start-up and shutdown ask of the platform services above the world:
// the platform's constants after the builtin ones, the achievement cache
// and Steam among the first frees, the push notifications later. The
// services install them; until then each does nothing.
#pragma once

struct PlatformHooks {
  void (*register_constants)();
  void (*flush_achievements)();
  void (*steam_shutdown)();
  void (*push_free_all)();
};
extern PlatformHooks g_PlatformHooks;

void PlatformHooks_Reset();
