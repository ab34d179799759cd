// Fuzz target of the datagram reader: the input is datagrams (a 14-bit
// length, then the bytes) sent over loopback to a bound datagram socket,
// whose reader then takes whatever arrived. Headers that lie about their
// length, empty datagrams and short ones must be refused or delivered
// without reading outside the bytes received.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_setup.h"
#include "platform/net/net_socket.h"
#include "runner/base/console.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_network.h"
#include "runner/io/request_context.h"
#include "runner/io/socket.h"
#include "runner/io/socket_table.h"

namespace {

PlatSocket g_sender = PLAT_SOCKET_INVALID;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  Network_Register();
  g_sender = PlatNet_Open(PLAT_SOCKET_DATAGRAM);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  SocketTable_Init();
  auto* socket = new kkSocket(SOCKET_KIND_UDP);
  socket->AllocReceiveBuffer(65536);
  socket->CreateSocket();
  if (socket->Bind(0) != 0) std::abort();
  SocketTable[0] = SocketSlot{1, 0, socket, nullptr};
  PlatNetAddress to;
  to.ip[0] = 127;
  to.ip[3] = 1;
  to.port = PlatNet_LocalPort(socket->os_socket);
  size_t at = 0;
  while (at + 2 <= size) {
    size_t n = (data[at] | data[at + 1] << 8) & 0x3FFF;
    at += 2;
    if (n > size - at) n = size - at;
    PlatNet_SendTo(g_sender, data + at, int32_t(n), to);
    at += n;
  }
  // Loopback datagrams are queued by the time the send returns.
  socket->ReadDatagrams();
  Network_FreeAll();
  HttpRequests_FreeAll();
  Buffer_FreeAll();
  g_ErrorPending = false;
  return 0;
}
