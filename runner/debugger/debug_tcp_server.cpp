// A debugger server over TCP on 127.0.0.1: accepts debuggers, takes each
// one's login from its first 12 bytes, and cuts the stream that follows
// into whole packets by their layout before the link sees them.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/net/net_socket.h"
#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_server.h"
#include "runner/io/buffer.h"

namespace {

// Sizes of the reply buffer (128 KiB) and of one receive read (64 KiB), the login's byte count,
// and how long Send waits for room each time the socket is full.
constexpr int32_t kReplyBytes = 131072;
constexpr int32_t kLoginBytes = 12;
constexpr int32_t kReadChunk = 65536;
constexpr int32_t kSendWaitMillis = 1000;
constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

// pending holds received bytes not yet cut into packets; loggedIn is set once Debug_Login accepts
// the first 12 bytes, and closed marks the socket for removal at the end of Process.
class TcpDebugSocket : public DebugSocket {
 public:
  explicit TcpDebugSocket(PlatSocket socket) : socket_(socket), reply_(kReplyBytes, BUFFER_GROW, 1) {}
  ~TcpDebugSocket() override { PlatNet_Close(socket_); }
  IBuffer* ReplyBuffer() override { return &reply_; }
  // The whole reply, waiting for room while the peer reads.
  int32_t Send(const uint8_t* bytes, int32_t count) override {
    int32_t sent = 0;
    // Each would-block waits up to a second for the socket to become writable and then retries; a
    // failed wait, a zero send or any other error returns -1, even after part of the bytes went
    // out.
    while (sent < count) {
      const int32_t n = PlatNet_Send(socket_, bytes + sent, count - sent);
      if (n > 0) {
        sent += n;
      } else if (n < 0 && PlatNet_LastError() == PLATNET_WOULDBLOCK &&
                 PlatNet_Wait(socket_, false, true, kSendWaitMillis) == 1) {
        continue;
      } else {
        return -1;
      }
    }
    return sent;
  }

  PlatSocket socket_;
  std::vector<uint8_t> pending;
  bool loggedIn = false;
  bool closed = false;

 private:
  Buffer_Standard reply_;
};

class TcpDebugServer : public DebugServer {
 public:
  explicit TcpDebugServer(PlatSocket listener) : listener_(listener) {}
  ~TcpDebugServer() override {
    clients_.clear();
    PlatNet_Close(listener_);
  }
  const char* ListenAddress() const override { return "127.0.0.1"; }

  void Process() override {
    Accept();
    for (size_t i = 0; i < clients_.size(); ++i) Serve(clients_[i].get());
    // Walks backwards so erasing a closed client does not skip the one after it; only a client
    // that had logged in reports Debug_SocketClosed.
    for (size_t i = clients_.size(); i-- > 0;) {
      if (!clients_[i]->closed) continue;
      const bool debugger = clients_[i]->loggedIn;
      clients_.erase(clients_.begin() + std::ptrdiff_t(i));
      if (debugger) Debug_SocketClosed();
    }
  }
  // The debugger's socket when one is connected, else the listener: a
  // second client waits at most the time given.
  void Wait(int32_t milliseconds) override {
    PlatSocket watched = listener_;
    for (const auto& client : clients_) {
      if (client->loggedIn && !client->closed) {
        watched = client->socket_;
        break;
      }
    }
    PlatNet_Wait(watched, true, false, milliseconds);
  }
  // No socket table behind this server: nothing to announce on.
  bool SendDatagram(int32_t, const char*, int32_t, const uint8_t*, int32_t, int32_t*) override {
    return false;
  }
  void FreeSocket(int32_t) override {}

