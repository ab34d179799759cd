/*
 * This holds the platform hooks, each a no-op until installed, and resets them all.
 */
#include "runner/rooms/platform_hooks.h"

namespace {

void Nothing() {}

constexpr PlatformHooks kNone = {Nothing, Nothing, Nothing, Nothing};

}  // namespace

PlatformHooks g_PlatformHooks = kNone;

void PlatformHooks_Reset() { g_PlatformHooks = kNone; }
