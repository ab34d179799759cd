// Servers and the release of socket-table rows. A server's pass never
// waits: it asks which sockets are readable and services only those.
#include "runner/io/socket_server.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/network_wire.h"
#include "runner/io/socket.h"
#include "runner/io/socket_table.h"

namespace {

constexpr char kRefusal[] = "BL:BYE";
// Six bytes, the length of "BL:BYE" without its terminator.
constexpr int32_t kRefusalSize = 6;
// A flood of datagrams leaves the rest for the next pass.
constexpr int32_t kDatagramsPerPass = 1024;

// Deletes client, so the caller must not use it afterwards. The client never received a table row,
// so no row has to be released.
void Refuse(kkSocket* client) {
  client->GetPeerAddress();
  DebugOutputConsole->Output("Client Refused: %s\n", client->peer_address);
  if (client->Send(kRefusal, kRefusalSize) < kRefusalSize) {
    DebugOutputConsole->Output("send error");
  }
  client->Close();
  delete client;
}

// Whether the slot's socket is among the readable ones of the set.
bool IsReadable(const ClientSocketList& list, const bool* readable, const kkSocket* client) {
  // Compares handle values. A client whose handle never made it into set counts as not readable.
  for (int32_t i = 0; i < list.set_count; ++i) {
    if (list.set[i] == client->os_socket) return readable[i];
  }
  return false;
}

}  // namespace

// Puts the client in the first empty slot and does nothing if there is none. The handle goes into
// set separately: skipped once limit is reached, and added at most once per handle value.
void ClientSocketList::Add(kkSocket* client) {
  for (kkSocket*& slot : clients) {
    if (slot == nullptr) {
      slot = client;
      break;
    }
  }
  if (set_count >= limit) return;
  for (int32_t i = 0; i < set_count; ++i) {
    if (set[i] == client->os_socket) return;
  }
  set[set_count++] = client->os_socket;
}

// Reports false and leaves set untouched when the client is not in clients. The handle is matched
// by value, so callers must call this before closing the socket, as Disconnected does. memmove
// keeps the remaining handles in order.
bool ClientSocketList::Remove(kkSocket* client) {
  bool listed = false;
  for (kkSocket*& slot : clients) {
    if (slot == client) {
      slot = nullptr;
      listed = true;
      break;
    }
  }
  if (!listed) return false;
  for (int32_t i = 0; i < set_count; ++i) {
    if (set[i] == client->os_socket) {
      std::memmove(set + i, set + i + 1, sizeof set[0] * size_t(set_count - i - 1));
      --set_count;
      break;
    }
  }
  return true;
}

// datagram_capacity's starting size comes from the class definition; ProcessDatagram grows the
// buffer later as needed.
kkServer::kkServer(bool is_raw) : raw(is_raw) {
  datagram_buffer = static_cast<uint8_t*>(MM_Alloc(uint64_t(datagram_capacity)));
  if (!g_network_winsock_started) {
    Network_InitWinsock();
    g_network_winsock_started = true;
  }
}

kkServer::~kkServer() { Close(); }

// client_limit and kind are stored even when the kind is rejected. Kinds outside 0 to 6, and
// Bluetooth, return -1. The result of socket->Open() is not checked; only whether a handle exists.
int32_t kkServer::Open(int32_t open_kind, int32_t open_port, int32_t limit) {
  client_limit = limit;
  kind = open_kind;
  if (open_kind == SOCKET_KIND_BLUETOOTH || open_kind < 0 || open_kind >= 7) return -1;
  delete listening_socket;
  listening_socket = nullptr;
  auto* socket = new kkSocket(open_kind);
  socket->Open();
  if (socket->os_socket == PLAT_SOCKET_INVALID) {
    DebugOutputConsole->Output("Error: Can't open main server socket\n");
    delete socket;
    return -1;
  }
  int32_t result = socket->Bind(open_port);
  if (result != 0) {
    DebugOutputConsole->Output("cannot bind port ");
    delete socket;
    return result;
  }
  // Only stream kinds listen, with a backlog of 5; a datagram server is serviced straight from its
  // bound socket.
  if (SocketKind_IsStream(open_kind)) {
    result = socket->Listen(5);
    if (result != 0) {
      DebugOutputConsole->Output("cannot listen on selected port");
      delete socket;
      return result;
    }
  }
  listening_socket = socket;
  socket->port = open_port;
  client_list = new ClientSocketList;
  work_list = new ClientSocketList;
  // The listening socket joins the polled set, and its readability is what triggers AcceptClient
  // in ProcessStream.
  client_list->Add(socket);
  return 0;
}

// server_id is the table index that goes into every connection event this server posts.
void kkServer::SetId(int32_t index) {
  server_id = index;
  if (listening_socket != nullptr) listening_socket->socket_id = index;
}

void kkServer::Process() {
  if (listening_socket == nullptr) return;
  if (SocketKind_IsStream(kind)) {
    ProcessStream();
  } else {
    ProcessDatagram();
  }
}

