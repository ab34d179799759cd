// The debugger connection state.
#include "runner/script/debugger_state.h"

DebuggerState g_DebuggerState;
