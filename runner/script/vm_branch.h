// The branch counter: every "b", "bt" and "bf" counts one, and each 4096th
// runs the window message pump.
#pragma once

#include <cstdint>

extern uint32_t g_VMBranchCount;