// After an accept, the client is refused when client_count has reached client_limit or the table
// has no free row. A raw server marks it CONNECTED and reports it at once. A WebSocket server sets
// UPGRADING. Any other server sends the greeting, sets GREETED, and waits for the login in
// HandleClientData.
void kkServer::AcceptClient() {
  const PlatSocket accepted = listening_socket->Accept();
  // A failed accept takes no row and counts no client.
  if (accepted == PLAT_SOCKET_INVALID) return;
  auto* client = new kkSocket(accepted, kind, true);
  client->server = this;
  if (client_count >= client_limit) {
    Refuse(client);
    return;
  }
  const int32_t index = SocketTable_Alloc();
  if (index < 0) {
    Refuse(client);
    return;
  }
  SocketTable[index].accepted = 1;
  SocketTable[index].socket = client;
  ++client_count;
  client_list->Add(client);
  client->GetPeerAddress();
  DebugOutputConsole->Output("Client(%d) Connected: %s\n", index, client->peer_address);
  client->port = listening_socket->port;
  const bool websocket = kind == SOCKET_KIND_WEBSOCKET;
  if (!raw && !websocket) {
    client->state = SOCKET_STATE_GREETED;
    if (client->Send(HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE) < HANDSHAKE_GREETING_SIZE) {
      client_list->Remove(client);
      DebugOutputConsole->Output("send error");
    }
  }
  client->socket_id = index;
  if (websocket) {
    client->state = SOCKET_STATE_UPGRADING;
  } else if (raw) {
    client->state = SOCKET_STATE_CONNECTED;
    Network_PostConnectionEvent(server_id, index, client->port, client->other_port,
                                client->peer_address, true);
  }
}

// Port and address are copied first because FreeSocket deletes client, and the event posted at the
// end still needs them. Remove runs before Close so the handle still matches its entry in set.
void kkServer::Disconnected(kkSocket* client) {
  DebugOutputConsole->Output("Client(%d) Disconnected: %s\n", client->socket_id,
                             client->peer_address);
  const int32_t kept_port = client->port;
  const int32_t kept_other_port = client->other_port;
  char address[64];
  std::memcpy(address, client->peer_address, sizeof address);
  const int32_t state_before = client->state;
  --client_count;
  client_list->Remove(client);
  client->Close();
  client->state = SOCKET_STATE_CLOSED;
  const int32_t index = FreeSocket(client);
  // Only a client that was reported connected is reported gone.
  if (state_before == SOCKET_STATE_CONNECTED) {
    Network_PostConnectionEvent(server_id, index, kept_port, kept_other_port, address, false);
  }
}

void kkServer::ProcessStream() {
  // client_list is copied into work_list so that Add and Remove calls during the loop change
  // client_list and not the arrays being walked. readable is indexed like work_list->set.
  SocketLock lock;
  *work_list = *client_list;
  bool readable[CLIENT_LIST_LIMIT] = {};
  const int32_t ready = PlatNet_PollReadable(work_list->set, work_list->set_count, readable);
  if (ready == 0) return;
  // A poll error is logged but not returned; the loop acts only on the flags the poll set to true.
  if (ready < 0) Network_LogSocketError();
  for (kkSocket* client : work_list->clients) {
    if (client == nullptr || !IsReadable(*work_list, readable, client)) continue;
    if (client == listening_socket) {
      AcceptClient();
    } else if (!client->ReadStream(this)) {
      Disconnected(client);
    }
  }
}

// Only the listening socket is read. Each datagram overwrites its peer_address and ports, so
// HandleClientData and any event see the current sender.
void kkServer::ProcessDatagram() {
  *work_list = *client_list;
  bool readable[CLIENT_LIST_LIMIT] = {};
  if (PlatNet_PollReadable(work_list->set, work_list->set_count, readable) < 1) return;
  kkSocket* socket = listening_socket;
  if (!IsReadable(*work_list, readable, socket)) return;
  // Each datagram is asked for only while one is readable: an empty one is
  // read and dropped rather than left to block those behind it.
  for (int32_t n = 0; n < kDatagramsPerPass && PlatNet_Wait(socket->os_socket, true, false, 0) == 1;
       ++n) {
    // Grows the buffer in 32768-byte steps until it can hold the pending bytes. For example, with
    // 32768 bytes of capacity and 40000 bytes waiting, it grows once, to 65536.
    while (socket->BytesAvailable() > datagram_capacity) {
      datagram_capacity += 32768;
      datagram_buffer =
          static_cast<uint8_t*>(MM_ReAlloc(datagram_buffer, uint64_t(datagram_capacity)));
    }
    char sender[64] = {};
    int32_t sender_port = 0;
    const int32_t got = socket->ReadFrom(datagram_buffer, datagram_capacity, sender, &sender_port);
    // A read error ends the whole pass; the remaining datagrams wait for the next Process.
    if (got < 0) return;
    if (got == 0) continue;
    std::memcpy(socket->peer_address, sender, sizeof socket->peer_address);
    socket->port = sender_port;
    socket->other_port = sender_port;
    HandleClientData(socket, datagram_buffer, got);
  }
}

