// The socket object behind every socket id and every server's listening
// and client connections: the OS socket over platform/net, its buffers,
// connecting with the connection handshake, reading and cutting received
// bytes into messages, and handing each message to scripts as a data
// event. Everything here runs under "SocketMutex" held by the callers.
#pragma once

#include <cstdint>

#include "platform/net/net_socket.h"

class kkServer;

// The kinds of sockets and servers (the creating builtins' kind argument).
enum SocketKind : int32_t {
  SOCKET_KIND_TCP = 0,
  SOCKET_KIND_UDP = 1,
  SOCKET_KIND_BLUETOOTH = 2,  // refused by the builtins
  SOCKET_KIND_STREAM_OTHER = 3,
  SOCKET_KIND_DATAGRAM_OTHER = 4,
  SOCKET_KIND_DATAGRAM_OTHER2 = 5,
  SOCKET_KIND_WEBSOCKET = 6,
};

bool SocketKind_IsStream(int32_t kind);

// Connection states.
enum SocketState : int32_t {
  SOCKET_STATE_CLIENT = 0,
  SOCKET_STATE_GREETED = 1,    // accepted, must answer the greeting
  SOCKET_STATE_CONNECTED = 2,  // accepted and reported
  SOCKET_STATE_CLOSED = 3,
  SOCKET_STATE_UPGRADING = 4,  // accepted WebSocket client before its upgrade
};

// No WebSocket frame, nor a message put together from fragments, is taken
// longer than this: the peer is cut off instead.
constexpr int64_t WEBSOCKET_MAX_MESSAGE = 16 * 1024 * 1024;

// Module settings, kept for the whole run.
extern bool g_network_winsock_started;
extern int32_t g_network_connect_timeout;  // milliseconds
extern bool g_network_async_connect;
// "-networkdebug": every message sent and received is hex-dumped.
extern bool g_network_debug;

// The clock of connect and handshake timeouts (microseconds); tests set
// their own, null goes back to Timing_Time.
void Network_SetClock(int64_t (*clock)());
int64_t Network_Now();

int32_t Network_InitWinsock();
// A host text holds no space and no control byte: it is written into
// request lines (the WebSocket upgrade's Host line) as it stands.
bool Network_IsHostText(const char* host);
// "localhost" is 127.0.0.1; dotted text is read as it stands; other names
// go to the resolver. False when nothing resolves, and for a text that is
// no host text.
bool Network_ResolveAddress(const char* host, PlatNetAddress* address);
// A new text (MM) of the dotted address, or null.
char* Network_ResolveToText(const char* host);
void Network_LogSocketError();
// The line Network_LogSocketError writes for a code; null for codes that
// write nothing.
const char* Network_SocketErrorText(int32_t code);
void Console_HexDump(const uint8_t* bytes, int32_t count);

class kkSocket {
 public:
  explicit kkSocket(int32_t kind);
  kkSocket(PlatSocket accepted, int32_t kind, bool with_buffer);
  ~kkSocket();
  kkSocket(const kkSocket&) = delete;
  kkSocket& operator=(const kkSocket&) = delete;

  void Reset(int32_t new_kind);
  void AllocReceiveBuffer(int32_t size);
  void FreeBuffers();
  void Dispose();

  // The OS side (platform/net).
  void CreateSocket();
  int32_t Open();
  int32_t SetTimeouts(int32_t read, int32_t write);
  int32_t SetLingerZero();
  int32_t Bind(int32_t port);
  int32_t Listen(int32_t backlog);
  PlatSocket Accept();
  void Close();
  int32_t GetPeerAddress();
  int32_t Connect(const char* host, int32_t port);
  int32_t Send(const void* bytes, int32_t length);
  int32_t Read(void* buffer, int32_t size);
  // The sender's dotted text and port in the arguments.
  int32_t ReadFrom(void* buffer, int32_t size, char* sender, int32_t* sender_port);
  int32_t BytesAvailable();
  int32_t SendTo(const char* host, int32_t port, const void* bytes, int32_t length);
  int32_t SendBroadcast(int32_t port, const void* bytes, int32_t length);

