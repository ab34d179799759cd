// WebSocket connections (RFC 6455, version 13) over a stream socket: the
// client's upgrade request and its reading of the answer, the server's
// checks of a request and its answer, and the frames in both directions.
// Every message sent is one binary frame (pings and closes are answered);
// received frames and fragmented messages become one message each for the
// packet cutter.
//
// The peer is untrusted: a frame or a reassembled message longer than
// WEBSOCKET_MAX_MESSAGE cuts the connection, and the client accepts an
// upgrade only with the accept value its own key calls for.
#include <cstdio>
#include <cstring>

#include "runner/base/base64.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/sha1.h"
#include "runner/io/network_wire.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

enum Opcode : uint8_t {
  OPCODE_CONTINUATION = 0,
  OPCODE_TEXT = 1,
  OPCODE_BINARY = 2,
  OPCODE_CLOSE = 8,
  OPCODE_PING = 9,
  OPCODE_PONG = 10,
};

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr int32_t kAnswerLimit = 65536;
constexpr int32_t kWaitSliceMs = 5;
constexpr int32_t kFrameHeadMax = 14;

void Grow(uint8_t** block, int32_t* capacity, int64_t needed) {
  if (needed <= *capacity) return;
  *block = static_cast<uint8_t*>(MM_ReAlloc(*block, uint64_t(needed)));
  *capacity = int32_t(needed);
}

// Payload byte i is combined with key byte i mod 4; four at a time, as the
// words line up with the key from the payload's start.
void Mask(uint8_t* bytes, uint64_t n, const uint8_t key[4]) {
  uint32_t word_key;
  std::memcpy(&word_key, key, 4);
  uint64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, 4);
    word ^= word_key;
    std::memcpy(bytes + i, &word, 4);
  }
  for (; i < n; ++i) bytes[i] ^= key[i & 3];
}

// The accept value for a key: Base64 of the SHA-1 of the key and the GUID.
void AcceptValue(const char* key, int32_t key_length, char out[32]) {
  SHA1Context sha;
  SHA1_Reset(&sha);
  SHA1_Input(&sha, key, uint32_t(key_length));
  SHA1_Input(&sha, kGuid, uint32_t(sizeof kGuid - 1));
  SHA1_Result(&sha);
  uint8_t digest[20];
  for (int32_t i = 0; i < 5; ++i) {
    digest[i * 4] = uint8_t(sha.hash[i] >> 24);
    digest[i * 4 + 1] = uint8_t(sha.hash[i] >> 16);
    digest[i * 4 + 2] = uint8_t(sha.hash[i] >> 8);
    digest[i * 4 + 3] = uint8_t(sha.hash[i]);
  }
  Base64_Encode(digest, 20, out);
}

// Where the head of an HTTP answer ends ("\r\n\r\n" included), or -1.
int32_t HeadEnd(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i + 4 <= count; ++i) {
    if (std::memcmp(bytes + i, "\r\n\r\n", 4) == 0) return i + 4;
  }
  return -1;
}

bool SameNoCase(const uint8_t* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = uint8_t(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != uint8_t(y)) return false;
  }
  return true;
}

// Calls `line` with each line of the bytes (a line ends at CR or LF; CR LF
// is one end) until it returns false.
template <typename Line>
void ForEachLine(const uint8_t* bytes, int32_t count, Line line) {
  int32_t at = 0;
  while (at < count) {
    int32_t end = at;
    while (end < count && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (!line(bytes + at, end - at)) return;
    at = end;
    if (at < count && bytes[at] == '\r') ++at;
    if (at < count && bytes[at] == '\n') ++at;
  }
}

// The answer's "Sec-WebSocket-Accept" value equals the expected one (names
// of HTTP headers are compared without case, blanks around the value
// dropped).
bool AcceptMatches(const uint8_t* head, int32_t count, const char* expected) {
  static constexpr char kName[] = "Sec-WebSocket-Accept:";
  constexpr int32_t kNameLength = int32_t(sizeof kName - 1);
  const int32_t want = int32_t(std::strlen(expected));
  bool matched = false;
  ForEachLine(head, count, [&](const uint8_t* line, int32_t n) {
    if (n < kNameLength || !SameNoCase(line, kName, kNameLength)) return true;
    int32_t from = kNameLength;
    int32_t to = n;
    while (from < to && (line[from] == ' ' || line[from] == '\t')) ++from;
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
    matched = to - from == want && std::memcmp(line + from, expected, size_t(want)) == 0;
    return false;
  });
  return matched;
}

// "Request data:" and the request's bytes, printable ones as characters.
void LogRequestBytes(const uint8_t* bytes, int32_t count) {
  DebugOutputConsole->Output("Request data:");
  char chunk[64 * 3 + 1];
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = bytes[i];
    at += c >= 32 && c <= 127 ? std::snprintf(chunk + at, sizeof chunk - size_t(at), " %c", c)
                              : std::snprintf(chunk + at, sizeof chunk - size_t(at), " %02x", c);
    if (at >= int32_t(sizeof chunk) - 4) {
      DebugOutputConsole->Output("%s", chunk);
      at = 0;
    }
  }
  if (at > 0) DebugOutputConsole->Output("%s", chunk);
  DebugOutputConsole->Output("\n");
}

}  // namespace

