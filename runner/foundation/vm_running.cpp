// The interpreter's running flag.
#include "runner/foundation/vm_running.h"

bool g_VMRunning = false;
