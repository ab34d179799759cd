// Fuzz target of the WebSocket reader: the first byte picks the reader (a
// client socket reading frames, or a raw or framed server's client that
// must first send its upgrade request), the rest is chunks (a 14-bit
// length, then the bytes) written into one end of a socket pair, each
// followed by the reader's pass over the other end. What a peer sends must
// never crash it, read outside its bytes, leak, or make it hold more than
// one frame's worth of bytes.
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
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

constexpr int32_t kServerRow = 0;
constexpr int32_t kClientRow = 1;
// One frame's worth: its payload, its head and one read's bytes behind it.
constexpr int64_t kMostHeld = WEBSOCKET_MAX_MESSAGE + 14 + 65536;

// The client row and the server row as an accept leaves them; no listening
// socket is needed for reading.
kkServer* MakeServer(kkSocket* client, bool raw) {
  auto* server = new kkServer(raw);
  server->kind = SOCKET_KIND_WEBSOCKET;
  server->client_list = new ClientSocketList;
  server->work_list = new ClientSocketList;
  server->client_list->Add(client);
  server->client_count = 1;
  server->SetId(kServerRow);
  SocketTable[kServerRow] = SocketSlot{1, 0, nullptr, server};
  SocketTable[kClientRow].accepted = 1;
  client->server = server;
  client->state = SOCKET_STATE_UPGRADING;
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  GC_SetThreadedFreeing(false);
  JS_InstallServices();
  VM_InstallServices();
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
  auto* socket = new kkSocket(pair[0], SOCKET_KIND_WEBSOCKET, true);
  socket->socket_id = kClientRow;
  SocketTable[kClientRow] = SocketSlot{1, 0, socket, nullptr};
  const int32_t mode = data[0] % 3;
  kkServer* server = mode == 0 ? nullptr : MakeServer(socket, mode == 1);
  size_t at = 1;
  // A client that cut off its peer has closed its end.
  while (at + 2 <= size && SocketTable[kClientRow].in_use != 0 &&
         socket->os_socket != PLAT_SOCKET_INVALID) {
    size_t n = (data[at] | data[at + 1] << 8) & 0x3FFF;
    at += 2;
    if (n > size - at) n = size - at;
    if (n > 0 && PlatNet_Send(pair[1], data + at, int32_t(n)) != int32_t(n)) std::abort();
    at += n;
    // A reader that let its client go has released it, as the server's
    // pass does on disconnection.
    if (!socket->ReadStream(server) && server != nullptr && SocketTable[kClientRow].in_use != 0) {
      server->RemoveClient(socket);
      FreeSocket(kClientRow);
    }
    if (SocketTable[kClientRow].in_use != 0 &&
        (socket->ws_pending > kMostHeld || socket->ws_fragment_length > WEBSOCKET_MAX_MESSAGE)) {
      std::abort();
    }
    // The answers sent back are not read; drain them so sends never block.
    uint8_t sink[65536];
    while (PlatNet_Wait(pair[1], true, false, 0) == 1 && PlatNet_Recv(pair[1], sink, sizeof sink) > 0) {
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
