// The breakpoint table's start and clearing.
#include "runner/debugger/debug_breakpoints.h"

#include "runner/base/memory_manager.h"

DebugBreakpoint g_DebugBreakpoints[DEBUG_BREAKPOINT_ENTRIES];

void Debug_InitBreakpoints() { Debug_ClearBreakpoints(); }

void Debug_ClearBreakpoints() {
  for (DebugBreakpoint& entry : g_DebugBreakpoints) {
    MM_Free(entry.condition);
    entry = DebugBreakpoint{0, DEBUG_BREAKPOINT_FREE, 0, nullptr};
  }
}
