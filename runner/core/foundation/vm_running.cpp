// The interpreter's running flag.
#include "runner/core/foundation/vm_running.h"

bool g_VMRunning = false;