int32_t kkSocket::SendWebSocketUpgrade(const char* host, int32_t to_port) {
  // CR LF or spaces in the host text would add lines to the request.
  if (!Network_IsHostText(host)) return -1;
  uint8_t nonce[16];
  if (!PlatNet_RandomBytes(nonce, int32_t(sizeof nonce))) {
    // Without the system's source the clock still makes keys that differ.
    const int64_t a = Network_Now();
    const int64_t b = Network_Now();
    for (int32_t i = 0; i < 8; ++i) {
      nonce[i] = uint8_t(uint64_t(a) >> (8 * i));
      nonce[8 + i] = uint8_t(uint64_t(b) >> (8 * i));
    }
  }
  Base64_Encode(nonce, int32_t(sizeof nonce), ws_key);
  char request[512];
  const int32_t n = std::snprintf(request, sizeof request,
                                  "GET / HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n",
                                  host, to_port, ws_key);
  if (n < 0 || n >= int32_t(sizeof request)) return -1;
  return Send(request, n);
}

int32_t kkSocket::ReadWebSocketUpgradeResponse(int32_t timeout, bool framed) {
  const int32_t saved_state = handshake_state;
  handshake_state = 4;
  ws_pending = ws_read = 0;
  ws_ended = false;
  const int64_t start = Network_Now();
  int32_t head = -1;
  // Reads until the answer's head is whole: a head split over reads is
  // not taken for a short one.
  while (ws_pending < kAnswerLimit) {
    const int32_t got = ReadAvailable(kAnswerLimit - ws_pending);
    if (got > 0) {
      Grow(&ws_leftover, &ws_leftover_capacity, int64_t(ws_pending) + got);
      std::memcpy(ws_leftover + ws_pending, receive_buffer, size_t(got));
      ws_pending += got;
      head = HeadEnd(ws_leftover, ws_pending);
      if (head >= 0) break;
      continue;
    }
    Network_ProcessServers();
    if (timeout <= 0) break;
    if (Network_Now() - start > int64_t(timeout) * 1000) {
      DebugOutputConsole->Output("Socket(%d): Synchronous read timed out.\n", socket_id);
      break;
    }
    if (os_socket == PLAT_SOCKET_INVALID) break;
    PlatNet_Wait(os_socket, true, false, kWaitSliceMs);
  }
  handshake_state = saved_state;
  char expected[32];
  AcceptValue(ws_key, int32_t(std::strlen(ws_key)), expected);
  const bool switched = ws_pending >= 12 && std::memcmp(ws_leftover, "HTTP/1.1 101", 12) == 0;
  if (!switched || head < 0 || !AcceptMatches(ws_leftover, head, expected)) {
    if (switched) {
      DebugOutputConsole->Output(
          "Socket(%d): WebSocket upgrade refused: 'Sec-WebSocket-Accept' does not match the key.\n",
          socket_id);
    }
    ws_pending = ws_read = 0;
    Close();
    return 0;
  }
  ws_read = head;
  if (ws_read >= ws_pending) {
    ws_pending = ws_read = 0;
    return 1;
  }
  int32_t cursor = 0;
  const uint8_t* message = nullptr;
  int32_t length = 0;
  if (framed) {
    if (NextMessage(&cursor, 0, &message, &length) &&
        ProcessBLTHandshakeData1(0, message, length)) {
      return 2;
    }
    return 1;
  }
  while (NextMessage(&cursor, 0, &message, &length)) DeliverData(length, message);
  return 1;
}

