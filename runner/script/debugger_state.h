// The debugger connection as the interpreter sees it: whether a debugger is
// connected (which selects the interpreter's table loop), its pending step
// or break request, whether breakpoints are suspended, and its string table.
// The debugger link fills it; until one connects it stays as it starts.
#pragma once

#include <cstdint>

struct DebuggerState {
  bool connected = false;
  bool breakpoints_suspended = false;
  // -1 none; 0 stop at the next source line; 1 also not deeper than
  // step_depth; 2 not deeper and in another source.
  int32_t step_mode = -1;
  const char* step_source = nullptr;
  int32_t step_line = -1;
  int32_t step_depth = 0;
  bool break_requested = false;
  // Texts of the debugger's strings (operands of type 7).
  const char** strings = nullptr;
  int32_t string_count = 0;
};

extern DebuggerState g_DebuggerState;

inline bool Debug_IsConnected() { return g_DebuggerState.connected; }
