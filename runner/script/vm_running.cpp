// The interpreter's running flag.
#include "runner/script/vm_running.h"

bool g_VMRunning = false;