int32_t kkSocket::SendFrame(uint8_t opcode, const void* bytes, int32_t n, bool with_header) {
  const int64_t payload = int64_t(n) + (with_header ? PACKET_HEADER_SIZE : 0);
  const bool masked = server == nullptr;
  Grow(&send_buffer, &send_capacity, payload + kFrameHeadMax);
  uint8_t* out = send_buffer;
  int32_t at = 0;
  out[at++] = uint8_t(0x80 | opcode);
  const uint8_t mask_bit = masked ? 0x80 : 0x00;
  if (payload <= 125) {
    out[at++] = uint8_t(mask_bit | payload);
  } else if (payload <= 65535) {
    out[at++] = uint8_t(mask_bit | 126);
    out[at++] = uint8_t(payload >> 8);
    out[at++] = uint8_t(payload);
  } else {
    out[at++] = uint8_t(mask_bit | 127);
    for (int32_t i = 7; i >= 0; --i) out[at++] = uint8_t(uint64_t(payload) >> (8 * i));
  }
  uint8_t key[4] = {0, 0, 0, 0};
  if (masked) {
    if (!PlatNet_RandomBytes(key, 4)) {
      const uint32_t now = uint32_t(Network_Now());
      for (int32_t i = 0; i < 4; ++i) key[i] = uint8_t(now >> (8 * i));
    }
    std::memcpy(out + at, key, 4);
    at += 4;
  }
  uint8_t* body = out + at;
  if (with_header) {
    Wire_WriteU32(body, PACKET_MAGIC);
    Wire_WriteU32(body + 4, uint32_t(PACKET_HEADER_SIZE));
    Wire_WriteU32(body + 8, uint32_t(n));
  }
  if (n > 0) std::memcpy(body + (with_header ? PACKET_HEADER_SIZE : 0), bytes, size_t(n));
  if (masked) Mask(body, uint64_t(payload), key);
  return Send(send_buffer, int32_t(at + payload));
}

int32_t kkSocket::SendWebSocketFrame(const void* bytes, int32_t n, bool with_header) {
  if (g_network_debug) {
    DebugOutputConsole->Output("WRI : ");
    Console_HexDump(static_cast<const uint8_t*>(bytes), n);
  }
  return SendFrame(OPCODE_BINARY, bytes, n, with_header);
}

void kkSocket::FailWebSocket(uint64_t length) {
  DebugOutputConsole->Output(
      "Socket(%d): WebSocket message of %llu bytes refused (limit %lld), closing.\n", socket_id,
      static_cast<unsigned long long>(length), static_cast<long long>(WEBSOCKET_MAX_MESSAGE));
  ws_ended = true;
  ws_pending = ws_read = 0;
  ws_fragment_length = 0;
}

bool kkSocket::NextMessage(int32_t* cursor, int32_t end, const uint8_t** start,
                           int32_t* length) {
  if (!IsWebSocket() || state == SOCKET_STATE_UPGRADING) {
    if (*cursor >= end) return false;
    *start = receive_buffer + *cursor;
    *length = end - *cursor;
    *cursor = end;
    return true;
  }
  if (*cursor < end) {
    // Decoded frames go first, so the buffer only ever holds one frame's
    // worth of bytes besides what was just read.
    if (ws_read > 0) {
      std::memmove(ws_leftover, ws_leftover + ws_read, size_t(ws_pending - ws_read));
      ws_pending -= ws_read;
      ws_read = 0;
    }
    if (!ws_ended) {
      const int32_t count = end - *cursor;
      Grow(&ws_leftover, &ws_leftover_capacity, int64_t(ws_pending) + count);
      std::memcpy(ws_leftover + ws_pending, receive_buffer + *cursor, size_t(count));
      ws_pending += count;
    }
    *cursor = end;
  }
  return NextWebSocketMessage(start, length);
}

