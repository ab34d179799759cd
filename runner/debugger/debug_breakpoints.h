// The debugger's breakpoint table: 256 entries, of which only the first 255
// are ever filled. Each keeps the instruction word its break word replaces.
#pragma once

#include <cstdint>

struct DebugBreakpoint {
  uint32_t savedWord;
  uint64_t address;         // all bits set: a free entry
  int32_t conditionLength;  // 0: no condition
  uint8_t* condition;       // the condition's code block, owned
};

constexpr int32_t DEBUG_BREAKPOINT_ENTRIES = 256;
constexpr uint64_t DEBUG_BREAKPOINT_FREE = ~uint64_t(0);

extern DebugBreakpoint g_DebugBreakpoints[DEBUG_BREAKPOINT_ENTRIES];

// Start-up step "VM Init": every entry free.
void Debug_InitBreakpoints();
// Every entry free, when the debugger goes. The code words are not touched:
// packets are only handled while the saved words are in place.
void Debug_ClearBreakpoints();
