// Fuzz target of the stream reader: the first byte picks the reader (a
// framed client, or a server's client in state 1, 2, 3 or 4), the rest is
// chunks (a 14-bit length, then the bytes) written into one end of a
// socket pair, each followed by the reader's pass over the other end. What
// a peer sends must never crash it, read outside its bytes, leak, or make
// it hold more than one packet's worth of bytes.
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
#include "runner/io/network_wire.h"
#include "runner/io/request_context.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

constexpr int32_t kServerRow = 0;
constexpr int32_t kClientRow = 1;

// The client row, and for a server's client the server row, as an accept
// leaves them; no listening socket is needed for reading.
kkServer* MakeServer(kkSocket* client, int32_t state) {
  auto* server = new kkServer(false);
  server->kind = SOCKET_KIND_TCP;
  server->client_list = new ClientSocketList;
  server->work_list = new ClientSocketList;
  server->client_list->Add(client);
  server->client_count = 1;
  server->SetId(kServerRow);
  SocketTable[kServerRow] = SocketSlot{1, 0, nullptr, server};
  SocketTable[kClientRow].accepted = 1;
  client->server = server;
  client->state = state;
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  Network_Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  PlatSocket pair[2];
  if (!PlatNet_StreamPair(pair)) std::abort();
  SocketTable_Init();
  auto* socket = new kkSocket(pair[0], SOCKET_KIND_TCP, true);
  socket->socket_id = kClientRow;
  SocketTable[kClientRow] = SocketSlot{1, 0, socket, nullptr};
  const int32_t mode = data[0] % 5;
  kkServer* server = mode == 0 ? nullptr : MakeServer(socket, mode);
  size_t at = 1;
  while (at + 2 <= size && SocketTable[kClientRow].in_use != 0) {
    size_t n = (data[at] | data[at + 1] << 8) & 0x3FFF;
    at += 2;
    if (n > size - at) n = size - at;
    if (n > 0 && PlatNet_Send(pair[1], data + at, int32_t(n)) != int32_t(n)) std::abort();
    at += n;
    socket->ReadStream(server);
    if (SocketTable[kClientRow].in_use != 0 && socket->partial_pending > PACKET_MAX_SIZE) {
      std::abort();
    }
    HttpRequests_FreeAll();
  }
  PlatNet_Close(pair[1]);
  Network_FreeAll();
  HttpRequests_FreeAll();
  Buffer_FreeAll();
  g_ErrorPending = false;
  return 0;
}
