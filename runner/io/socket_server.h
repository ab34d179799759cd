// Servers: a listening socket and the connections it accepts, serviced once
// per frame: accepting, refusing beyond the client limit ("BL:BYE"), the
// server side of the connection handshake, reading clients and noticing
// their disconnection; datagram servers; and the release of table rows,
// which takes servers and their clients into account.
#pragma once

#include <cstdint>

#include "platform/net/net_socket.h"

class kkSocket;

constexpr int32_t SERVER_MAX_CLIENTS = 1014;
constexpr int32_t CLIENT_LIST_LIMIT = 1024;

// The listening socket first, then the accepted clients. The socket set
// keeps the OS sockets in the order they were added.
struct ClientSocketList {
  void Add(kkSocket* client);
  bool Remove(kkSocket* client);

  int32_t limit = CLIENT_LIST_LIMIT;
  int32_t set_count = 0;
  PlatSocket set[CLIENT_LIST_LIMIT] = {};
  kkSocket* clients[CLIENT_LIST_LIMIT] = {};
};

class kkServer {
 public:
  explicit kkServer(bool raw);
  ~kkServer();
  kkServer(const kkServer&) = delete;
  kkServer& operator=(const kkServer&) = delete;

  int32_t Open(int32_t kind, int32_t port, int32_t client_limit);
  void SetId(int32_t index);
  void Process();
  void ProcessStream();
  void ProcessDatagram();
  // One message of a client. False when it released the client.
  bool HandleClientData(kkSocket* client, const uint8_t* bytes, int32_t count);
  bool RemoveClient(kkSocket* client);
  // The upgrade request of a client in the upgrading state. False when it
  // was refused and the client released.
  bool HandleWebSocketUpgrade(kkSocket* client, const uint8_t* bytes, int32_t count);
  void Close();

  kkSocket* listening_socket = nullptr;
  ClientSocketList* client_list = nullptr;
  ClientSocketList* work_list = nullptr;
  uint8_t* datagram_buffer = nullptr;
  int32_t datagram_capacity = 65536;
  int32_t server_id = 0;
  bool raw = false;
  int32_t kind = 0;
  int32_t client_limit = SERVER_MAX_CLIENTS;
  int32_t client_count = 0;

 private:
  void AcceptClient();
  void Disconnected(kkSocket* client);
};

void Network_ProcessServers();
void FreeSocket(int32_t index);
int32_t FreeSocket(kkSocket* socket);
