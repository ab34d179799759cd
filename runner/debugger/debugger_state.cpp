// The debugger connection state.
#include "runner/debugger/debugger_state.h"

DebuggerState g_DebuggerState;
