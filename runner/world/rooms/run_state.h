// Whether the main loop runs: the run state that the game start sets and
// the message pump clears on a quit request, and the quit request itself.
#pragma once

#include <cstdint>

constexpr uint8_t RUN_STATE_STOPPED = 0;
constexpr uint8_t RUN_STATE_RUNNING = 1;

extern uint8_t g_RunState;
extern bool g_QuitRequested;

// The frames the main loop counted in the last full second (the builtin
// variable fps).
extern int32_t g_FramesPerSecond;
// Cleared by the debugger link to step without waiting.
extern bool g_MainLoopWaitEnabled;
