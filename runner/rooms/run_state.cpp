// The run state.
#include "runner/rooms/run_state.h"

uint8_t g_RunState = RUN_STATE_STOPPED;
