// The debugger's breakpoint table: 256 entries, of which only the first 255
// are ever filled. Each keeps the instruction word its break word replaces.
// Addresses come from the debugger: only the start of an instruction in the
// bytecode of a loaded code object is ever taken, so a word is never written
// anywhere else.
#pragma once

#include <cstdint>

constexpr int32_t DEBUG_BREAKPOINT_ENTRIES = 256;
// Entries searched and filled: the last one always stays free.
constexpr int32_t DEBUG_BREAKPOINT_LIMIT = 255;
constexpr uint64_t DEBUG_BREAKPOINT_FREE = ~uint64_t(0);

struct DebugBreakpoint {
  uint32_t savedWord = 0;
  uint64_t address = DEBUG_BREAKPOINT_FREE;
  int32_t conditionLength = 0;  // 0: no condition
  uint8_t* condition = nullptr;  // the condition's code block, owned
};
// The word written over an instruction with a breakpoint.
constexpr uint32_t DEBUG_BREAK_WORD = 0xFFFF0000u;

extern DebugBreakpoint g_DebugBreakpoints[DEBUG_BREAKPOINT_ENTRIES];

// Start-up step "VM Init": every entry free.
void Debug_InitBreakpoints();
// Every entry free, when the debugger goes. The code words are not touched:
// packets are only handled while the saved words are in place.
void Debug_ClearBreakpoints();

// Whether the address is where an instruction of a loaded code object's
// bytecode starts.
bool Debug_IsInstructionAddress(uint64_t address);
// Takes the condition block (MM_Alloc'd, or null) in every case: an address
// that already has an entry keeps its own condition, and with the table
// full, or at an address that is no instruction, nothing is recorded.
void Debug_AddBreakpoint(uint64_t address, int32_t conditionLength, uint8_t* condition);
// Frees the entry of the address and its condition.
void Debug_RemoveBreakpoint(uint64_t address);
// Null when no entry among the first 255 has the address.
DebugBreakpoint* Debug_FindBreakpoint(uint64_t address);
// The code [bytecode, bytecode + size) is going: every entry inside it that
// no loaded code still holds gets its saved word back and is freed, so no
// word is ever written into freed game data.
void Debug_ForgetBreakpointsIn(const uint8_t* bytecode, int32_t size);
// Puts every saved word back at its address.
void Debug_RemoveBreakpointWords();
// Writes the break word at every entry's address, unless the breakpoints
// are suspended.
void Debug_InsertBreakpointWords();
// Command 9: adds and removes the breakpoints the packet names; the
// entries it does not name stay. Reads stop at the packet's end.
void Debug_SetBreakpoints(const uint8_t* packet, int32_t size);
