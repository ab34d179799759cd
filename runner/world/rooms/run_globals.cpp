// The run globals.
#include "runner/world/rooms/run_globals.h"

#include "runner/core/foundation/ref_string.h"
#include "runner/world/rooms/run_state.h"

RunGlobals g_RunGlobals;

void StartUp_InitRunGlobals() {
  // The old captions are released before the reset overwrites their pointers; the reset then gives
  // every field its member initializer, so repeated start-ups begin from the same values.
  RunGlobals_Free();
  g_RunGlobals = RunGlobals{};
  g_RunGlobals.caption_score = RefCountedString_FromText("Score: '");
  g_RunGlobals.caption_lives = RefCountedString_FromText("Lives: ");
  g_RunGlobals.caption_health = RefCountedString_FromText("Health: ");
  // The main loop is left stopped with no quit pending; the game start is what sets it running.
  g_RunState = RUN_STATE_STOPPED;
  g_QuitRequested = false;
}

void RunGlobals_Free() {
  // Each caption field takes what the release returns rather than keeping its old pointer.
  g_RunGlobals.caption_score = RefCountedString_ReleaseNull(g_RunGlobals.caption_score);
  g_RunGlobals.caption_lives = RefCountedString_ReleaseNull(g_RunGlobals.caption_lives);
  g_RunGlobals.caption_health = RefCountedString_ReleaseNull(g_RunGlobals.caption_health);
}
