// Reliable UDP over a client datagram socket: numbered packets resent
// until the peer acknowledges them, a CRC-32 over every datagram,
// duplicates dropped, and the numbers received acknowledged in batches.
// Everything here runs under "SocketMutex" held by the callers.
#pragma once

#include <cstdint>

// The datagram's header: check, type, sequence number (type 0 carries its
// payload from offset 8).
constexpr int32_t RELIABLE_HEADER_SIZE = 12;
enum ReliableType : uint32_t { RELIABLE_PLAIN = 0, RELIABLE_NUMBERED = 1, RELIABLE_ACK = 2 };
// Numbers received from one peer wait for acknowledgement in a ring of this
// many.
constexpr int32_t RELIABLE_RING = 255;
// Which numbers a peer sent are remembered this far below its newest one:
// far more than a sender issues while one packet waits for its resends, so
// a resend is never taken for a new packet. An older number cannot be told
// from a repeat and is dropped (and acknowledged, so that its resends end).
constexpr int32_t RELIABLE_WINDOW = 65536;
// Senders and unacknowledged packets kept at most; beyond them the oldest
// go, so spoofed senders and a silent peer cannot grow them for ever.
constexpr int32_t RELIABLE_MAX_PEERS = 1024;
constexpr int32_t RELIABLE_MAX_PENDING = 4096;

struct ReliablePeer {
  char* address = nullptr;
  int32_t port = 0;
  int32_t socket_id = 0;
  uint32_t received[RELIABLE_RING] = {};
  uint8_t ack_start = 0;
  uint8_t next = 0;
  // The newest number in serial order (wrapping), and one bit per number
  // of the window that ends with it, at the number modulo the window.
  uint32_t newest = 0;
  uint64_t seen[RELIABLE_WINDOW / 64] = {};
  ReliablePeer* prev_peer = nullptr;
  ReliablePeer* next_peer = nullptr;
  int64_t last_ack = 0;
};

struct ReliablePending {
  uint32_t sequence = 0;
  // The whole datagram, owned by the record: a buffer of the script's table
  // could be deleted or reused by a script before the resend.
  uint8_t* datagram = nullptr;
  int32_t size = 0;
  char* address = nullptr;
  int32_t port = 0;
  int32_t socket_id = 0;
  int64_t send_time = 0;
  ReliablePending* prev = nullptr;
  ReliablePending* next = nullptr;
};

// The message's bytes as one numbered packet: the send's result less the
// header, -4 when no more than the header went, a negative result as it is.
int32_t ReliableUDP_SendReliable(int32_t socket_id, const char* address, int32_t port,
                                 const uint8_t* bytes, int32_t size);
// Where the payload to deliver starts in the datagram, or -1 for none.
int32_t ReliableUDP_ProcessIncoming(int32_t socket_id, const uint8_t* datagram, int32_t length,
                                    const char* address, int32_t port);
// The acknowledgement and resend passes; the poll's last step.
void ReliableUDP_Update();
// Drops every peer and pending packet (shutdown, and tests).
void ReliableUDP_FreeAll();

bool ReliableUDP_RegisterReceived(int32_t socket_id, const char* address, int32_t port,
                                  uint32_t number);
ReliablePeer* ReliableUDP_FindPeer(int32_t socket_id, const char* address, int32_t port);
// The numbers waiting for acknowledgement, 4 bytes each, in a new block
// (MM) of *size bytes; null when none wait.
uint8_t* ReliableUDP_BuildAckList(const ReliablePeer* peer, int32_t* size);
void ReliableUDP_SendAck(int32_t socket_id, const char* address, int32_t port,
                         const uint8_t* list, int32_t size);
// The bytes as a plain datagram, without any header, as network_send_udp_raw
// sends them: the byte count, or a negative result (-1 without a socket).
int32_t ReliableUDP_SendRaw(int32_t socket_id, const char* address, int32_t port,
                            const uint8_t* bytes, int32_t size);
// Takes the datagram (MM) into a new record at the end of the list.
void ReliableUDP_AddPending(uint32_t sequence, uint8_t* datagram, int32_t size,
                            const char* address, int32_t port, int32_t socket_id);
// Unlinks the record and frees it with its datagram.
void ReliableUDP_RemovePending(ReliablePending* record);

int32_t ReliableUDP_PeerCount();
int32_t ReliableUDP_PendingCount();
