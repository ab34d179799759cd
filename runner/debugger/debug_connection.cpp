// A debugger socket as the server meets it: the login, the blocks it
// receives and its loss.
#include <cstring>

#include "runner/base/console.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/debugger/debug_server.h"

namespace {

// The login must be exactly the request's three 32-bit words, 12 bytes; any other size fails
// before the compare.
constexpr int32_t kLoginBytes = sizeof DEBUG_LOGIN_REQUEST;

// Copies the four bytes instead of casting, so a word can be read at any offset whatever its
// alignment.
uint32_t WordAt(const uint8_t* bytes, int32_t offset) {
  uint32_t word;
  std::memcpy(&word, bytes + offset, sizeof word);
  return word;
}

}  // namespace

bool Debug_Login(DebugSocket* socket, const uint8_t* bytes, int32_t size) {
  if (size != kLoginBytes || std::memcmp(bytes, DEBUG_LOGIN_REQUEST, kLoginBytes) != 0) {
    DebugOutputConsole->Output("ERROR: login failed\n");
    return false;
  }
  Debug_SendReply(socket, reinterpret_cast<const uint8_t*>(DEBUG_LOGIN_ANSWER),
                  int32_t(sizeof DEBUG_LOGIN_ANSWER));
  DebuggerDestroyIPSocket();
  Debug_SetConnected(true);
  return true;
}

// Only blocks of at least 8 bytes whose first word is the packet kind and second the header size
// reach the packet handler.
bool Debug_ReceiveBlock(DebugSocket* socket, const uint8_t* bytes, int32_t size) {
  if (size < 8 || WordAt(bytes, 0) != DEBUG_PACKET_KIND ||
      WordAt(bytes, 4) != DEBUG_PACKET_HEADER_SIZE) {
    return false;
  }
  IBuffer* reply = socket->ReplyBuffer();
  // The reply buffer is rewound so each packet's reply is written from offset 0.
  reply->Seek(BUFFER_SEEK_START, 0);
  ProcessDebugPacket(socket, reply, bytes, size);
  return true;
}

void Debug_SocketClosed() {
  Debug_ClearBreakpoints();
  Debug_ForgetHandedOut();
  // Resuming also clears the step line and source and brings the window forward when not
  // fullscreen.
  Debug_SetPaused(false);
  Debug_SetConnected(false);
}
