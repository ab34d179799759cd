// Connections: connecting with the connection handshake (synchronously or
// step by step from the poll), reading waiting bytes, cutting them into
// framed packets, debugger packets and raw chunks, and delivering each
// message to scripts as a buffer in a data event.
//
// Everything received is untrusted: a packet is never taken longer than
// PACKET_MAX_SIZE nor a debugger packet shorter than its own head (both are
// read as raw bytes instead), and a tail that may be the start of a header
// is held back until the rest arrives rather than delivered as raw bytes.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"
#include "runner/io/network_wire.h"
#include "runner/io/reliable_udp.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

// The handshake's client states driven by the poll.
enum HandshakeState : int32_t {
  // Set by Update once a connect finishes with handshake_after_connect. ProcessBLTHandshake then
  // moves to HANDSHAKE_WAIT_UPGRADE for a WebSocket or to HANDSHAKE_WAIT_GREETING for a framed
  // handshake, and reports done at once when neither applies.
  HANDSHAKE_START = 0,
  HANDSHAKE_WAIT_GREETING = 1,
  // The login has been sent, so the peer's reply is awaited; ProcessBLTHandshakeData2 checks it.
  HANDSHAKE_WAIT_REPLY = 3,
  // The upgrade request has been sent. While in this state ReadSync reads plain bytes, not
  // WebSocket frames, because the HTTP answer is not framed.
  HANDSHAKE_WAIT_UPGRADE = 4,
};

// The bytes a WebSocket answer needs at least: "HTTP/1.1 101 ".
constexpr int32_t kUpgradeAnswerMin = 13;

// What ProcessBLTHandshake returns to Update: FAILED closes the socket and posts a failed connect,
// DONE posts a successful one, and PENDING is polled again on the next pass.
enum HandshakeResult : int32_t { HANDSHAKE_FAILED = 0, HANDSHAKE_PENDING = 1, HANDSHAKE_DONE = 2 };

// A synchronous wait sleeps in poll slices this long between looks, serving
// the program's own servers in between.
constexpr int32_t kWaitSliceMs = 5;
// Bounds ReadDatagrams' loop, so a flood of datagrams cannot hold up a pass.
constexpr int32_t kDatagramsPerPass = 1024;

// The capacity only grows, and to exactly the needed size; callers that want headroom add it to
// needed themselves. A needed size at or below the capacity leaves the block untouched.
void Grow(uint8_t** block, int32_t* capacity, int32_t needed) {
  if (needed <= *capacity) return;
  *block = static_cast<uint8_t*>(MM_ReAlloc(*block, uint64_t(needed)));
  *capacity = needed;
}

// The first 8 bytes of a packet header and of a debugger packet.
void Signature(uint32_t magic, uint32_t tag, uint8_t out[8]) {
  // The magic goes in bytes 0–3 and the tag in bytes 4–7, in the byte order PacketLength reads
  // back with Wire_ReadU32.
  Wire_WriteU32(out, magic);
  Wire_WriteU32(out + 4, tag);
}

// Compares only the first min(count, 8) bytes. For example, a 5-byte tail matches when it equals
// the first 5 signature bytes, so a tail cut inside the signature still counts as a possible
// header.
bool IsPrefixOf(const uint8_t* bytes, int32_t count, uint32_t magic, uint32_t tag) {
  uint8_t signature[8];
  Signature(magic, tag, signature);
  return std::memcmp(bytes, signature, size_t(count < 8 ? count : 8)) == 0;
}

// A tail too short to hold a header that may yet become one.
bool MayBecomeHeader(const uint8_t* bytes, int32_t count) {
  // Used only for tails shorter than a header. A short tail that starts either signature is held
  // back for more bytes; any other short tail is delivered as raw bytes at once.
  return IsPrefixOf(bytes, count, PACKET_MAGIC, uint32_t(PACKET_HEADER_SIZE)) ||
         IsPrefixOf(bytes, count, DEBUG_PACKET_KIND, DEBUG_PACKET_TAG);
}

