// The breakpoint table: adding, removing and finding entries, writing the
// break words into the code and taking them out again.
#include "runner/debugger/debug_breakpoints.h"

#include <cinttypes>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"

DebugBreakpoint g_DebugBreakpoints[DEBUG_BREAKPOINT_ENTRIES];

namespace {

constexpr int32_t kPacketHeaderBytes = 16;

// memcpy reads the word without needing the address to be 4-byte aligned.
uint32_t WordAt(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The code words live in the loaded game data, which the runner owns and
// may write; only addresses Debug_IsInstructionAddress took get here.
uint8_t* CodeAt(uint64_t address) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

// Walks the instructions from the start, each one a 4-byte word plus its operand when it has one.
// The address counts only when the walk lands on it exactly and a whole word still fits. For
// example, a word at 0 with a 4-byte operand puts the next instruction at 8, so start + 4 is
// refused.
bool IsInstructionIn(const VMBuffer* buffer, uint64_t address) {
  if (buffer == nullptr || buffer->code == nullptr || buffer->size <= 0) return false;
  const auto start = reinterpret_cast<uintptr_t>(buffer->code);
  if (address < start || address >= start + uint64_t(buffer->size)) return false;
  const int64_t target = int64_t(address - start);
  int64_t at = 0;
  while (at + 4 <= buffer->size && at < target) {
    const uint32_t word = WordAt(buffer->code + at);
    at += 4;
    if (VM_HasOperand(word)) at += VM_InstructionOperandSize(VM_FirstType(word));
  }
  return at == target && at + 4 <= buffer->size;
}

// Frees the condition and puts the entry back to the free marker with its other fields zeroed.
void FreeEntry(DebugBreakpoint* entry) {
  MM_Free(entry->condition);
  *entry = DebugBreakpoint{0, DEBUG_BREAKPOINT_FREE, 0, nullptr};
}

// A reader over the packet that refuses to run past its end.
struct PacketReader {
  const uint8_t* bytes;
  int32_t size;
  int32_t at;
  bool Take(void* out, int32_t n) {
    // Comparing n against size - at avoids overflowing at + n, and a failed Take leaves at
    // unchanged.
    if (n < 0 || n > size - at) return false;
    std::memcpy(out, bytes + at, size_t(n));
    at += n;
    return true;
  }
};

}  // namespace

void Debug_InitBreakpoints() {
  Debug_ClearBreakpoints();
  g_DebuggerState.instruction_count = 0;
}

void Debug_ClearBreakpoints() {
  for (DebugBreakpoint& entry : g_DebugBreakpoints) FreeEntry(&entry);
}

bool Debug_IsInstructionAddress(uint64_t address) {
  // The free marker is never a real address, so it can never match a free entry.
  if (address == DEBUG_BREAKPOINT_FREE) return false;
  for (CCode* code = g_CodeList; code != nullptr; code = code->next) {
    if (IsInstructionIn(code->bytecode, address)) return true;
  }
  return false;
}

void Debug_AddBreakpoint(uint64_t address, int32_t conditionLength, uint8_t* condition) {
  // A duplicate or non-instruction address records nothing, and the condition block is freed
  // because this call owns it.
  if (Debug_FindBreakpoint(address) != nullptr || !Debug_IsInstructionAddress(address)) {
    MM_Free(condition);
    return;
  }
  for (int32_t i = 0; i < DEBUG_BREAKPOINT_LIMIT; ++i) {
    DebugBreakpoint& entry = g_DebugBreakpoints[i];
    if (entry.address != DEBUG_BREAKPOINT_FREE) continue;
    entry.address = address;
    // The saved word is whatever sits at the address now, so it has to be read while the game's
    // own word is in place rather than a break word.
    entry.savedWord = WordAt(CodeAt(address));
    // A null condition always gets length 0, whatever length was passed in.
    entry.conditionLength = condition != nullptr ? conditionLength : 0;
    entry.condition = condition;
    return;
  }
  // When the table is full, the condition is dropped.
  MM_Free(condition);
}

void Debug_RemoveBreakpoint(uint64_t address) {
  DebugBreakpoint* entry = Debug_FindBreakpoint(address);
  if (entry != nullptr) FreeEntry(entry);
}

DebugBreakpoint* Debug_FindBreakpoint(uint64_t address) {
  if (address == DEBUG_BREAKPOINT_FREE) return nullptr;
  for (int32_t i = 0; i < DEBUG_BREAKPOINT_LIMIT; ++i) {
    if (g_DebugBreakpoints[i].address == address) return &g_DebugBreakpoints[i];
  }
  return nullptr;
}

void Debug_ForgetBreakpointsIn(const uint8_t* bytecode, int32_t size) {
  if (bytecode == nullptr || size <= 0) return;
  const auto start = reinterpret_cast<uintptr_t>(bytecode);
  for (DebugBreakpoint& entry : g_DebugBreakpoints) {
    if (entry.address == DEBUG_BREAKPOINT_FREE || entry.address < start ||
        entry.address >= start + uint64_t(size) || Debug_IsInstructionAddress(entry.address)) {
      continue;
    }
    std::memcpy(CodeAt(entry.address), &entry.savedWord, sizeof entry.savedWord);
    FreeEntry(&entry);
  }
}

void Debug_RemoveBreakpointWords() {
  // Runs over all 256 entries, including the last one that is never filled.
  for (int32_t i = DEBUG_BREAKPOINT_ENTRIES - 1; i >= 0; --i) {
    const DebugBreakpoint& entry = g_DebugBreakpoints[i];
    if (entry.address == DEBUG_BREAKPOINT_FREE) continue;
    std::memcpy(CodeAt(entry.address), &entry.savedWord, sizeof entry.savedWord);
  }
}

void Debug_InsertBreakpointWords() {
  if (g_DebuggerState.breakpoints_suspended) return;
  for (const DebugBreakpoint& entry : g_DebugBreakpoints) {
    if (entry.address == DEBUG_BREAKPOINT_FREE) continue;
    std::memcpy(CodeAt(entry.address), &DEBUG_BREAK_WORD, sizeof DEBUG_BREAK_WORD);
  }
}

void Debug_SetBreakpoints(const uint8_t* packet, int32_t size) {
  // Reading starts after the 16-byte header, where the u32 entry count sits.
  PacketReader reader{packet, size, kPacketHeaderBytes};
  uint32_t count = 0;
  if (!reader.Take(&count, 4)) return;
  // The packet is marked as received once the count has been read, even if a later entry is cut
  // short.
  g_DebuggerState.breakpoints_received = true;
  // Only the newer runtime's packets carry a condition length and a condition block after each
  // entry.
  const bool conditions = g_GameHeaderFlags.newer_runtime;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t address = 0;
    uint32_t enabled = 0;
    if (!reader.Take(&address, 8) || !reader.Take(&enabled, 4)) return;
    int32_t length = 0;
    uint8_t* condition = nullptr;
    if (conditions) {
      // A negative or overlong length stops the whole packet, and the entries before it have
      // already been applied.
      if (!reader.Take(&length, 4) || length < 0 || length > size - reader.at) {
        DebugOutputConsole->Output("Debug_SetBreakpoints: condition runs past the packet\n");
        return;
      }
      if (length > 0) {
        condition = static_cast<uint8_t*>(MM_Alloc(uint64_t(length)));
        // This Take cannot fail, because the length was already checked against what is left of
        // the packet.
        reader.Take(condition, length);
      }
    }
    // A disabled entry removes any breakpoint at the address and frees the condition it just read.
    if (enabled == 0) {
      MM_Free(condition);
      Debug_RemoveBreakpoint(address);
      continue;
    }
    // This is only reported. Debug_AddBreakpoint then refuses the address and frees the condition.
    if (!Debug_IsInstructionAddress(address)) {
      DebugOutputConsole->Output("Debug_SetBreakpoints: 0x%" PRIx64
                                 " is no instruction of the loaded code\n",
                                 address);
    }
    Debug_AddBreakpoint(address, length, condition);
  }
}