// Datagram kinds and connected clients go straight to DeliverData. UPGRADING clients go to the
// WebSocket upgrade. States other than GREETED ignore the bytes. A GREETED client must send at
// least 12 bytes whose three leading words match the login, or it is dropped.
bool kkServer::HandleClientData(kkSocket* client, const uint8_t* bytes, int32_t count) {
  if (!SocketKind_IsStream(kind) || client->state == SOCKET_STATE_CONNECTED) {
    client->DeliverData(count, bytes);
    return true;
  }
  if (client->state == SOCKET_STATE_UPGRADING) {
    return HandleWebSocketUpgrade(client, bytes, count);
  }
  if (client->state != SOCKET_STATE_GREETED) return true;
  if (count >= 12 && Wire_ReadU32(bytes) == HANDSHAKE_LOGIN_WORD1 &&
      Wire_ReadU32(bytes + 4) == HANDSHAKE_LOGIN_WORD2 &&
      Wire_ReadU32(bytes + 8) == uint32_t(HANDSHAKE_LOGIN_SIZE)) {
    uint8_t reply[HANDSHAKE_REPLY_SIZE];
    Wire_WriteU32(reply, HANDSHAKE_REPLY_WORD1);
    Wire_WriteU32(reply + 4, HANDSHAKE_REPLY_WORD2);
    Wire_WriteU32(reply + 8, uint32_t(HANDSHAKE_REPLY_SIZE));
    // The reply must be framed when the client is a WebSocket and sent raw otherwise.
    if (client->IsWebSocket()) {
      client->SendWebSocketFrame(reply, HANDSHAKE_REPLY_SIZE, false);
    } else {
      client->Send(reply, HANDSHAKE_REPLY_SIZE);
    }
    Network_PostConnectionEvent(server_id, client->socket_id, client->port, client->other_port,
                                client->peer_address, true);
    client->state = SOCKET_STATE_CONNECTED;
    return true;
  }
  DebugOutputConsole->Output("ERROR: login failed\n");
  // FreeSocket deletes client, so false tells the caller the object is gone.
  RemoveClient(client);
  FreeSocket(client);
  return false;
}

// Decrements client_count only when the client was actually listed, and returns false when the
// server has no list, as before Open or after Close.
bool kkServer::RemoveClient(kkSocket* client) {
  if (client_list == nullptr || !client_list->Remove(client)) return false;
  --client_count;
  return true;
}

// Only the listening socket is deleted here. Accepted clients keep their table rows until
// FreeSocket releases the server's row.
void kkServer::Close() {
  delete listening_socket;
  listening_socket = nullptr;
  delete client_list;
  delete work_list;
  client_list = work_list = nullptr;
  MM_Free(datagram_buffer);
  datagram_buffer = nullptr;
}

void Network_ProcessServers() {
  // Each in-use row that holds a server gets one non-waiting pass, all under a single lock.
  SocketLock lock;
  for (SocketSlot& slot : SocketTable) {
    if (slot.in_use != 0 && slot.server != nullptr) slot.server->Process();
  }
}

// An index out of range is logged, and a row that is already free is ignored. Freeing a server row
// first frees and deletes every accepted row whose socket that server lists, then deletes the
// server. Freeing a plain socket row removes the socket from every server's lists before closing
// and deleting it.
void FreeSocket(int32_t index) {
  if (index < 0 || index >= SOCKET_TABLE_SIZE) {
    DebugOutputConsole->Output("FreeSocket: Specified socket %d invalid\n", index);
    return;
  }
  SocketLock lock;
  SocketSlot& slot = SocketTable[index];
  if (slot.in_use == 0) return;
  slot.in_use = 0;
  slot.accepted = 0;
  if (slot.server != nullptr) {
    for (SocketSlot& row : SocketTable) {
      if (row.accepted == 0 || row.socket == nullptr || !slot.server->RemoveClient(row.socket)) {
        continue;
      }
      row.accepted = 0;
      row.in_use = 0;
      delete row.socket;
      row.socket = nullptr;
    }
    delete slot.server;
  } else if (slot.socket != nullptr) {
    for (SocketSlot& row : SocketTable) {
      if (row.in_use != 0 && row.server != nullptr) row.server->RemoveClient(slot.socket);
    }
    slot.socket->Close();
    slot.socket->state = SOCKET_STATE_CLOSED;
    delete slot.socket;
  }
  slot.socket = nullptr;
  slot.server = nullptr;
}

// Searches in-use rows for socket and returns the index it freed, or -1. Disconnected passes that
// index on in its event.
int32_t FreeSocket(kkSocket* socket) {
  SocketLock lock;
  for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
    if (SocketTable[i].in_use != 0 && SocketTable[i].socket == socket) {
      FreeSocket(i);
      return i;
    }
  }
  return -1;
}
