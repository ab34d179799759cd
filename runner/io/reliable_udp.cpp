// Reliable UDP: one sequence counter for the program, a peer per sender
// with the numbers it sent (a ring of those waiting for acknowledgement,
// a window of those seen), and the packets sent but not yet
// acknowledged, oldest first. A poll acknowledges each peer's new numbers
// once a second (at once when half its ring waits) and resends the oldest
// packet older than three seconds.
//
// Datagrams are untrusted: one too short for its header is dropped, and so
// is one whose check does not match; senders and unacknowledged packets are
// capped, the oldest going first.
#include "runner/io/reliable_udp.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/crc32.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/network_wire.h"
#include "runner/io/socket.h"
#include "runner/io/socket_table.h"

namespace {

constexpr float kAckPeriod = 1.0f;
constexpr float kResendPeriod = 3.0f;
constexpr int32_t kPlainHeader = 8;

uint32_t g_sequence = 1;
ReliablePeer* g_peers = nullptr;
ReliablePeer* g_last_peer = nullptr;
int32_t g_peer_count = 0;
ReliablePending* g_pending = nullptr;
ReliablePending* g_last_pending = nullptr;
int32_t g_pending_count = 0;

float Age(int64_t now, int64_t then) { return float(now - then) / 1000000.0f; }

int32_t Waiting(const ReliablePeer* peer) {
  return (int32_t(peer->next) - int32_t(peer->ack_start) + RELIABLE_RING) % RELIABLE_RING;
}

// The datagram's check over everything after it, written into its place.
void Seal(uint8_t* datagram, int32_t size) {
  Wire_WriteU32(datagram, Crc32_Buffer(datagram + 4, size - 4));
}

uint8_t* NewDatagram(uint32_t type, uint32_t sequence, const uint8_t* body, int32_t size) {
  auto* datagram = static_cast<uint8_t*>(MM_Alloc(uint64_t(size) + RELIABLE_HEADER_SIZE));
  Wire_WriteU32(datagram, 0);
  Wire_WriteU32(datagram + 4, type);
  Wire_WriteU32(datagram + 8, sequence);
  if (size > 0) std::memcpy(datagram + RELIABLE_HEADER_SIZE, body, size_t(size));
  Seal(datagram, size + RELIABLE_HEADER_SIZE);
  return datagram;
}

void Unlink(ReliablePending* record) {
  (record->prev != nullptr ? record->prev->next : g_pending) = record->next;
  (record->next != nullptr ? record->next->prev : g_last_pending) = record->prev;
  record->prev = record->next = nullptr;
}

void Append(ReliablePending* record) {
  record->prev = g_last_pending;
  record->next = nullptr;
  (g_last_pending != nullptr ? g_last_pending->next : g_pending) = record;
  g_last_pending = record;
}

void FreePeer(ReliablePeer* peer) {
  (peer->prev_peer != nullptr ? peer->prev_peer->next_peer : g_peers) = peer->next_peer;
  (peer->next_peer != nullptr ? peer->next_peer->prev_peer : g_last_peer) = peer->prev_peer;
  MM_Free(peer->address);
  delete peer;
  --g_peer_count;
}

// Whether the number was seen before, marking it seen. Numbers from one
// sender rise (its counter serves every peer and its acknowledgements, so
// they rise with gaps) and may arrive in any order; the window slides up
// with the newest.
enum class Seen { kNew, kRepeat, kTooOld };
Seen MarkSeen(ReliablePeer* peer, uint32_t number) {
  constexpr uint32_t kMask = RELIABLE_WINDOW - 1;
  const int32_t ahead = int32_t(number - peer->newest);
  if (ahead > 0) {
    if (ahead >= RELIABLE_WINDOW) {
      std::memset(peer->seen, 0, sizeof peer->seen);
    } else {
      // The numbers the window takes in reuse the bits of those it leaves.
      for (uint32_t n = peer->newest + 1; n != number + 1; ++n) {
        peer->seen[(n & kMask) / 64] &= ~(uint64_t(1) << (n % 64));
      }
    }
    peer->newest = number;
  } else if (-int64_t(ahead) >= RELIABLE_WINDOW) {
    return Seen::kTooOld;
  }
  uint64_t& word = peer->seen[(number & kMask) / 64];
  const uint64_t bit = uint64_t(1) << (number % 64);
  if ((word & bit) != 0) return Seen::kRepeat;
  word |= bit;
  return Seen::kNew;
}

void Acknowledge(ReliablePeer* peer, int64_t now) {
  int32_t size = 0;
  uint8_t* list = ReliableUDP_BuildAckList(peer, &size);
  if (list == nullptr) return;
  ReliableUDP_SendAck(peer->socket_id, peer->address, peer->port, list, size);
  MM_Free(list);
  peer->ack_start = peer->next;
  peer->last_ack = now;
}

}  // namespace

