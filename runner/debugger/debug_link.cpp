// The link's state and its service once a frame.
#include "runner/debugger/debug_link.h"

#include <cstring>

#include "platform/window/window.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/debugger_state.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/debugger/debug_server.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"

DebugLinkState g_DebugLink;

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// The link's clock, replaced through Debug_SetClock.
int64_t (*g_now)() = Timing_Time;

// The frame rate the overlay measured last, as the status read sends it.
void SampleFrameRate() {
  DebugLinkState& link = g_DebugLink;
  const float fps = DebugOverlay_FrameRate();
  // The newer runtime stores samples one by one; past capacity they are dropped while the count
  // stays at the capacity.
  if (g_GameHeaderFlags.newer_runtime) {
    if (link.fpsSamples == nullptr) {
      link.fpsSamples = static_cast<float*>(MM_Alloc(sizeof(float) * DEBUG_FPS_SAMPLE_CAPACITY));
      link.fpsSampleCapacity = DEBUG_FPS_SAMPLE_CAPACITY;
    }
    if (link.fpsSampleCount < link.fpsSampleCapacity) link.fpsSamples[link.fpsSampleCount++] = fps;
  } else {
    link.fpsSum += fps;
    ++link.fpsSampleCount;
  }
}

void DestroyServer() {
  // The breakpoint words are taken out while the server still exists, before it is deleted, and
  // the break hooks are removed last.
  if (g_DebugLink.server != nullptr) Debug_RemoveBreakpointWords();
  delete g_DebugLink.server;
  g_DebugLink.server = nullptr;
  Debug_InstallBreakHooks(false);
}

}  // namespace

void Debug_InitRemoteInterface() {}

void Debug_Update() {
  DebugLinkState& link = g_DebugLink;
  if (link.server == nullptr) return;
  link.lastUpdateTime = g_now();
  // While the game runs, handed-out state is forgotten every frame; while held it is kept.
  if (!g_DebuggerHold) Debug_ForgetHandedOut();
  Debug_PickInstance();
  Debug_ProcessServer();
  // The wait at start ends as soon as the game is no longer held.
  if (link.waitForDebugger && !g_DebuggerHold) link.waitForDebugger = false;
  if (link.pingActive) Debug_PingHost();
  if (!g_DebuggerHold) SampleFrameRate();
  // The server is torn down only once a quit was asked and the debugger has disconnected.
  if (!Debug_IsConnected() && link.quitRequested) {
    DebugOutputConsole->Output("Killing debug server\n");
    link.quitRequested = false;
    DestroyServer();
  }
}

bool Debug_AttachServer(DebugServer* server) {
  if (server == nullptr) return false;
  const char* address = server->ListenAddress();
  if (address == nullptr || std::strcmp(address, kLoopback) != 0) {
    DebugOutputConsole->Output("Debugger server refused: it must listen on %s only\n", kLoopback);
    delete server;
    return false;
  }
  // Any earlier server is destroyed, with its breakpoint words removed, before the new one is
  // taken.
  DestroyServer();
  g_DebugLink.server = server;
  Debug_InstallBreakHooks(true);
  return true;
}

void Debug_ProcessServer() {
  DebugServer* server = g_DebugLink.server;
  if (server == nullptr) return;
  // The words come out around Process so the server sees the game's own code, and go back only if
  // the server survived it.
  Debug_RemoveBreakpointWords();
  server->Process();
  if (g_DebugLink.server != nullptr) Debug_InsertBreakpointWords();
}

void Debug_SetConnected(bool on) {
  g_DebuggerState.connected = on;
  if (on) {
    DebugOutputConsole->Output("Debugger connected\n");
    return;
  }
  DebugOutputConsole->Output("Debugger disconnected\n");
  // The status read may have turned frame pacing off.
  g_MainLoopWaitEnabled = true;
  Profiler_SetEnabled(false);
}

void Debug_SetPaused(bool on) {
  Profiler_SetPaused(on);
  g_DebuggerHold = on;
  Debug_ForgetHandedOut();
  // Pausing and resuming both drop any step target.
  g_DebuggerState.step_line = -1;
  g_DebuggerState.step_source = nullptr;
  if (!on && !Window_IsFullscreen()) Window_BringToFront();
}

void Debug_SetClock(int64_t (*now)()) { g_now = now != nullptr ? now : Timing_Time; }

int64_t Debug_Now() { return g_now(); }

void Debug_Reset() {
  // The thread is stopped before anything it could touch is freed.
  if (g_DebugLink.thread != nullptr) Debug_StopThread();
  // The code the entries name may be gone already: no word is put back.
  Debug_ClearBreakpoints();
  DestroyServer();
  Debug_ForgetHandedOut();
  MM_Free(g_DebugLink.output);
  MM_Free(g_DebugLink.fpsSamples);
  // Every field back to its default, after the owned buffers and server were released.
  g_DebugLink = DebugLinkState{};
}
