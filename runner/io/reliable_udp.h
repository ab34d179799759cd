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
// a resend is never taken for a new packet.
constexpr int32_t RELIABLE_WINDOW = 65536;
// The window moves up only to a number less than this far ahead of its
// newest. Half the window: a move keeps the upper half of what the window
// remembers, which holds every number a live sender may still be
// resending, so no single datagram (whose sender's address is not proven)
// can make the window forget them or leave the sender's next numbers
// below it. A number farther ahead, or older than the window, is dropped
// unacknowledged: a genuine one is resent, and taken once the count
// starts afresh (reliable_udp.cpp says when).
constexpr int32_t RELIABLE_REACH = RELIABLE_WINDOW / 2;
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
  // of the window that ends with it, at the number modulo the window: the
  // numbers seen, and those whose acknowledgement the peer confirmed (it
  // acknowledged ours that listed them).
  uint32_t newest = 0;
  uint64_t seen[RELIABLE_WINDOW / 64] = {};
  uint64_t confirmed[RELIABLE_WINDOW / 64] = {};
  // When the peer last confirmed one of our acknowledgements, and since
  // when numbers out of the window's reach have come while its newest
  // stood still (-1: none have).
  int64_t last_confirmed = -1;
  int64_t out_of_reach_since = -1;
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
