// Announcing the game to a debugger host, and the end of it once a
// debugger has logged in.
#include <cstring>

#include "runner/base/console.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_server.h"

namespace {

// At most one ping each half second; with <=, a call exactly 500000 µs after the last still waits.
constexpr int64_t kPingInterval = 500000;  // µs
// The ping socket's index must lie in 0..1023 before it is handed to the server.
constexpr int32_t kSocketRows = 1024;
constexpr char kPing[] = "BLS:Ping";

}  // namespace

void Debug_PingHost() {
  DebugLinkState& link = g_DebugLink;
  const int64_t now = Debug_Now();
  if (now - link.lastPingTime <= kPingInterval) return;
  // The time is taken before sending, so a failed send waits a full interval before the next try.
  link.lastPingTime = now;
  // A missing host is logged and sent as an empty string.
  const char* host = link.pingHost != nullptr ? link.pingHost : "";
  DebugOutputConsole->Output("PingIP %s Port:%d\n", host, link.pingPort);
  if (link.server == nullptr || link.pingSocket < 0 || link.pingSocket >= kSocketRows) return;
  int32_t sent = 0;
  if (link.server->SendDatagram(link.pingSocket, host, link.pingPort,
                                reinterpret_cast<const uint8_t*>(kPing),
                                int32_t(std::strlen(kPing)), &sent)) {
    DebugOutputConsole->Output("---sent= %d\n", sent);
  }
}

// Frees a socket only when one is held, and clears pingActive either way, so calling it twice does
// nothing more.
void DebuggerDestroyIPSocket() {
  DebugLinkState& link = g_DebugLink;
  if (link.pingSocket >= 0) {
    DebugOutputConsole->Output("DebuggerDestroyIPSocket %d\n", link.pingSocket);
    if (link.server != nullptr) link.server->FreeSocket(link.pingSocket);
    link.pingSocket = -1;
  }
  link.pingActive = false;
}