// The length of the packet that starts at bytes (12 or more of them): -1
// for bytes that are not a packet or name a length out of bounds.
int64_t PacketLength(const uint8_t* bytes) {
  const uint32_t magic = Wire_ReadU32(bytes);
  const uint32_t tag = Wire_ReadU32(bytes + 4);
  const uint32_t length = Wire_ReadU32(bytes + 8);
  if (magic == PACKET_MAGIC && tag == uint32_t(PACKET_HEADER_SIZE)) {
    // A framed packet's length word counts the payload only, so the whole packet is the header
    // plus that length. It is summed in 64 bits so a length near 2^32 cannot wrap before the bound
    // check; a length word of 100 gives PACKET_HEADER_SIZE + 100.
    const int64_t whole = int64_t(PACKET_HEADER_SIZE) + length;
    return whole <= PACKET_MAX_SIZE ? whole : -1;
  }
  // A debugger packet's length word counts the whole packet, header included. A length below a
  // header or above PACKET_MAX_SIZE is refused, and the bytes then go out as raw.
  if (magic == DEBUG_PACKET_KIND && tag == DEBUG_PACKET_TAG) {
    return length >= uint32_t(PACKET_HEADER_SIZE) && length <= uint32_t(PACKET_MAX_SIZE)
               ? int64_t(length)
               : -1;
  }
  // Not a packet. CutMessage then delivers everything left as one raw chunk.
  return -1;
}

}  // namespace

// Starts the connect, then either leaves the handshake to Update (asynchronous mode) or runs it
// here with 5000 ms waits. The order is: the WebSocket upgrade when the socket is one, then the
// greeting and login, then the reply check.
int32_t ConnectWrap(kkSocket* socket, const char* host, int32_t port, bool framed_handshake) {
  const int32_t result = socket->Connect(host, port);
  if (result != 0) {
    DebugOutputConsole->Output("Socket ConnectWrap failed error:%d\n", result);
    return result;
  }
  // Here the call returns 0 before any handshake byte moves; Update starts the handshake once the
  // connect completes.
  if (g_network_async_connect) {
    socket->handshake_after_connect = true;
    socket->framed_handshake = framed_handshake;
    DebugOutputConsole->Output(
        "ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
        framed_handshake ? 1 : 0, socket->socket_id);
    return 0;
  }
  bool greeted = false;
  if (socket->IsWebSocket()) {
    socket->SendWebSocketUpgrade(host, port);
    const int32_t upgraded = socket->ReadWebSocketUpgradeResponse(5000, framed_handshake);
    // A refused upgrade has already closed the OS socket inside ReadWebSocketUpgradeResponse, so
    // it is not closed again here.
    if (upgraded == 0) {
      DebugOutputConsole->Output("Socket(%d): synchronous WebSocket handshake failed.\n",
                                 socket->socket_id);
      return -1;
    }
    DebugOutputConsole->Output("Socket(%d): synchronous WebSocket handshake completed.\n",
                               socket->socket_id);
    // A result of 2 means the greeting came with the upgrade answer and the login was already
    // sent, so step 1 is skipped.
    greeted = upgraded == 2;
  }
  if (!framed_handshake) return 0;
  if (!greeted && !socket->ProcessBLTHandshakeData1(5000, nullptr, 0)) {
    DebugOutputConsole->Output("Socket(%d): synchronous handshake step 1 failed.\n",
                               socket->socket_id);
    socket->Close();
    return -1;
  }
  DebugOutputConsole->Output("Socket(%d): synchronous handshake step 1 completed.\n",
                             socket->socket_id);
  // The reply is checked only after the login went out in step 1, because the peer answers the
  // login.
  if (!socket->ProcessBLTHandshakeData2(5000)) {
    DebugOutputConsole->Output("Socket(%d): synchronous handshake step 2 failed.\n",
                               socket->socket_id);
    socket->Close();
    return -1;
  }
  DebugOutputConsole->Output("Socket(%d): synchronous handshake step 2 completed.\n",
                             socket->socket_id);
  return 0;
}