 private:
  void Accept() {
    for (;;) {
      PlatNetAddress peer;
      // The listener is non-blocking, so the loop takes every waiting connection and stops at the
      // first invalid accept.
      const PlatSocket s = PlatNet_Accept(listener_, &peer);
      if (s == PLAT_SOCKET_INVALID) return;
      // Non-blocking clients let Serve read until would-block instead of stalling the pass.
      PlatNet_SetNonBlocking(s, true);
      PlatNet_SetNoDelay(s, true);
      clients_.push_back(std::make_unique<TcpDebugSocket>(s));
    }
  }

  void Serve(TcpDebugSocket* client) {
    uint8_t chunk[kReadChunk];
    for (;;) {
      const int32_t n = PlatNet_Recv(client->socket_, chunk, kReadChunk);
      if (n > 0) {
        client->pending.insert(client->pending.end(), chunk, chunk + n);
        // Stops reading once more than a packet limit plus one chunk is pending; the rest stays in
        // the socket for the next pass.
        if (client->pending.size() > size_t(DEBUG_PACKET_LIMIT) + kReadChunk) break;
        continue;
      }
      // A zero read means the peer hung up, and any error but would-block also marks the client
      // closed.
      if (n == 0 || PlatNet_LastError() != PLATNET_WOULDBLOCK) client->closed = true;
      break;
    }
    TakePackets(client);
  }

  void TakePackets(TcpDebugSocket* client) {
    std::vector<uint8_t>& bytes = client->pending;
    size_t at = 0;
    // The login takes exactly the first 12 bytes, once; any bytes after them from the same reads
    // go on to the packet loop starting at offset 12.
    if (!client->loggedIn && !client->closed) {
      if (bytes.size() < size_t(kLoginBytes)) return;
      if (!Debug_Login(client, bytes.data(), kLoginBytes)) {
        client->closed = true;
        return;
      }
      client->loggedIn = true;
      at = kLoginBytes;
    }
    while (client->loggedIn && !client->closed && bytes.size() - at >= 8) {
      const uint8_t* packet = bytes.data() + at;
      const int32_t available = int32_t(std::min<size_t>(bytes.size() - at, INT32_MAX));
      uint32_t words[2];
      std::memcpy(words, packet, sizeof words);
      const int32_t length =
          words[0] == DEBUG_PACKET_KIND && words[1] == DEBUG_PACKET_HEADER_SIZE
              ? Debug_PacketLength(packet, available, g_GameHeaderFlags.newer_runtime)
              : -1;
      // A negative length is not a packet; zero means the packet is still incomplete, which is
      // only waited on while no more than DEBUG_PACKET_LIMIT bytes are pending.
      if (length < 0 || (length == 0 && available > DEBUG_PACKET_LIMIT)) {
        DebugOutputConsole->Output("Debugger socket closed: bytes that are no debugger packet\n");
        client->closed = true;
        break;
      }
      if (length == 0) break;
      Debug_ReceiveBlock(client, packet, length);
      at += size_t(length);
    }
    // Drops the login and the whole packets consumed, keeping any partial packet at the front for
    // the next pass.
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size())));
  }

  PlatSocket listener_;
  std::vector<std::unique_ptr<TcpDebugSocket>> clients_;
};

}  // namespace

DebugServer* Debug_CreateLoopbackServer(int32_t port, int32_t* bound_port) {
  const PlatSocket listener = PlatNet_Open(PLAT_SOCKET_STREAM);
  if (listener == PLAT_SOCKET_INVALID) return nullptr;
  PlatNetAddress address;
  std::memcpy(address.ip, kLoopback, 4);
  address.port = port;
  PlatNet_SetReuseAddress(listener, true);
  if (PlatNet_Bind(listener, address) != 0 || PlatNet_Listen(listener, 4) != 0 ||
      PlatNet_SetNonBlocking(listener, true) != 0) {
    PlatNet_Close(listener);
    return nullptr;
  }
  // bound_port may be null; otherwise it receives the port the listener actually holds.
  if (bound_port != nullptr) *bound_port = PlatNet_LocalPort(listener);
  return new TcpDebugServer(listener);
}
