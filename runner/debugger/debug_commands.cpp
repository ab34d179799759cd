// What the debugger can ask of the game beyond reads: pausing and running,
// stepping by source line, restarting, and the break itself (the hooks the
// interpreter's break handler calls while a server runs).
#include <cstring>

#include "platform/os/process_signals.h"
#include "platform/window/window.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_debug_info.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/debugger/debug_server.h"
#include "runner/world/rooms/room_commands.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"

namespace {

int32_t CallDepth(const VMContext* context) {
  int32_t depth = 0;
  for (const VMContext* c = context; c != nullptr; c = c->outer) depth += c->call_depth + 1;
  return depth;
}

// The entry of the break word at the context's position decides: with a
// condition, only a result above 0.5 or an error stops. The game's own
// words go back first, so that the condition runs the game's code.
void BreakEnter(VMContext* context) {
  Debug_RemoveBreakpointWords();
  bool stop = true;
  if (g_GameHeaderFlags.newer_runtime) {
    const DebugBreakpoint* entry = Debug_FindBreakpoint(
        reinterpret_cast<uintptr_t>(context->code_bytes) + uint64_t(context->current_offset));
    if (entry != nullptr && entry->condition != nullptr && entry->conditionLength > 0) {
      RValue result;
      const bool ran = Debug_EvaluateCondition(entry->condition, entry->conditionLength, &result);
      double payload = 0;
      std::memcpy(&payload, &result.real, sizeof payload);
      stop = !ran || payload > 0.5;
      RValue_Free(&result);
      g_ErrorPending = false;
    }
  }
  if (!stop) return;
  Profiler_SetPaused(true);
  if (g_DebugLink.server != nullptr) Debug_WaitWhilePaused();
}

// The server may have gone while the game stood at the break (quit, then
// the debugger left): no break word may stay without it.
void BreakLeave() {
  if (g_DebugLink.server != nullptr) Debug_InsertBreakpointWords();
}

// The pause loop sleeps on the debugger's socket at most this long between
// passes, so that the window keeps answering.
constexpr int32_t kPauseWaitMillis = 10;

// A script running long: the link is serviced at most every half second.
constexpr int64_t kServiceMicros = 500000;

void ServiceDuringScript() {
  if (g_RunState != RUN_STATE_RUNNING) return;
  if (Debug_Now() - g_DebugLink.lastUpdateTime > kServiceMicros) Debug_Update();
}

// A runtime error with a debugger connected: the game waits on the error,
// whose text the next paused snapshot carries, and then goes on.
bool HoldOnError(const char* text) {
  if (!Debug_IsConnected() || g_DebugLink.server == nullptr) return false;
  g_DebugLink.pendingErrorText = text;
  g_DebuggerState.step_mode = -1;
  Debug_WaitWhilePaused();
  g_DebugLink.pendingErrorText = nullptr;
  return true;
}

}  // namespace

void Debug_InstallBreakHooks(bool on) {
  g_DebugBreakHooks =
      on ? DebugBreakHooks{BreakEnter, BreakLeave, ServiceDuringScript, Debug_ForgetBreakpointsIn}
         : DebugBreakHooks{};
  g_ErrorServices.debugger_hold = on ? HoldOnError : nullptr;
}

bool Debug_WaitWhilePaused() {
  DebugLinkState& link = g_DebugLink;
  // Code ran since the last pause: what replies handed out may be gone.
  Debug_ForgetHandedOut();
  g_DebuggerHold = true;
  do {
    Debug_PickInstance();
    link.lastUpdateTime = Debug_Now();
    if (Window_PumpMessages() || PlatSignals_TerminationRequest() != 0) g_QuitRequested = true;
    if (link.server == nullptr) break;
    link.server->Process();
    if (g_DebuggerState.step_mode >= 0) return true;
    if (link.server == nullptr || !g_DebuggerHold) break;
    link.server->Wait(kPauseWaitMillis);
  } while (g_DebuggerHold && !g_QuitRequested);
  return false;
}

void Debug_Step(int32_t mode) {
  DebuggerState& debugger = g_DebuggerState;
  const VMContext* context = g_CurrentVMContext;
  if (context != nullptr) {
    const VMDebugEntry* entry =
        Code_DebugInfo_FindEntry(context->debug_info, context->current_offset);
    debugger.step_line = Code_GetSourceLine(entry, context->source, nullptr);
    debugger.step_source = context->source;
    debugger.step_depth = CallDepth(context);
  } else {
    debugger.step_line = -1;
    debugger.step_source = nullptr;
    debugger.step_depth = 0;
  }
  g_DebuggerHold = false;
  debugger.step_mode = mode;
  Debug_ForgetHandedOut();
}

void Debug_RestartGame() {
  g_DebuggerState.breakpoints_suspended = true;
  Debug_RemoveBreakpointWords();
  Command_GameRestart();
  if (g_DebuggerHold) Debug_SetPaused(false);
}

void Debug_RearmAfterRestart() {
  g_DebuggerState.breakpoints_suspended = false;
  if (g_DebugLink.server != nullptr) Debug_InsertBreakpointWords();
}