// Runs once per poll. It first settles a pending non-blocking connect, then advances the
// handshake. Both parts can run in one call, so a connect that completes starts its handshake in
// the same pass.
void kkSocket::Update() {
  if (connecting) {
    // A zero-timeout wait for writability: writable means the connect attempt ended, and the
    // pending-error check below tells success from refusal.
    if (PlatNet_Wait(os_socket, false, true, 0) == 1) {
      // A refused connect is writable too; it then waits out its timeout.
      if (PlatNet_PendingError(os_socket) == 0) {
        connecting = false;
        connect_start = 0;
        if (handshake_after_connect) {
          handshake_state = HANDSHAKE_START;
          handshaking = true;
        } else {
          // Without a handshake the connect is reported at once; with one, the report waits for
          // HANDSHAKE_DONE.
          Network_PostConnectResultEvent(socket_id, true);
        }
      }
    } else if (Network_Now() - connect_start > int64_t(g_network_connect_timeout) * 1000) {
      // Reached once more than g_network_connect_timeout milliseconds have passed on the
      // microsecond clock: a 3000 ms setting expires after 3,000,000 µs past connect_start.
      connecting = false;
      Close();
      Network_PostConnectResultEvent(socket_id, false);
    }
  }
  if (handshaking) {
    const int32_t result = ProcessBLTHandshake();
    // Every connect flag is cleared so nothing polls this socket further, and scripts get a failed
    // connect.
    if (result == HANDSHAKE_FAILED) {
      connecting = false;
      connect_start = 0;
      Close();
      handshaking = false;
      Network_PostConnectResultEvent(socket_id, false);
    } else if (result == HANDSHAKE_DONE) {
      Network_PostConnectResultEvent(socket_id, true);
      handshaking = false;
    }
  }
}

// Advances the handshake by at most one stage per call. Each stage restarts handshake_start when
// it begins, so every stage gets the full g_network_connect_timeout rather than sharing one.
int32_t kkSocket::ProcessBLTHandshake() {
  const int64_t now = Network_Now();
  const bool timed_out = now - handshake_start > int64_t(g_network_connect_timeout) * 1000;
  switch (handshake_state) {
    case HANDSHAKE_START:
      // timed_out above was computed from the previous start, but this case never reads it.
      handshake_start = now;
      if (IsWebSocket()) {
        DebugOutputConsole->Output("Starting WebSocket handshake for socket(%d) at t=%lld\n",
                                   socket_id, static_cast<long long>(now));
        SendWebSocketUpgrade(peer_address, port);
        handshake_state = HANDSHAKE_WAIT_UPGRADE;
        break;
      }
      if (!framed_handshake) {
        DebugOutputConsole->Output("ProcessBLTHandshake shouldn't happen %d\n", socket_id);
        return HANDSHAKE_DONE;
      }
      DebugOutputConsole->Output("Starting BLT handshake for socket(%d) at t=%lld\n", socket_id,
                                 static_cast<long long>(now));
      handshake_state = HANDSHAKE_WAIT_GREETING;
      break;
    case HANDSHAKE_WAIT_GREETING:
      // Waits until the whole greeting is waiting, so the zero-timeout read in
      // ProcessBLTHandshakeData1 can take it in one pass instead of failing on a short count.
      if (BytesAvailable() >= HANDSHAKE_GREETING_SIZE) {
        if (!ProcessBLTHandshakeData1(0, nullptr, 0)) {
          DebugOutputConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n",
                                     socket_id);
          Close();
          return HANDSHAKE_FAILED;
        }
        DebugOutputConsole->Output("Socket(%d): Handshake step 1 completed.\n", socket_id);
        // Restarts the clock so the reply gets its own full timeout.
        handshake_start = now;
        handshake_state = HANDSHAKE_WAIT_REPLY;
      } else if (timed_out) {
        DebugOutputConsole->Output(
            "Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", socket_id,
            static_cast<long long>(handshake_start), static_cast<long long>(now));
        Close();
        return HANDSHAKE_FAILED;
      }
      break;
    case HANDSHAKE_WAIT_REPLY: {
      const int32_t waiting = BytesAvailable();
      DebugOutputConsole->Output("Socket(%d): Waiting for handshake step 2 (have %d, need %d)\n",
                                 socket_id, waiting, HANDSHAKE_REPLY_SIZE);
      if (waiting >= HANDSHAKE_REPLY_SIZE) {
        if (ProcessBLTHandshakeData2(0)) {
          DebugOutputConsole->Output("Socket(%d): Handshake completed.\n", socket_id);
          return HANDSHAKE_DONE;
        }
        DebugOutputConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n",
                                   socket_id);
        Close();
        return HANDSHAKE_FAILED;
      }
      if (timed_out) {
        DebugOutputConsole->Output(
            "Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", socket_id,
            static_cast<long long>(handshake_start), static_cast<long long>(now));
        Close();
        return HANDSHAKE_FAILED;
      }
      break;
    }
    case HANDSHAKE_WAIT_UPGRADE: {
      const int32_t waiting = BytesAvailable();
      DebugOutputConsole->Output("Socket(%d): Waiting for websocket handshake (have %d, need %d)\n",
                                 socket_id, waiting, kUpgradeAnswerMin);
      // At least the 13 bytes of "HTTP/1.1 101 " must be waiting before the answer is parsed.
      if (waiting >= kUpgradeAnswerMin) {
        const int32_t upgraded = ReadWebSocketUpgradeResponse(0, framed_handshake);
        if (upgraded == 0) return HANDSHAKE_FAILED;
        DebugOutputConsole->Output("Socket(%d): WebSocket handshake completed.\n", socket_id);
        if (!framed_handshake) return HANDSHAKE_DONE;
        handshake_start = now;
        // The greeting arrived together with the upgrade answer and the login has already been
        // sent, so only the reply remains.
        if (upgraded == 2) {
          DebugOutputConsole->Output(
              "Socket(%d): Handshake step 1 completed (was after WS handshake).\n", socket_id);
          handshake_state = HANDSHAKE_WAIT_REPLY;
        } else {
          handshake_state = HANDSHAKE_WAIT_GREETING;
        }
      } else if (timed_out) {
        DebugOutputConsole->Output(
            "Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n", socket_id,
            static_cast<long long>(handshake_start), static_cast<long long>(now));
        Close();
        return HANDSHAKE_FAILED;
      }
      break;
    }
    default:
      break;
  }
  DebugOutputConsole->Output("ProcessBLTHandshake returning BLT_HANDSHAKE_PENDING %d\n",
                             socket_id);
  return HANDSHAKE_PENDING;
}