int32_t ReliableUDP_SendRaw(int32_t socket_id, const char* address, int32_t port,
                            const uint8_t* bytes, int32_t size) {
  kkSocket* socket = SocketTable_SocketOf(socket_id);
  if (socket == nullptr || bytes == nullptr) return -1;
  return socket->SendDatagram(address, port, bytes, size, false);
}

void ReliableUDP_AddPending(uint32_t sequence, uint8_t* datagram, int32_t size,
                            const char* address, int32_t port, int32_t socket_id) {
  if (g_pending_count >= RELIABLE_MAX_PENDING) ReliableUDP_RemovePending(g_pending);
  auto* record = new ReliablePending;
  record->sequence = sequence;
  record->datagram = datagram;
  record->size = size;
  record->address = String_Duplicate(address);
  record->port = port;
  record->socket_id = socket_id;
  record->send_time = Network_Now();
  Append(record);
  ++g_pending_count;
}

void ReliableUDP_RemovePending(ReliablePending* record) {
  if (record == nullptr) return;
  Unlink(record);
  MM_Free(record->datagram);
  MM_Free(record->address);
  delete record;
  --g_pending_count;
}

int32_t ReliableUDP_SendReliable(int32_t socket_id, const char* address, int32_t port,
                                 const uint8_t* bytes, int32_t size) {
  const uint32_t sequence = g_sequence++;
  uint8_t* datagram = NewDatagram(RELIABLE_NUMBERED, sequence, bytes, size);
  const int32_t whole = size + RELIABLE_HEADER_SIZE;
  const int32_t sent = ReliableUDP_SendRaw(socket_id, address, port, datagram, whole);
  // Kept whether or not the first send went: the resend may succeed.
  ReliableUDP_AddPending(sequence, datagram, whole, address, port, socket_id);
  if (sent > RELIABLE_HEADER_SIZE) return sent - RELIABLE_HEADER_SIZE;
  if (sent >= 0) return -4;
  return sent;
}

void ReliableUDP_SendAck(int32_t socket_id, const char* address, int32_t port,
                         const uint8_t* list, int32_t size) {
  const uint32_t sequence = g_sequence++;
  uint8_t* datagram = NewDatagram(RELIABLE_ACK, sequence, list, size);
  const int32_t whole = size + RELIABLE_HEADER_SIZE;
  ReliableUDP_SendRaw(socket_id, address, port, datagram, whole);
  ReliableUDP_AddPending(sequence, datagram, whole, address, port, socket_id);
}

ReliablePeer* ReliableUDP_FindPeer(int32_t socket_id, const char* address, int32_t port) {
  for (ReliablePeer* peer = g_peers; peer != nullptr; peer = peer->next_peer) {
    if (peer->port == port && peer->socket_id == socket_id &&
        std::strcmp(peer->address, address) == 0) {
      return peer;
    }
  }
  return nullptr;
}

bool ReliableUDP_RegisterReceived(int32_t socket_id, const char* address, int32_t port,
                                  uint32_t number) {
  ReliablePeer* peer = ReliableUDP_FindPeer(socket_id, address, port);
  if (peer == nullptr) {
    if (g_peer_count >= RELIABLE_MAX_PEERS) FreePeer(g_peers);
    peer = new ReliablePeer;
    peer->address = String_Duplicate(address);
    peer->port = port;
    peer->socket_id = socket_id;
    peer->last_ack = Network_Now();
    peer->newest = number;
    peer->prev_peer = g_last_peer;
    (g_last_peer != nullptr ? g_last_peer->next_peer : g_peers) = peer;
    g_last_peer = peer;
    ++g_peer_count;
  }
  const Seen seen = MarkSeen(peer, number);
  if (seen == Seen::kRepeat) {
    DebugOutputConsole->Output("Already received packet %d from %s:%d\n", int32_t(number), address,
                               port);
    return false;
  }
  if (seen == Seen::kTooOld) {
    DebugOutputConsole->Output(
        "RELY: packet %d from %s:%d is too old to tell from a repeat, discarding!\n",
        int32_t(number), address, port);
  }
  peer->received[peer->next] = number;
  peer->next = uint8_t((peer->next + 1) % RELIABLE_RING);
  // Half a ring waiting is acknowledged at once: a full ring would wrap to
  // nothing waiting and lose those numbers' acknowledgement.
  if (Waiting(peer) >= RELIABLE_RING / 2) Acknowledge(peer, Network_Now());
  return seen == Seen::kNew;
}

