// The run state and the quit request.
#include "runner/world/rooms/run_state.h"

uint8_t g_RunState = RUN_STATE_STOPPED;
bool g_QuitRequested = false;
int32_t g_FramesPerSecond = 0;
bool g_MainLoopWaitEnabled = true;
