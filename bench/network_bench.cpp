// Loopback throughput of framed packets, 64 bytes and 64 KiB: sent with
// network_send_packet by a framed client and taken by the frame's poll as
// a data event on the server's side, against the same bytes over a plain
// socket pair with send and recv; the same packets over a WebSocket link
// beside the framed TCP one; and 1,000 reliable datagrams against 1,000
// plain ones through one loopback socket pair of the runner.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/net/net_socket.h"
#include "runner/base/crc32.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_network.h"
#include "runner/io/reliable_udp.h"
#include "runner/io/request_context.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

double Call(const char* name, std::vector<RValue> args) {
  int32_t row = -1;
  Code_Function_Find(name, &row);
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), row, pointers.data());
  const double x = result.real;
  RValue_Free(&result);
  for (RValue& v : args) RValue_Free(&v);
  return x;
}

RValue N(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

RValue S(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Crc32_InitTable();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  Network_Register();
}

// One framed server and one framed client of it (of the kind), connected
// once.
struct Link {
  int32_t client = -1;
  explicit Link(int32_t kind) {
    Setup();
    const int32_t server = int32_t(Call("network_create_server", {N(kind), N(0), N(4)}));
    const int32_t port =
        PlatNet_LocalPort(SocketTable[server].server->listening_socket->os_socket);
    client = int32_t(Call("network_create_socket", {N(kind)}));
    Call("network_connect", {N(client), S("127.0.0.1"), N(port)});
    Network_Poll();
    HttpRequests_FreeAll();
  }
};

void Packets(benchmark::State& state, const Link& link) {
  const int32_t size = int32_t(state.range(0));
  const int32_t buffer = Buffer_Create(size, BUFFER_FIXED, 1);
  for (auto _ : state) {
    Call("network_send_packet", {N(link.client), N(buffer), N(size)});
    // The packet's one data event, posted once the whole packet is in.
    while (g_HttpRequests == nullptr) Network_Poll();
    HttpRequests_FreeAll();
  }
  Buffer_Free(buffer);
  state.SetBytesProcessed(state.iterations() * size);
}

void FramedPackets(benchmark::State& state) {
  static Link link(SOCKET_KIND_TCP);
  Packets(state, link);
}

void WebSocketPackets(benchmark::State& state) {
  static Link link(SOCKET_KIND_WEBSOCKET);
  Packets(state, link);
}

// 1,000 datagrams of 64 bytes from one UDP socket of the runner to another,
// reliable (numbered, checked, acknowledged and kept for resending) or
// plain (with the packet header), each batch taken by the polls.
void Datagrams(benchmark::State& state) {
  Setup();
  const bool reliable = state.range(0) != 0;
  const int32_t from = int32_t(Call("network_create_socket_ext", {N(1), N(0)}));
  const int32_t to = int32_t(Call("network_create_socket_ext", {N(1), N(0)}));
  const int32_t port = PlatNet_LocalPort(SocketTable[to].socket->os_socket);
  if (reliable) {
    Call("network_set_config", {N(2), N(from)});
    Call("network_set_config", {N(2), N(to)});
  }
  const int32_t buffer = Buffer_Create(64, BUFFER_FIXED, 1);
  for (auto _ : state) {
    int32_t delivered = 0;
    for (int32_t i = 0; i < 1000; ++i) {
      Call("network_send_udp", {N(from), S("127.0.0.1"), N(port), N(buffer), N(64)});
      // Taken in batches, before the socket's receive queue can overflow.
      if (i % 100 == 99) {
        Network_Poll();
        for (HTTP_REQ_CONTEXT* c = g_HttpRequests; c != nullptr; c = c->next) ++delivered;
        HttpRequests_FreeAll();
      }
    }
    if (delivered != 1000) state.SkipWithError("datagrams lost");
    // The acknowledgements of a real run would clear these.
    ReliableUDP_FreeAll();
  }
  Buffer_Free(buffer);
  Call("network_destroy", {N(from)});
  Call("network_destroy", {N(to)});
  state.SetItemsProcessed(state.iterations() * 1000);
}

void PlainSocketPair(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0));
  PlatSocket pair[2];
  PlatNet_StreamPair(pair);
  std::vector<uint8_t> out(static_cast<size_t>(size), 0x5A);
  std::vector<uint8_t> in(static_cast<size_t>(size));
  for (auto _ : state) {
    PlatNet_Send(pair[0], out.data(), size);
    int32_t received = 0;
    while (received < size) {
      received += PlatNet_Recv(pair[1], in.data() + received, size - received);
    }
    benchmark::DoNotOptimize(in.data());
  }
  PlatNet_Close(pair[0]);
  PlatNet_Close(pair[1]);
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(FramedPackets)->Arg(64)->Arg(65536);
BENCHMARK(WebSocketPackets)->Arg(64)->Arg(65536);
BENCHMARK(PlainSocketPair)->Arg(64)->Arg(65536);
BENCHMARK(Datagrams)->ArgName("reliable")->Arg(0)->Arg(1);

}  // namespace
