// What the socket tests share: the networking events waiting in the request
// list read back as plain records, loopback peers over platform/net, and a
// poll loop with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_socket.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_network.h"
#include "runner/io/network_wire.h"
#include "runner/io/request_context.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"
#include "tests/support/runtime_test_support.h"

namespace test_support {

struct NetEvent {
  int32_t kind = 0;
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
  std::vector<std::string> keys;  // in the map's iteration order
  std::vector<uint8_t> bytes;     // the data event's buffer
  double operator[](const char* key) const {
    auto it = numbers.find(key);
    return it != numbers.end() ? it->second : -999;
  }
};

// Every event waiting in the request list, oldest first; the list is then
// emptied (maps and buffers freed with it).
inline std::vector<NetEvent> TakeEvents() {
  std::vector<NetEvent> events;
  for (HTTP_REQ_CONTEXT* c = g_HttpRequests; c != nullptr; c = c->next) {
    NetEvent e;
    int32_t map = -1;
    e.kind = c->completion(c, c->user_data, &map);
    if (CDS_Map* m = DsMap_Get(map)) {
      for (const RValue* key = m->FindFirst(); key != nullptr; key = m->FindNext(key)) {
        const std::string name = TextOf(*key);
        e.keys.push_back(name);
        const RValue& value = m->Find(key)->value;
        if (RValue_Kind(&value) == KIND_STRING) {
          e.texts[name] = TextOf(value);
        } else {
          e.numbers[name] = value.real;
        }
      }
    }
    if (e.numbers.count("buffer") != 0) {
      if (IBuffer* b = Buffer_Get(int32_t(e.numbers["buffer"]))) {
        e.bytes.assign(b->data, b->data + b->size);
      }
    }
    events.push_back(e);
  }
  HttpRequests_FreeAll();
  return events;
}

// Polls (taking the events each time) until `done` says the events so far
// suffice or the seconds run out.
inline std::vector<NetEvent> PollUntil(const std::function<bool(const std::vector<NetEvent>&)>& done,
                                       double seconds = 5) {
  std::vector<NetEvent> all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done(all) && std::chrono::steady_clock::now() < end) {
    Network_Poll();
    for (NetEvent& e : TakeEvents()) all.push_back(std::move(e));
    if (!done(all)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

inline size_t CountType(const std::vector<NetEvent>& events, int32_t type) {
  size_t n = 0;
  for (const NetEvent& e : events) n += e["type"] == type ? 1 : 0;
  return n;
}

inline std::vector<uint8_t> Packet(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> p(12);
  Wire_WriteU32(p.data(), PACKET_MAGIC);
  Wire_WriteU32(p.data() + 4, 12);
  Wire_WriteU32(p.data() + 8, uint32_t(payload.size()));
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(seed + i * 7);
  return bytes;
}

// A loopback peer of our own over platform/net: blocking, closed with it.
class Peer {
 public:
  Peer() = default;
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connect(int32_t port) {
    socket_ = PlatNet_Open(PLAT_SOCKET_STREAM);
    PlatNetAddress to;
    to.ip[0] = 127;
    to.ip[3] = 1;
    to.port = port;
    return PlatNet_Connect(socket_, to) == 0;
  }
  void Send(const std::vector<uint8_t>& bytes) const {
    ASSERT_EQ(PlatNet_Send(socket_, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  }
  // Up to n bytes, waiting while the runner's poll serves its side.
  std::vector<uint8_t> Receive(size_t n, double seconds = 5) const {
    std::vector<uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      Network_Poll();
      if (PlatNet_Wait(socket_, true, false, 1) != 1) continue;
      uint8_t chunk[4096];
      const int32_t want = int32_t(std::min(n - got.size(), sizeof chunk));
      const int32_t r = PlatNet_Recv(socket_, chunk, want);
      if (r <= 0) break;
      got.insert(got.end(), chunk, chunk + r);
    }
    return got;
  }
  // Closing by reset instead of an orderly end.
  void Reset() {
    PlatNet_SetLinger(socket_, true, 0);
    Close();
  }
  void Close() {
    PlatNet_Close(socket_);
    socket_ = PLAT_SOCKET_INVALID;
  }
  PlatSocket socket() const { return socket_; }

 private:
  PlatSocket socket_ = PLAT_SOCKET_INVALID;
};

inline std::vector<uint8_t> Login(uint32_t word1 = HANDSHAKE_LOGIN_WORD1,
                                  uint32_t word2 = HANDSHAKE_LOGIN_WORD2) {
  std::vector<uint8_t> login(16);
  Wire_WriteU32(login.data(), word1);
  Wire_WriteU32(login.data() + 4, word2);
  Wire_WriteU32(login.data() + 8, 16);
  return login;
}

// The port a server row listens on (servers are opened at port 0).
inline int32_t ServerPort(int32_t server) {
  return PlatNet_LocalPort(SocketTable[server].server->listening_socket->os_socket);
}

}  // namespace test_support
