// The socket table: 1024 rows whose index is the socket or server id that
// scripts hold, its lock "SocketMutex", and the networking events (async
// kind 68) that report connections, disconnections, data and connects.
#pragma once

#include <cstdint>

class kkSocket;
class kkServer;

constexpr int32_t SOCKET_TABLE_SIZE = 1024;
constexpr int32_t NETWORK_EVENT_KIND = 68;

enum NetworkEventType : int32_t {
  NETWORK_EVENT_CONNECTED = 1,
  NETWORK_EVENT_DISCONNECTED = 2,
  NETWORK_EVENT_DATA = 3,
  NETWORK_EVENT_CONNECT_RESULT = 4,
};

// A taken row holds a socket or a server; an accepted row holds a client of
// a server, which its server services.
struct SocketSlot {
  uint8_t in_use = 0;
  uint8_t accepted = 0;
  kkSocket* socket = nullptr;
  kkServer* server = nullptr;
};

extern SocketSlot SocketTable[SOCKET_TABLE_SIZE];
// One past the highest row ever taken since the table was made empty: the
// rows from there on are all free, so walks of the table stop there.
extern int32_t SocketTable_End;

// Re-entrant for the thread that holds it; taken before "DsMutex".
void SocketMutex_Lock();
void SocketMutex_Unlock();
class SocketLock {
 public:
  SocketLock() { SocketMutex_Lock(); }
  ~SocketLock() { SocketMutex_Unlock(); }
  SocketLock(const SocketLock&) = delete;
  SocketLock& operator=(const SocketLock&) = delete;
};

void SocketTable_Init();
// The first free row, taken; -1 when none is free.
int32_t SocketTable_Alloc();
// The socket a row stands for: its socket, or its server's listening
// socket. Null for a free row or an id outside the table.
kkSocket* SocketTable_SocketOf(int32_t id);

void Network_PostConnectionEvent(int32_t server_id, int32_t socket_id, int32_t port,
                                 int32_t other_port, const char* address, bool connected);
void Network_PostDataEvent(int32_t socket_id, int32_t buffer, int32_t size);
void Network_PostConnectResultEvent(int32_t socket_id, bool succeeded);
