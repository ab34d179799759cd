// A debugger server without sockets: it holds one debugger socket, hands
// the blocks queued for it to the link on the next pass as a server would
// (the first block as the login), and records what the link sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_server.h"
#include "runner/io/buffer.h"

namespace test_support {

using Bytes = std::vector<uint8_t>;

inline Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes bytes(words.size() * 4);
  if (!bytes.empty()) std::memcpy(bytes.data(), words.begin(), bytes.size());
  return bytes;
}

inline uint32_t WordAt(const Bytes& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

class FakeDebugSocket : public DebugSocket {
 public:
  FakeDebugSocket() : reply_(131072, BUFFER_GROW, 1) {}
  IBuffer* ReplyBuffer() override { return &reply_; }
  int32_t Send(const uint8_t* bytes, int32_t count) override {
    sent.emplace_back(bytes, bytes + count);
    return count;
  }
  std::vector<Bytes> sent;

 private:
  Buffer_Standard reply_;
};

struct Datagram {
  int32_t socket;
  std::string host;
  int32_t port;
  std::string text;
};

// What a test still reads once the link has destroyed the server.
struct FakeServerLog {
  std::atomic<int32_t> passes{0};
  std::atomic<int32_t> waits{0};  // the pause loop's waits between passes
  bool destroyed = false;
  std::vector<Bytes> ordinary;  // blocks the link left to the data path
  std::vector<Datagram> datagrams;
  std::vector<int32_t> freed;
};

class FakeDebugServer : public DebugServer {
 public:
  explicit FakeDebugServer(FakeServerLog* log, const char* address = "127.0.0.1")
      : log_(log), address_(address) {}
  ~FakeDebugServer() override { log_->destroyed = true; }

  const char* ListenAddress() const override { return address_; }
  void Wait(int32_t) override { ++log_->waits; }
  void Process() override {
    ++log_->passes;
    // The next batch arrives at the first pass that finds nothing queued:
    // what a debugger sends at each stop of the game.
    if (incoming.empty() && !later.empty()) {
      incoming = later.front();
      later.pop_front();
    }
    // A test whose pause is never lifted loses its debugger instead of
    // hanging.
    if (incoming.empty() && idle_limit > 0 && ++idle_passes >= idle_limit) close_next = true;
    if (!incoming.empty()) idle_passes = 0;
    for (const Bytes& block : incoming) {
      if (!logged_in) {
        logged_in = Debug_Login(&socket, block.data(), int32_t(block.size()));
      } else if (!Debug_ReceiveBlock(&socket, block.data(), int32_t(block.size()))) {
        log_->ordinary.push_back(block);
      }
    }
    incoming.clear();
    if (close_next && logged_in) {
      logged_in = false;
      Debug_SocketClosed();
    }
    close_next = false;
  }
  bool SendDatagram(int32_t row, const char* host, int32_t port, const uint8_t* bytes,
                    int32_t count, int32_t* sent) override {
    if (open_rows.count(row) == 0) return false;
    log_->datagrams.push_back({row, host, port, std::string(bytes, bytes + count)});
    *sent = count + 12;
    return true;
  }
  void FreeSocket(int32_t row) override {
    open_rows.erase(row);
    log_->freed.push_back(row);
  }

  FakeDebugSocket socket;
  std::vector<Bytes> incoming;
  std::deque<std::vector<Bytes>> later;
  bool logged_in = false;
  bool close_next = false;
  int32_t idle_limit = 0;  // 0: never
  int32_t idle_passes = 0;
  std::set<int32_t> open_rows;

 private:
  FakeServerLog* log_;
  const char* address_;
};

inline Bytes LoginWords() {
  return Words({DEBUG_LOGIN_REQUEST[0], DEBUG_LOGIN_REQUEST[1], DEBUG_LOGIN_REQUEST[2]});
}

}  // namespace test_support