  // Connections and messages.
  void Update();
  int32_t ProcessBLTHandshake();
  bool ProcessBLTHandshakeData1(int32_t timeout, const uint8_t* greeting, int32_t count);
  bool ProcessBLTHandshakeData2(int32_t timeout);
  int32_t ReadSync(int32_t timeout, int32_t count, const uint8_t** bytes);
  int32_t ReadAvailable(int32_t limit);
  bool ReadStream(kkServer* server);
  void ReadDatagrams();
  // The next message among the receive buffer's bytes from the cursor to
  // the end; the message stays valid until the next call.
  bool NextMessage(int32_t* cursor, int32_t end, const uint8_t** start, int32_t* length);
  // Cuts one message's bytes into packets and raw chunks and delivers each
  // (to the server when given). False when the delivery released this
  // socket: the caller must not touch it again.
  bool CutMessage(const uint8_t* bytes, int32_t count, kkServer* server);
  // False, with nothing posted, for bytes that are refused (a header
  // naming more bytes than were received).
  bool DeliverData(int32_t length, const uint8_t* bytes);
  int32_t SendPacket(const void* bytes, int32_t n);
  int32_t SendDatagram(const char* host, int32_t port, const void* bytes, int32_t n,
                       bool with_header);

  // WebSocket (RFC 6455): the client's upgrade and its answer, and binary
  // frames, masked on the client side.
  int32_t SendWebSocketUpgrade(const char* host, int32_t port);
  // 0 refused (the OS socket is closed), 1 upgraded, 2 upgraded with the
  // greeting that came with the answer checked and answered.
  int32_t ReadWebSocketUpgradeResponse(int32_t timeout, bool framed);
  int32_t SendWebSocketFrame(const void* bytes, int32_t n, bool with_header);
  bool IsWebSocket() const { return kind == SOCKET_KIND_WEBSOCKET; }

  PlatSocket os_socket = PLAT_SOCKET_INVALID;
  PlatSocket broadcast_socket = PLAT_SOCKET_INVALID;
  int32_t kind = SOCKET_KIND_TCP;
  int32_t state = SOCKET_STATE_CLIENT;
  bool connecting = false;
  bool handshake_after_connect = false;
  bool framed_handshake = false;
  bool handshaking = false;
  bool reliable = false;
  int32_t handshake_state = 0;
  int64_t handshake_start = 0;
  int64_t connect_start = 0;
  uint8_t* receive_buffer = nullptr;
  int32_t receive_capacity = 0;
  uint8_t* send_buffer = nullptr;
  int32_t send_capacity = 0;
  uint8_t* delivery_buffer = nullptr;
  int32_t delivery_capacity = 0;
  uint8_t* partial_buffer = nullptr;
  int32_t partial_pending = 0;
  int32_t partial_capacity = 0;
  int32_t socket_id = 0;
  char peer_address[64] = {};
  int32_t port = 0;
  int32_t other_port = 0;
  int32_t read_timeout = 120;
  int32_t write_timeout = 120;
  kkServer* server = nullptr;
  // Received frame bytes not yet decoded: read from ws_read up to
  // ws_pending.
  uint8_t* ws_leftover = nullptr;
  int32_t ws_pending = 0;
  int32_t ws_read = 0;
  int32_t ws_leftover_capacity = 0;
  uint8_t* ws_fragments = nullptr;
  int32_t ws_fragment_capacity = 0;
  int32_t ws_fragment_length = 0;
  // Set when the peer broke the framing, or closed a server's connection:
  // what it sends is dropped and the reader ends the connection.
  bool ws_ended = false;
  char ws_key[32] = {};

 private:
  bool NextWebSocketMessage(const uint8_t** start, int32_t* length);
  int32_t SendFrame(uint8_t opcode, const void* bytes, int32_t n, bool with_header);
  void FailWebSocket(uint64_t length);
  void HoldPartial(const uint8_t* bytes, int32_t count, bool in_partial);
  bool Deliver(const uint8_t* bytes, int32_t count, kkServer* server);
};

// 0 when connected (and handshaken when asked and not deferred); negative
// on failure.
int32_t ConnectWrap(kkSocket* socket, const char* host, int32_t port, bool framed_handshake);
