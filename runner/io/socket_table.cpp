// The socket table, its lock and the networking events. Event maps are made
// empty and filled key by key, so their keys keep the table's order.
#include "runner/io/socket_table.h"

#include "runner/base/mutex.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/io/async_event.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"

// Rows are indexed by the socket or server id that scripts hold; a row counts as taken only while
// in_use is non-zero.
SocketSlot SocketTable[SOCKET_TABLE_SIZE];
int32_t SocketTable_End = 0;

namespace {

// Made on the first call and shared by every later lock and unlock.
Mutex* SocketMutex() {
  static Mutex* mutex = Mutex_CreateNamed("SocketMutex");
  return mutex;
}

// The event's map filled under "DsMutex"; posted after it is released,
// since posting takes "HttpMutex", which comes first.
template <typename Fill>
void Post(Fill fill, int32_t buffer) {
  int32_t map;
  {
    DsLock lock;
    map = DsMap_CreateWithPairs(0);
    fill(map);
  }
  // Data events hand over their buffer with the map; the others pass -1 and post the map alone.
  if (buffer >= 0) {
    Async_CreateEventWithMapAndBuffer(map, buffer, NETWORK_EVENT_KIND);
  } else {
    Async_CreateEventWithMap(map, NETWORK_EVENT_KIND);
  }
}

}  // namespace

void SocketMutex_Lock() { Mutex_Lock(SocketMutex()); }

void SocketMutex_Unlock() { Mutex_Unlock(SocketMutex()); }

void SocketTable_Init() {
  // Only the rows and the end marker are reset; the objects the rows point to are not touched.
  for (SocketSlot& slot : SocketTable) slot = SocketSlot{};
  SocketTable_End = 0;
}

int32_t SocketTable_Alloc() {
  // Held for the whole scan, so two threads cannot take the same free row.
  SocketLock lock;
  for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
    if (SocketTable[i].in_use == 0) {
      // The row is marked taken but accepted, socket and server start empty, for the caller to
      // fill.
      SocketTable[i] = SocketSlot{1, 0, nullptr, nullptr};
      // With SocketTable_End at 5, taking row 3 leaves it at 5, while taking row 5 raises it to 6.
      if (i >= SocketTable_End) SocketTable_End = i + 1;
      return i;
    }
  }
  return -1;
}

kkSocket* SocketTable_SocketOf(int32_t id) {
  // Bounds and the taken flag are checked before the row is read.
  if (id < 0 || id >= SOCKET_TABLE_SIZE || SocketTable[id].in_use == 0) return nullptr;
  const SocketSlot& slot = SocketTable[id];
  if (slot.socket != nullptr) return slot.socket;
  return slot.server != nullptr ? slot.server->listening_socket : nullptr;
}

void Network_PostConnectionEvent(int32_t server_id, int32_t socket_id, int32_t port,
                                 int32_t other_port, const char* address, bool connected) {
  // The lambda captures by reference; Post calls it at once, so the captured arguments outlive it.
  Post(
      [&](int32_t map) {
        DsMap_InsertReal(map, "type",
                         connected ? NETWORK_EVENT_CONNECTED : NETWORK_EVENT_DISCONNECTED);
        DsMap_InsertReal(map, "id", server_id);
        DsMap_InsertReal(map, "socket", socket_id);
        DsMap_InsertReal(map, "port", port);
        DsMap_InsertReal(map, "other_port", other_port);
        DsMap_InsertString(map, "ip", address);
      },
      -1);
}

void Network_PostDataEvent(int32_t socket_id, int32_t buffer, int32_t size) {
  // SocketMutex is taken before Post takes DsMutex, keeping the order the header requires while
  // the socket's fields are copied into the map.
  SocketLock lock;
  const kkSocket* socket = SocketTable_SocketOf(socket_id);
  Post(
      [&](int32_t map) {
        DsMap_InsertReal(map, "type", NETWORK_EVENT_DATA);
        DsMap_InsertReal(map, "id", socket_id);
        DsMap_InsertReal(map, "buffer", buffer);
        DsMap_InsertReal(map, "size", size);
        // A freed or unknown id still posts, with an empty ip and port 0.
        DsMap_InsertString(map, "ip", socket != nullptr ? socket->peer_address : "");
        DsMap_InsertReal(map, "port", socket != nullptr ? socket->port : 0);
      },
      buffer);
}

void Network_PostConnectResultEvent(int32_t socket_id, bool succeeded) {
  SocketLock lock;
  const kkSocket* socket = SocketTable_SocketOf(socket_id);
  Post(
      [&](int32_t map) {
        DsMap_InsertReal(map, "type", NETWORK_EVENT_CONNECT_RESULT);
        DsMap_InsertReal(map, "socket", socket_id);
        // "socket" and "id" both carry the same row id.
        DsMap_InsertReal(map, "id", socket_id);
        DsMap_InsertReal(map, "succeeded", succeeded ? 1 : 0);
        DsMap_InsertString(map, "ip", socket != nullptr ? socket->peer_address : "");
        DsMap_InsertReal(map, "port", socket != nullptr ? socket->port : 0);
      },
      -1);
}
