// Reliable UDP: one sequence counter for the program, a peer per sender
// with the numbers it sent (a ring of those waiting for acknowledgement,
// a window of those seen), and the packets sent but not yet
// acknowledged, oldest first. A poll acknowledges each peer's new numbers
// once a second (at once when half its ring waits) and resends the oldest
// packet older than three seconds.
//
// Datagrams are untrusted: one too short for its header is dropped, and so
// is one whose check does not match; a number out of the window's reach
// moves nothing; senders and unacknowledged packets are capped, the oldest
// going first.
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
constexpr float kAfreshPeriod = 3 * kResendPeriod;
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

constexpr uint32_t kWindowMask = RELIABLE_WINDOW - 1;

bool BitOf(const uint64_t* bits, uint32_t number) {
  return ((bits[(number & kWindowMask) / 64] >> (number % 64)) & 1) != 0;
}

void SetBit(uint64_t* bits, uint32_t number, bool on) {
  uint64_t& word = bits[(number & kWindowMask) / 64];
  const uint64_t bit = uint64_t(1) << (number % 64);
  word = on ? word | bit : word & ~bit;
}

// What the window makes of a number. Numbers from one sender rise (its
// counter serves every peer and its acknowledgements, so they rise with
// gaps) and may arrive in any order.
enum class Verdict { kNew, kRepeat, kTooFarAhead, kTooOld };
Verdict Judge(const ReliablePeer* peer, uint32_t number) {
  const int32_t ahead = int32_t(number - peer->newest);
  if (ahead > 0) return ahead < RELIABLE_REACH ? Verdict::kNew : Verdict::kTooFarAhead;
  if (-int64_t(ahead) >= RELIABLE_WINDOW) return Verdict::kTooOld;
  return BitOf(peer->seen, number) ? Verdict::kRepeat : Verdict::kNew;
}

// Marks a new number seen. One ahead of the newest moves the window up to
// it: the numbers it takes in reuse the bits of those it leaves.
void Take(ReliablePeer* peer, uint32_t number) {
  if (int32_t(number - peer->newest) > 0) {
    for (uint32_t n = peer->newest + 1; n != number + 1; ++n) {
      SetBit(peer->seen, n, false);
      SetBit(peer->confirmed, n, false);
    }
    peer->newest = number;
    peer->out_of_reach_since = -1;
  }
  SetBit(peer->seen, number, true);
}

// The sender counts anew: the window forgets its former numbers and ends
// at this one.
void StartAfresh(ReliablePeer* peer, uint32_t number) {
  DebugOutputConsole->Output("RELY: %s:%d numbers its packets afresh from %d\n", peer->address,
                             peer->port, int32_t(number));
  std::memset(peer->seen, 0, sizeof peer->seen);
  std::memset(peer->confirmed, 0, sizeof peer->confirmed);
  peer->newest = number;
  peer->out_of_reach_since = -1;
  SetBit(peer->seen, number, true);
}

// Whether a number the window cannot take starts the count afresh.
//
// A repeat of a number whose acknowledgement the peer confirmed does, once
// a resend period has passed since its last confirmation: a sender drops a
// packet when our acknowledgement of it arrives and confirms that
// acknowledgement only afterwards, so the same number again, later than
// any copy of the old packet still on its way, belongs to a count that
// began again (the program restarted at the same address).
//
// A number out of reach does once such numbers have come, with the newest
// standing still, for three resend periods: a live sender moves the newest
// well within that, since it numbers its acknowledgement of each of ours
// and ours are resent every three seconds until it answers. So the sender
// has restarted from numbers far below, or jumped past the reach (it sent
// that many packets elsewhere); the window then follows it. A lone
// datagram with a forged number never does this to a live sender.
bool StartsAfresh(ReliablePeer* peer, uint32_t number, Verdict verdict, int64_t now) {
  if (verdict == Verdict::kRepeat) {
    return BitOf(peer->confirmed, number) && Age(now, peer->last_confirmed) > kResendPeriod;
  }
  if (peer->out_of_reach_since < 0) {
    peer->out_of_reach_since = now;
    return false;
  }
  return Age(now, peer->out_of_reach_since) > kAfreshPeriod;
}

// Our acknowledgement reached the peer it went to, which has therefore
// stopped resending the numbers it lists.
void NoteConfirmed(ReliablePeer* peer, const ReliablePending* ack) {
  if (peer == nullptr) return;
  for (int32_t at = RELIABLE_HEADER_SIZE; at + 4 <= ack->size; at += 4) {
    const uint32_t number = Wire_ReadU32(ack->datagram + at);
    if (Judge(peer, number) == Verdict::kRepeat) SetBit(peer->confirmed, number, true);
  }
  peer->last_confirmed = Network_Now();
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
  const int64_t now = Network_Now();
  const Verdict verdict = Judge(peer, number);
  if (verdict == Verdict::kNew) {
    Take(peer, number);
  } else if (StartsAfresh(peer, number, verdict, now)) {
    StartAfresh(peer, number);
  } else {
    if (verdict == Verdict::kRepeat) {
      DebugOutputConsole->Output("Already received packet %d from %s:%d\n", int32_t(number),
                                 address, port);
    } else {
      DebugOutputConsole->Output("RELY: packet %d from %s:%d is %s, discarding!\n",
                                 int32_t(number), address, port,
                                 verdict == Verdict::kTooOld ? "too old to tell from a repeat"
                                                             : "too far ahead of the others");
    }
    return false;
  }
  peer->received[peer->next] = number;
  peer->next = uint8_t((peer->next + 1) % RELIABLE_RING);
  // Half a ring waiting is acknowledged at once: a full ring would wrap to
  // nothing waiting and lose those numbers' acknowledgement.
  if (Waiting(peer) >= RELIABLE_RING / 2) Acknowledge(peer, now);
  return true;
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
        if (record->datagram[4] == RELIABLE_ACK && record->port == port &&
            record->socket_id == socket_id && std::strcmp(record->address, address) == 0) {
          NoteConfirmed(ReliableUDP_FindPeer(socket_id, address, port), record);
        }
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
