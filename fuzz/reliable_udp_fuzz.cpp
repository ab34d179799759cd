// Fuzz target of the reliable-UDP receiver: the input is datagrams, each
// a sender byte (its low 7 bits pick one of 128 loopback senders; its top
// bit asks the harness to seal the datagram with a correct check, so that
// the types behind the check are reached), a clock step in tenths of a
// second, a 14-bit length and the bytes. Each goes through
// ReliableUDP_ProcessIncoming, then the clock moves and the timers run.
// Nothing may read outside the datagram, point the payload outside it, or
// let the senders and unacknowledged packets grow past their caps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "platform/net/net_socket.h"
#include "runner/base/console.h"
#include "runner/base/crc32.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_network.h"
#include "runner/io/network_wire.h"
#include "runner/io/reliable_udp.h"
#include "runner/io/request_context.h"
#include "runner/io/socket.h"
#include "runner/io/socket_table.h"

namespace {

int64_t g_now = 0;
int64_t Clock() { return g_now; }
constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  GC_SetThreadedFreeing(false);
  JS_InstallServices();
  VM_InstallServices();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  Network_Register();
  Network_SetClock(Clock);
  Crc32_InitTable();
  PlatNet_SetBindAddress(kLoopback);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  SocketTable_Init();
  auto* socket = new kkSocket(SOCKET_KIND_UDP);
  socket->AllocReceiveBuffer(65536);
  socket->CreateSocket();
  if (socket->Bind(0) != 0) std::abort();
  socket->reliable = true;
  SocketTable[0] = SocketSlot{1, 0, socket, nullptr};
  g_now = 1000000;
  size_t at = 0;
  std::vector<uint8_t> datagram;
  while (at + 4 <= size) {
    const uint8_t sender = data[at];
    const uint8_t step = data[at + 1];
    size_t n = (data[at + 2] | data[at + 3] << 8) & 0x3FFF;
    at += 4;
    if (n > size - at) n = size - at;
    // An exact-size copy, so that a read past the datagram is caught.
    datagram.assign(data + at, data + at + n);
    at += n;
    if ((sender & 0x80) != 0 && n >= 4) {
      Wire_WriteU32(datagram.data(), Crc32_Buffer(datagram.data() + 4, int32_t(n - 4)));
    }
    char address[16];
    std::snprintf(address, sizeof address, "127.0.0.%d", 1 + (sender & 0x7F));
    const int32_t from = ReliableUDP_ProcessIncoming(0, datagram.data(), int32_t(n), address, 9);
    if (from < -1 || from > int32_t(n)) std::abort();
    g_now += int64_t(step) * 100000;
    ReliableUDP_Update();
    if (ReliableUDP_PeerCount() > RELIABLE_MAX_PEERS ||
        ReliableUDP_PendingCount() > RELIABLE_MAX_PENDING) {
      std::abort();
    }
  }
  Network_FreeAll();
  HttpRequests_FreeAll();
  Buffer_FreeAll();
  g_ErrorPending = false;
  return 0;
}