uint8_t* ReliableUDP_BuildAckList(const ReliablePeer* peer, int32_t* size) {
  const int32_t count = Waiting(peer);
  *size = 0;
  if (count == 0) return nullptr;
  auto* list = static_cast<uint8_t*>(MM_Alloc(uint64_t(count) * 4));
  for (int32_t i = 0; i < count; ++i) {
    Wire_WriteU32(list + i * 4, peer->received[(peer->ack_start + i) % RELIABLE_RING]);
  }
  *size = count * 4;
  return list;
}

int32_t ReliableUDP_ProcessIncoming(int32_t socket_id, const uint8_t* datagram, int32_t length,
                                    const char* address, int32_t port) {
  if (length < kPlainHeader) {
    DebugOutputConsole->Output("RELY: short packet from %s:%d (%d bytes), discarding!\n", address,
                               port, length);
    return -1;
  }
  if (Wire_ReadU32(datagram) != Crc32_Buffer(datagram + 4, length - 4)) {
    DebugOutputConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n",
                               address, port);
    return -1;
  }
  const uint8_t type = datagram[4];
  if (type == RELIABLE_PLAIN) return kPlainHeader;
  if (type != RELIABLE_NUMBERED && type != RELIABLE_ACK) {
    DebugOutputConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n",
                               address, port);
    return -1;
  }
  if (length < RELIABLE_HEADER_SIZE) {
    DebugOutputConsole->Output("RELY: short packet from %s:%d (%d bytes), discarding!\n", address,
                               port, length);
    return -1;
  }
  if (!ReliableUDP_RegisterReceived(socket_id, address, port, Wire_ReadU32(datagram + 8))) {
    return -1;
  }
  if (type == RELIABLE_NUMBERED) return RELIABLE_HEADER_SIZE;
  const int32_t numbers = (length - RELIABLE_HEADER_SIZE) / 4;
  for (int32_t i = 0; i < numbers; ++i) {
    const uint32_t number = Wire_ReadU32(datagram + RELIABLE_HEADER_SIZE + i * 4);
    for (ReliablePending* record = g_pending; record != nullptr; record = record->next) {
      if (record->sequence == number) {
        ReliableUDP_RemovePending(record);
        break;
      }
    }
  }
  return -1;
}

void ReliableUDP_Update() {
  SocketLock lock;
  int64_t now = Network_Now();
  for (ReliablePeer* peer = g_peers; peer != nullptr; peer = peer->next_peer) {
    if (Age(now, peer->last_ack) > kAckPeriod && Waiting(peer) > 0) Acknowledge(peer, now);
  }
  now = Network_Now();
  while (g_pending != nullptr && Age(now, g_pending->send_time) > kResendPeriod) {
    ReliablePending* record = g_pending;
    Unlink(record);
    const int32_t sent = ReliableUDP_SendRaw(record->socket_id, record->address, record->port,
                                             record->datagram, record->size);
    if (sent < 0) {
      Append(record);
      ReliableUDP_RemovePending(record);
      continue;
    }
    record->send_time = now;
    Append(record);
    break;
  }
}

void ReliableUDP_FreeAll() {
  SocketLock lock;
  while (g_pending != nullptr) ReliableUDP_RemovePending(g_pending);
  while (g_peers != nullptr) FreePeer(g_peers);
  g_sequence = 1;
}

int32_t ReliableUDP_PeerCount() { return g_peer_count; }

int32_t ReliableUDP_PendingCount() { return g_pending_count; }