// Checks that the peer's greeting matches HANDSHAKE_GREETING byte for byte, then sends the login.
// The greeting is taken from the arguments when given (as after a WebSocket upgrade), else read
// with ReadSync.
bool kkSocket::ProcessBLTHandshakeData1(int32_t timeout, const uint8_t* greeting, int32_t count) {
  if (greeting == nullptr) count = ReadSync(timeout, HANDSHAKE_GREETING_SIZE, &greeting);
  if (count != HANDSHAKE_GREETING_SIZE || greeting == nullptr ||
      std::memcmp(greeting, HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE) != 0) {
    // A count of 0 or less covers a timed-out read and one from a closed socket.
    if (count <= 0 || greeting == nullptr) {
      DebugOutputConsole->Output(
          "Process Handshake failed size %d expected %d returned NULL buffer\n", count,
          HANDSHAKE_GREETING_SIZE);
    } else {
      // The peer's bytes, cut at their first zero or at the count.
      char text[HANDSHAKE_GREETING_SIZE + 1] = {};
      // The copy is bounded by the greeting size, and the zero-filled array keeps the text
      // terminated.
      std::memcpy(text, greeting, size_t(count < HANDSHAKE_GREETING_SIZE ? count
                                                                         : HANDSHAKE_GREETING_SIZE));
      DebugOutputConsole->Output("Process Handshake failed size %d expected %d returned %s\n",
                                 count, HANDSHAKE_GREETING_SIZE, text);
    }
    return false;
  }
  // The login is four words: two signature words, its own size, and a zero.
  uint8_t login[HANDSHAKE_LOGIN_SIZE];
  Wire_WriteU32(login, HANDSHAKE_LOGIN_WORD1);
  Wire_WriteU32(login + 4, HANDSHAKE_LOGIN_WORD2);
  Wire_WriteU32(login + 8, uint32_t(HANDSHAKE_LOGIN_SIZE));
  Wire_WriteU32(login + 12, 0);
  if (IsWebSocket()) {
    // Sent as one frame without the packet header, the same way the server's reply arrives as one
    // frame.
    SendWebSocketFrame(login, HANDSHAKE_LOGIN_SIZE, false);
  } else {
    Send(login, HANDSHAKE_LOGIN_SIZE);
  }
  return true;
}