bool kkSocket::NextWebSocketMessage(const uint8_t** start, int32_t* length) {
  while (!ws_ended) {
    uint8_t* frame = ws_leftover + ws_read;
    const int64_t left = int64_t(ws_pending) - ws_read;
    if (left < 2) break;
    const uint8_t first = frame[0];
    const uint8_t second = frame[1];
    const bool masked = (second & 0x80) != 0;
    int32_t head = 2;
    uint64_t payload = second & 0x7F;
    if (payload == 126) head += 2;
    if (payload == 127) head += 8;
    if (masked) head += 4;
    if (left < head) break;
    if (payload == 126) {
      payload = uint64_t(frame[2]) << 8 | frame[3];
    } else if (payload == 127) {
      payload = 0;
      for (int32_t i = 0; i < 8; ++i) payload = payload << 8 | frame[2 + i];
    }
    if (payload > uint64_t(WEBSOCKET_MAX_MESSAGE)) {
      FailWebSocket(payload);
      return false;
    }
    if (left < head + int64_t(payload)) break;
    uint8_t* body = frame + head;
    if (masked) {
      uint8_t key[4];
      std::memcpy(key, body - 4, 4);
      Mask(body, payload, key);
    }
    ws_read += head + int32_t(payload);
    const uint8_t opcode = first & 0x0F;
    const bool fin = (first & 0x80) != 0;
    if (opcode == OPCODE_CLOSE) {
      if (payload >= 2) {
        DebugOutputConsole->Output("Socket(%d): Connection closed, error code %d.\n", socket_id,
                                   int32_t(body[0]) << 8 | body[1]);
      } else {
        DebugOutputConsole->Output("Socket(%d): Connection closed, no error.\n", socket_id);
      }
      // The close is answered, as RFC 6455 asks: a peer that waits for the
      // answer ends its connection at once instead of at its timeout.
      SendFrame(OPCODE_CLOSE, body, payload >= 2 ? 2 : 0, false);
      ws_pending = ws_read = 0;
      // The server side then ends the connection, as the client waits for.
      if (server != nullptr) ws_ended = true;
      return false;
    }
    if (opcode == OPCODE_PING) {
      SendFrame(OPCODE_PONG, body, int32_t(payload), false);
      continue;
    }
    if (opcode == OPCODE_PONG) continue;
    if (opcode > OPCODE_BINARY) {
      DebugOutputConsole->Output(
          "Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", socket_id,
          opcode, first, int32_t(left));
      ws_pending = ws_read = 0;
      return false;
    }
    if (fin && opcode != OPCODE_CONTINUATION) {
      *start = body;
      *length = int32_t(payload);
      return true;
    }
    if (opcode != OPCODE_CONTINUATION) ws_fragment_length = 0;
    const int64_t whole = int64_t(ws_fragment_length) + int64_t(payload);
    if (whole > WEBSOCKET_MAX_MESSAGE) {
      FailWebSocket(uint64_t(whole));
      return false;
    }
    Grow(&ws_fragments, &ws_fragment_capacity, whole);
    if (payload > 0) std::memcpy(ws_fragments + ws_fragment_length, body, size_t(payload));
    ws_fragment_length = int32_t(whole);
    if (fin) {
      // A message of empty fragments has no buffer yet.
      *start = ws_fragments != nullptr ? ws_fragments : body;
      *length = ws_fragment_length;
      ws_fragment_length = 0;
      return true;
    }
  }
  if (ws_ended) return false;
  // An incomplete frame waits at the start of the buffer for the rest.
  if (ws_read > 0) {
    std::memmove(ws_leftover, ws_leftover + ws_read, size_t(ws_pending - ws_read));
    ws_pending -= ws_read;
    ws_read = 0;
  }
  return false;
}

bool kkServer::HandleWebSocketUpgrade(kkSocket* client, const uint8_t* bytes, int32_t count) {
  const char* reason = nullptr;
  const uint8_t* key = nullptr;
  int32_t key_length = 0;
  if (count < 4 || std::memcmp(bytes, "GET", 3) != 0) {
    reason = "first packet isn't a HTTP request";
  } else {
    bool upgrade = false;
    bool connection = false;
    ForEachLine(bytes, count, [&](const uint8_t* line, int32_t n) {
      const auto* colon = static_cast<const uint8_t*>(std::memchr(line, ':', size_t(n)));
      if (colon == nullptr) return true;
      const int32_t name = int32_t(colon - line);
      const int32_t from = name + 2 < n ? name + 2 : n;
      const uint8_t* value = line + from;
      const int32_t value_length = n - from;
      auto named = [&](const char* text) {
        return int32_t(std::strlen(text)) == name && std::memcmp(line, text, size_t(name)) == 0;
      };
      if (named("Upgrade")) {
        upgrade = true;
        if (value_length < 9 || std::memcmp(value, "websocket", 9) != 0) {
          reason = "'Upgrade' is not 'websocket'";
          return false;
        }
      } else if (named("Connection")) {
        connection = true;
        bool found = false;
        for (int32_t i = 0; i + 7 <= value_length && !found; ++i) {
          found = std::memcmp(value + i, "Upgrade", 7) == 0;
        }
        if (!found) {
          reason = "'Connection' does not contain 'Upgrade'";
          return false;
        }
      } else if (named("Sec-WebSocket-Key")) {
        key = value;
        key_length = value_length;
      }
      return true;
    });
    if (reason == nullptr) {
      if (key == nullptr) {
        reason = "'Sec-WebSocket-Key' was not sent";
      } else if (!connection) {
        reason = "'Connection' was not sent";
      } else if (!upgrade) {
        reason = "'Upgrade' was not sent";
      }
    }
  }
  if (reason != nullptr) {
    DebugOutputConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->socket_id,
                               reason);
    if (count < 4 || std::memcmp(bytes, "GET", 3) != 0) LogRequestBytes(bytes, count);
    RemoveClient(client);
    FreeSocket(client);
    return false;
  }
  char accept[32];
  AcceptValue(reinterpret_cast<const char*>(key), key_length, accept);
  char answer[160];
  const int32_t n = std::snprintf(answer, sizeof answer,
                                  "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n",
                                  accept);
  client->Send(answer, n);
  DebugOutputConsole->Output(
      "Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->socket_id);
  if (raw) {
    client->state = SOCKET_STATE_CONNECTED;
    Network_PostConnectionEvent(server_id, client->socket_id, client->port, client->other_port,
                                client->peer_address, true);
  } else {
    client->state = SOCKET_STATE_GREETED;
    client->SendWebSocketFrame(HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE, false);
  }
  return true;
}
