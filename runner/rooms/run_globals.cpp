// The run globals.
#include "runner/rooms/run_globals.h"

RunGlobals g_RunGlobals;