// Reads the reply and accepts it only when the count is exact and its three words are the two
// signature words and the reply size.
bool kkSocket::ProcessBLTHandshakeData2(int32_t timeout) {
  const uint8_t* reply = nullptr;
  const int32_t count = ReadSync(timeout, HANDSHAKE_REPLY_SIZE, &reply);
  uint32_t words[3] = {0, 0, 0};
  // Only words fully received are read: a 6-byte reply fills words[0] alone.
  for (int32_t i = 0; i < 3 && (i + 1) * 4 <= count; ++i) words[i] = Wire_ReadU32(reply + i * 4);
  if (count == HANDSHAKE_REPLY_SIZE && words[0] == HANDSHAKE_REPLY_WORD1 &&
      words[1] == HANDSHAKE_REPLY_WORD2 && words[2] == uint32_t(HANDSHAKE_REPLY_SIZE)) {
    DebugOutputConsole->Output("ProcessBLTHandshakeData2 returning true %d\n", socket_id);
    return true;
  }
  // Words not received show as 0.
  DebugOutputConsole->Output(
      "ProcessBLTHandshakeData2 failed size %d expected %d SIG1 %d SIG2 %d Size %d\n", count,
      HANDSHAKE_REPLY_SIZE, int32_t(words[0]), int32_t(words[1]), int32_t(words[2]));
  return false;
}

// Reads count bytes, or on a WebSocket one frame whose payload is the result. It serves the
// program's servers between 5 ms waits until the timeout. A timeout of 0 or less makes exactly one
// attempt, and the returned bytes stay valid only until the next read.
int32_t kkSocket::ReadSync(int32_t timeout, int32_t count, const uint8_t** bytes) {
  *bytes = nullptr;
  const int64_t start = Network_Now();
  // On a WebSocket the bytes come in one frame from the server: its payload
  // is the result once the frame is whole.
  const bool framed = IsWebSocket() && handshake_state != HANDSHAKE_WAIT_UPGRADE;
  // Adds the unmasked server frame header: 2 bytes for a payload up to 125, else 4 with the 16-bit
  // length. A 16-byte reply reads up to 18 bytes, so bytes behind the frame stay in the socket.
  const int32_t limit = framed ? count + (count <= 125 ? 2 : 4) : count;
  for (;;) {
    const int32_t got = ReadAvailable(limit);
    if (got > 0 && !framed) {
      *bytes = receive_buffer;
      return got;
    }
    if (got > 0) {
      int32_t cursor = 0;
      int32_t length = 0;
      if (NextMessage(&cursor, got, bytes, &length)) return length;
      *bytes = nullptr;
      if (ws_ended) return 0;
    }
    // Serving the program's own servers here lets a connect to a server in the same program get
    // its greeting during the wait.
    Network_ProcessServers();
    if (timeout <= 0) return 0;
    // The timeout is in milliseconds and the clock in microseconds.
    if (Network_Now() - start > int64_t(timeout) * 1000) {
      DebugOutputConsole->Output("Socket(%d): Synchronous read timed out.\n", socket_id);
      return 0;
    }
    if (os_socket == PLAT_SOCKET_INVALID) return 0;
    PlatNet_Wait(os_socket, true, false, kWaitSliceMs);
  }
}

// Fills receive_buffer from its start, overwriting what an earlier call left there, until limit
// bytes are in or none are waiting.
int32_t kkSocket::ReadAvailable(int32_t limit) {
  if (receive_buffer == nullptr || os_socket == PLAT_SOCKET_INVALID) return 0;
  int32_t total = 0;
  while (total < limit) {
    const int32_t waiting = BytesAvailable();
    if (waiting <= 0) break;
    // Grows with 16384 bytes of slack: 4000 waiting with a total of 0 and a capacity of 1024 grows
    // it to 20384.
    if (waiting > receive_capacity - total) {
      Grow(&receive_buffer, &receive_capacity, total + waiting + 16384);
    }
    const int32_t room = receive_capacity - total;
    // Never reads past limit, so later bytes stay queued in the OS socket.
    const int32_t want = limit - total < room ? limit - total : room;
    const int32_t got = Read(receive_buffer + total, want);
    if (got <= 0) break;
    total += got;
  }
  return total;
}

