// The debugger connection as the interpreter sees it: whether a debugger is
// connected (which selects the interpreter's table loop), its pending step
// or break request, whether breakpoints are suspended, and its string table.
// The debugger link fills it; until one connects it stays as it starts.
// Also the log messages queued for the link, and the flag word of the
// on-screen debug overlay.
#pragma once

#include <cstdint>

struct DebuggerState {
  bool connected = false;
  bool breakpoints_suspended = false;
  // A breakpoint command has arrived (ends the wait for a debugger).
  bool breakpoints_received = false;
  // -1 none; 0 stop at the next source line; 1 also not deeper than
  // step_depth; 2 not deeper and in another source.
  int32_t step_mode = -1;
  const char* step_source = nullptr;
  int32_t step_line = -1;
  int32_t step_depth = 0;
  bool break_requested = false;
  // Instructions the table loop ran since it last offered the link a
  // service.
  int32_t instruction_count = 0;
  // Texts of the debugger's strings (operands of type 7).
  const char** strings = nullptr;
  int32_t string_count = 0;
};

extern DebuggerState g_DebuggerState;

struct VMContext;
// What a running debugger link does around a break: `enter` decides and
// holds the game, and leaves the instructions its break words replaced in
// the code; `leave` writes the break words again once the instruction has
// run. Kept apart from the state above, which the interpreter's reset
// clears: the link installs them while it runs a server.
struct DebugBreakHooks {
  void (*enter)(VMContext* context) = nullptr;
  void (*leave)() = nullptr;
  // Every DEBUG_SERVICE_INSTRUCTIONS instructions of a connected table
  // loop: lets the link answer during a long script.
  void (*service)() = nullptr;
  // A code object has left the code list and its bytecode is about to go:
  // breakpoints no loaded code holds any more must not outlive it.
  void (*code_freed)(const uint8_t* bytecode, int32_t size) = nullptr;
};
constexpr int32_t DEBUG_SERVICE_INSTRUCTIONS = 20000;
extern DebugBreakHooks g_DebugBreakHooks;

inline bool Debug_IsConnected() { return g_DebuggerState.connected; }

// Log messages for the debugger link, oldest first: at most 4096 are kept
// (later ones are dropped, which sets the overflow flag), each text cut to
// 511 bytes.
constexpr int32_t DEBUG_MESSAGE_LIMIT = 4096;
constexpr int32_t DEBUG_MESSAGE_TEXT_BYTES = 512;

struct DebugMessage {
  int32_t type;
  char text[DEBUG_MESSAGE_TEXT_BYTES];
};

void Debug_AddMessage(int32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t Debug_MessageCount();
bool Debug_MessagesOverflowed();
// Null outside 0 .. count - 1.
const DebugMessage* Debug_GetMessage(int32_t index);
// Empties the log and clears the overflow flag.
void Debug_ClearMessages();

// Read by the on-screen debug overlay; the bit DEBUG_OVERLAY_SHOWN shows it.
// The audio's two views are bits of the same word: audio_debug and
// audio_sync_group_debug write it whole.
constexpr uint32_t DEBUG_OVERLAY_SHOWN = 2;
constexpr uint32_t DEBUG_OVERLAY_AUDIO = 0x10;
constexpr uint32_t DEBUG_OVERLAY_AUDIO_CHANNELS = 0x20;
extern uint32_t DebugOverlayFlags;