// Returns false when nothing was read, or when a server's connection has ended so the server drops
// it; otherwise true.
bool kkSocket::ReadStream(kkServer* reader) {
  const int32_t waiting = BytesAvailable();
  if (waiting <= 0) return false;
  const int32_t count = ReadAvailable(waiting);
  if (count <= 0) return false;
  int32_t cursor = 0;
  const uint8_t* start = nullptr;
  int32_t length = 0;
  while (NextMessage(&cursor, count, &start, &length)) {
    // A delivery that released this socket ends the read at once.
    if (!CutMessage(start, length, reader)) return true;
  }
  if (ws_ended) {
    // A peer that broke the framing is cut off, and one that closed is let
    // go: a server drops its client, a client socket closes.
    if (reader != nullptr) return false;
    Close();
  }
  return true;
}

// With in_partial the tail already lies inside partial_buffer, so memmove shifts it to the front
// without growing. Otherwise the block is grown first and the bytes are copied in.
void kkSocket::HoldPartial(const uint8_t* bytes, int32_t count, bool in_partial) {
  if (in_partial) {
    std::memmove(partial_buffer, bytes, size_t(count));
  } else {
    Grow(&partial_buffer, &partial_capacity, count);
    std::memcpy(partial_buffer, bytes, size_t(count));
  }
  partial_pending = count;
}

// A server decides per client and may release this socket; a lone socket posts a data event, and a
// refusal from DeliverData does not stop the cut.
bool kkSocket::Deliver(const uint8_t* bytes, int32_t count, kkServer* reader) {
  if (reader != nullptr) return reader->HandleClientData(this, bytes, count);
  DeliverData(count, bytes);
  return true;
}

// Puts any held tail in front of the new bytes, then delivers whole packets one by one. A packet
// not yet complete, or a short tail that may start a header, is held in partial_buffer for the
// next read.
bool kkSocket::CutMessage(const uint8_t* bytes, int32_t count, kkServer* reader) {
  const uint8_t* cursor = bytes;
  int64_t left = count;
  const bool in_partial = partial_pending > 0;
  if (in_partial) {
    Grow(&partial_buffer, &partial_capacity, partial_pending + count);
    // An empty WebSocket message may come without bytes behind it.
    if (count > 0) std::memcpy(partial_buffer + partial_pending, bytes, size_t(count));
    cursor = partial_buffer;
    left = int64_t(partial_pending) + count;
    // Cleared now; HoldPartial sets it again if a tail stays behind.
    partial_pending = 0;
  }
  while (left > 0) {
    if (left < PACKET_HEADER_SIZE) {
      if (MayBecomeHeader(cursor, int32_t(left))) {
        HoldPartial(cursor, int32_t(left), in_partial);
        return true;
      }
      return Deliver(cursor, int32_t(left), reader);
    }
    const int64_t packet = PacketLength(cursor);
    if (packet < 0) return Deliver(cursor, int32_t(left), reader);
    // The packet is not complete yet, for example a header naming 112 bytes with 40 received, so
    // the tail waits for the rest.
    if (packet > left) {
      HoldPartial(cursor, int32_t(left), in_partial);
      return true;
    }
    if (!Deliver(cursor, int32_t(packet), reader)) return false;
    cursor += packet;
    left -= packet;
  }
  return true;
}

void kkSocket::ReadDatagrams() {
  // Asked while one is readable rather than while bytes are waiting: an
  // empty datagram, which reports none, is read and dropped instead of
  // holding back those behind it. A flood leaves the rest for the next pass.
  for (int32_t n = 0; n < kDatagramsPerPass && PlatNet_Wait(os_socket, true, false, 0) == 1; ++n) {
    // Grows in 32768-byte steps until the waiting datagram fits.
    while (BytesAvailable() > receive_capacity) {
      Grow(&receive_buffer, &receive_capacity, receive_capacity + 32768);
    }
    char sender[64] = {};
    int32_t sender_port = 0;
    const int32_t got = ReadFrom(receive_buffer, receive_capacity, sender, &sender_port);
    if (got < 0) return;
    // The datagram kinds over a TCP socket end at the peer's end of stream.
    if (got == 0 && kind != SOCKET_KIND_UDP) return;
    if (got == 0) continue;
    // The last sender becomes the peer, which later replies and events see.
    std::memcpy(peer_address, sender, sizeof peer_address);
    port = sender_port;
    if (!reliable) {
      DeliverData(got, receive_buffer);
      continue;
    }
    // ReliableUDP_ProcessIncoming returns the payload's offset, or a negative value when nothing
    // is to be delivered.
    const int32_t from =
        ReliableUDP_ProcessIncoming(socket_id, receive_buffer, got, peer_address, port);
    // The check and the number took the bytes before the payload.
    if (from >= 0) DeliverData(got - from, receive_buffer + from);
  }
}

// Copies the bytes into delivery_buffer. When they start with a framed header, only the payload it
// names is kept, and that goes into a new fixed buffer posted in a data event.
bool kkSocket::DeliverData(int32_t length, const uint8_t* bytes) {
  if (bytes == nullptr) bytes = receive_buffer;
  if (g_network_debug) {
    DebugOutputConsole->Output("RCV : ");
    Console_HexDump(bytes, length);
  }
  Grow(&delivery_buffer, &delivery_capacity, length);
  if (length > 0) std::memcpy(delivery_buffer, bytes, size_t(length));
  const uint8_t* data = delivery_buffer;
  if (length >= PACKET_HEADER_SIZE && Wire_ReadU32(data) == PACKET_MAGIC &&
      Wire_ReadU32(data + 4) == uint32_t(PACKET_HEADER_SIZE)) {
    const uint32_t payload = Wire_ReadU32(data + 8);
    // A payload shorter than received drops the extra bytes. With 30 bytes received and a 12-byte
    // header, a payload word of 10 delivers 10 bytes, while 20 is refused.
    if (payload > uint32_t(length - PACKET_HEADER_SIZE)) {
      DebugOutputConsole->Output(
          "Socket(%d): packet of %u bytes refused: only %d bytes were received\n", socket_id,
          payload, length - PACKET_HEADER_SIZE);
      return false;
    }
    length = int32_t(payload);
    data += PACKET_HEADER_SIZE;
  }
  const int32_t buffer = Buffer_Create(length, BUFFER_FIXED, 1);
  IBuffer* target = Buffer_Get(buffer);
  if (target == nullptr) return false;
  if (length > 0) std::memcpy(target->data, data, size_t(length));
  Network_PostDataEvent(socket_id, buffer, length);
  return true;
}

// Prefixes the framed header (magic, header size, payload length) and sends the whole packet in
// one Send, returning its result.
int32_t kkSocket::SendPacket(const void* bytes, int32_t n) {
  if (g_network_debug) {
    DebugOutputConsole->Output("WRI : ");
    Console_HexDump(static_cast<const uint8_t*>(bytes), n);
  }
  Grow(&send_buffer, &send_capacity, n + PACKET_HEADER_SIZE);
  Wire_WriteU32(send_buffer, PACKET_MAGIC);
  Wire_WriteU32(send_buffer + 4, uint32_t(PACKET_HEADER_SIZE));
  Wire_WriteU32(send_buffer + 8, uint32_t(n));
  if (n > 0) std::memcpy(send_buffer + PACKET_HEADER_SIZE, bytes, size_t(n));
  return Send(send_buffer, n + PACKET_HEADER_SIZE);
}

int32_t kkSocket::SendDatagram(const char* host, int32_t to_port, const void* bytes, int32_t n,
                               bool with_header) {
  const int32_t header = with_header ? PACKET_HEADER_SIZE : 0;
  Grow(&send_buffer, &send_capacity, n + header);
  if (with_header) {
    Wire_WriteU32(send_buffer, PACKET_MAGIC);
    Wire_WriteU32(send_buffer + 4, uint32_t(PACKET_HEADER_SIZE));
    Wire_WriteU32(send_buffer + 8, uint32_t(n));
  }
  if (n > 0) std::memcpy(send_buffer + header, bytes, size_t(n));
  const int32_t result = SendTo(host, to_port, send_buffer, n + header);
  // On success this returns the bytes handed over, header included, rather than SendTo's own
  // count.
  return result < 0 ? result : n + header;
}
