// The network builtins: each reads its arguments, checks the row and the
// buffer, and calls the socket layer under "SocketMutex". Lower-layer
// failures are quiet: the builtin keeps its start value or returns the
// layer's negative result, and the layer writes its own line.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_network.h"
#include "runner/io/reliable_udp.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"

namespace {

// Every socket from CreateSocket gets a receive buffer of this many bytes; Network_Poll reads only
// from rows whose socket has a receive buffer.
constexpr int32_t kReceiveBufferSize = 65536;

// The old value is freed first, so a result that held a string is released before the number goes
// in.
void SetNumber(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// The flag makes the start run once; each builtin that may need the socket library calls this
// before it touches a socket.
void StartWinsock() {
  if (g_network_winsock_started) return;
  Network_InitWinsock();
  g_network_winsock_started = true;
}

// Kinds the creating builtins take; Bluetooth is a runtime error.
bool KindAccepted(int32_t kind) {
  // Only Bluetooth is refused here; any other value passes on to the socket or server code.
  if (kind == SOCKET_KIND_BLUETOOTH) {
    VM_ReportError("Error: Bluetooth not yet implemented");
    return false;
  }
  return true;
}

// The row's own socket for the connect builtins: ids outside the table,
// free rows and server rows have none.
kkSocket* ConnectSocket(int32_t id) {
  if (id < 0 || id >= SOCKET_TABLE_SIZE || SocketTable[id].in_use == 0) return nullptr;
  return SocketTable[id].socket;
}

// The buffer's first `size` bytes, the size clipped to the buffer: a
// script cannot make a send read past the buffer's storage.
const uint8_t* SendBytes(IBuffer* buffer, int32_t* size) {
  // Worked clipping: a size of -5 becomes 0, and a size of 100 on a buffer of 64 bytes becomes 64.
  // The bytes are taken from the buffer's start, not from its read position.
  if (*size < 0) *size = 0;
  if (*size > buffer->size) *size = buffer->size;
  return buffer->data;
}

// Callers hold the socket lock. The row index is written into the socket so that it knows its own
// row; the result is -1 after a reported error.
int32_t CreateSocket(int32_t kind) {
  if (!KindAccepted(kind)) return -1;
  const int32_t index = SocketTable_Alloc();
  if (index < 0) {
    VM_ReportError("Cannot allocate any more sockets");
    return -1;
  }
  auto* socket = new kkSocket(kind);
  socket->AllocReceiveBuffer(kReceiveBufferSize);
  socket->socket_id = index;
  SocketTable[index].socket = socket;
  return index;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  StartWinsock();
  const int32_t kind = Arg_GetInt32(args, 0);
  SocketLock lock;
  const int32_t index = CreateSocket(kind);
  if (index < 0) return;
  kkSocket* socket = SocketTable[index].socket;
  // Only non-stream kinds get their system socket at creation; a stream socket is left without one
  // here.
  if (!SocketKind_IsStream(kind)) socket->CreateSocket();
  SetNumber(result, index);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  StartWinsock();
  const int32_t kind = Arg_GetInt32(args, 0);
  const int32_t port = Arg_GetInt32(args, 1);
  int32_t index;
  {
    SocketLock lock;
    index = CreateSocket(kind);
  }
  if (index < 0) return;
  kkSocket* socket = SocketTable[index].socket;
  socket->CreateSocket();
  // SOCKET_KIND_STREAM_OTHER is never bound. A failed bind gives the row back, so no half-made row
  // stays and the result stays -1.
  if (kind != SOCKET_KIND_STREAM_OTHER && socket->Bind(port) != 0) {
    FreeSocket(index);
    return;
  }
  SetNumber(result, index);
}

void CreateServer(RValue& result, RValue* args, bool raw) {
  SetNumber(result, -1);
  StartWinsock();
  const int32_t kind = Arg_GetInt32(args, 0);
  const int32_t port = Arg_GetInt32(args, 1);
  const int32_t limit = Arg_GetInt32(args, 2);
  // The limit must lie in 1..SERVER_MAX_CLIENTS inclusive. Both checks and the kind check run
  // before a row is taken, so these errors use no row.
  if (limit > SERVER_MAX_CLIENTS) {
    VM_ReportError("Maximum number of clients for server must be less than %d on this platform",
                   SERVER_MAX_CLIENTS);
    return;
  }
  if (limit < 1) {
    VM_ReportError("Maximum number of clients for server cannot be less than 1");
    return;
  }
  if (!KindAccepted(kind)) return;
  SocketLock lock;
  const int32_t index = SocketTable_Alloc();
  if (index < 0) {
    VM_ReportError("Cannot allocate anymore sockets");
    return;
  }
  auto* server = new kkServer(raw);
  SocketTable[index].server = server;
  // A failed open gives the row back; SetId runs only for a server that opened.
  if (server->Open(kind, port, limit) != 0) {
    FreeSocket(index);
    return;
  }
  server->SetId(index);
  SetNumber(result, index);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CreateServer(result, args, false);
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CreateServer(result, args, true);
}

// The connect builtins' common part: the result of the connect, or -1
// for a row without a socket of its own.
int32_t Connect(RValue* args, bool framed) {
  // Only a negative id is reported. An id past the table, a free row or a server row falls to -1
  // without a message through ConnectSocket.
  const int32_t id = Arg_GetInt32(args, 0);
  if (id < 0) {
    VM_ReportError("Illegal socket index");
    return -1;
  }
  const char* host = Arg_GetString(args, 1);
  const int32_t port = Arg_GetInt32(args, 2);
  StartWinsock();
  SocketLock lock;
  kkSocket* socket = ConnectSocket(id);
  if (socket == nullptr) return -1;
  // A raw WebSocket still makes its upgrade.
  if (framed || socket->IsWebSocket()) return ConnectWrap(socket, host, port, framed);
  return socket->Connect(host, port);
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Here a wrong argument count gives 0, while a failed connect gives the connect layer's negative
  // result.
  SetNumber(result, 0);
  if (argc != 3) {
    VM_ReportError("Illegal argument count");
    return;
  }
  SetNumber(result, Connect(args, true));
}

void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetNumber(result, -1);
  if (argc != 3) {
    VM_ReportError("Illegal argument count");
    return;
  }
  // The connect itself runs here and now; a non-negative result posts a connect-result event
  // marked as success, and the builtin returns the socket id rather than the connect's result.
  if (Connect(args, true) < 0) return;
  const int32_t id = Arg_GetInt32(args, 0);
  Network_PostConnectResultEvent(id, true);
  SetNumber(result, id);
}

void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  SetNumber(result, Connect(args, false));
}

void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  if (Connect(args, false) < 0) return;
  const int32_t id = Arg_GetInt32(args, 0);
  Network_PostConnectResultEvent(id, true);
  SetNumber(result, id);
}

// A missing socket or buffer leaves -1 without a message. A WebSocket always sends one frame, with
// the framed flag passed on; any other socket uses SendPacket when framed and Send when raw.
void Send(RValue& result, RValue* args, bool framed) {
  SetNumber(result, -1);
  const int32_t id = Arg_GetInt32(args, 0);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 1));
  int32_t size = Arg_GetInt32(args, 2);
  SocketLock lock;
  kkSocket* socket = SocketTable_SocketOf(id);
  if (socket == nullptr || buffer == nullptr) return;
  const uint8_t* bytes = SendBytes(buffer, &size);
  if (socket->IsWebSocket()) {
    SetNumber(result, socket->SendWebSocketFrame(bytes, size, framed));
  } else {
    SetNumber(result, framed ? socket->SendPacket(bytes, size) : socket->Send(bytes, size));
  }
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Send(result, args, true);
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Send(result, args, false);
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  StartWinsock();
  const int32_t id = Arg_GetInt32(args, 0);
  const int32_t port = Arg_GetInt32(args, 1);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 2));
  int32_t size = Arg_GetInt32(args, 3);
  // An unknown buffer is reported here, while an unknown socket id below only leaves -1.
  if (buffer == nullptr) {
    VM_ReportError("Illegal Buffer ID");
    return;
  }
  SocketLock lock;
  kkSocket* socket = SocketTable_SocketOf(id);
  if (socket == nullptr) return;
  const uint8_t* bytes = SendBytes(buffer, &size);
  const int32_t sent = socket->SendBroadcast(port, bytes, size);
  // SendBroadcast returning 0 counts as success and reports the clipped byte count, so 10 bytes
  // sent give 10; any other value is returned as it is.
  SetNumber(result, sent == 0 ? size : sent);
}

void Network_SendUDP(RValue& result, RValue* args, bool with_header) {
  SetNumber(result, -1);
  const int32_t id = Arg_GetInt32(args, 0);
  const char* host = Arg_GetString(args, 1);
  const int32_t port = Arg_GetInt32(args, 2);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 3));
  int32_t size = Arg_GetInt32(args, 4);
  SocketLock lock;
  kkSocket* socket = SocketTable_SocketOf(id);
  if (socket == nullptr || buffer == nullptr) return;
  const uint8_t* bytes = SendBytes(buffer, &size);
  // Only network_send_udp on a socket marked reliable goes through reliable UDP;
  // network_send_udp_raw always sends a plain datagram.
  if (with_header && socket->reliable) {
    SetNumber(result, ReliableUDP_SendReliable(id, host, port, bytes, size));
    return;
  }
  SetNumber(result, socket->SendDatagram(host, port, bytes, size, with_header));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Network_SendUDP(result, args, true);
}

void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Network_SendUDP(result, args, false);
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  StartWinsock();
  char* text = Network_ResolveToText(Arg_GetString(args, 0));
  // A null answer from the resolver becomes the empty string.
  RValue_SetString(&result, text != nullptr ? text : "");
  MM_Free(text);
}

void F_NetworkDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // No id check here: the id goes to FreeSocket as given.
  FreeSocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, 0);
  const int32_t id = Arg_GetInt32(args, 0);
  const int32_t read = Arg_GetInt32(args, 1);
  const int32_t write = Arg_GetInt32(args, 2);
  SocketLock lock;
  kkSocket* socket = SocketTable_SocketOf(id);
  // A missing socket gives 0, the same as the start value, not -1.
  if (socket != nullptr) SetNumber(result, socket->SetTimeouts(read, write));
}

// Reliable UDP is switched on a socket row; a server row is refused.
void SetReliable(int32_t id, bool on) {
  SocketLock lock;
  // An id outside the table or a free row is ignored without a message.
  if (id < 0 || id >= SOCKET_TABLE_SIZE || SocketTable[id].in_use == 0) return;
  if (SocketTable[id].server != nullptr) {
    VM_ReportError(on ? "unable to enable reliable UDP on a server it must be a socket"
                      : "unable to disable reliable UDP on a server it must be a socket");
    return;
  }
  if (SocketTable[id].socket != nullptr) SocketTable[id].socket->reliable = on;
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, 0);
  const int32_t parameter = Arg_GetInt32(args, 0);
  // Parameter 0 sets the connect timeout, 1 the asynchronous connect flag, 2 and 3 turn reliable
  // UDP on and off, and 4 sets a zero linger on a socket. Any other value gives -1 and a runtime
  // error.
  switch (parameter) {
    case 0:
      g_network_connect_timeout = Arg_GetInt32(args, 1);
      break;
    case 1:
      g_network_async_connect = Arg_GetBool(args, 1);
      break;
    case 2:
    case 3:
      SetReliable(Arg_GetInt32(args, 1), parameter == 2);
      break;
    case 4: {
      SocketLock lock;
      kkSocket* socket = SocketTable_SocketOf(Arg_GetInt32(args, 1));
      if (socket != nullptr) SetNumber(result, socket->SetLingerZero());
      break;
    }
    default:
      SetNumber(result, -1);
      VM_ReportError("network_set_config : unknown parameter");
      break;
  }
}

}  // namespace

void Network_Register() {
  // The table is cleared before the builtins that use it are registered.
  SocketTable_Init();
  static constexpr BuiltinRow kRows[] = {
      {"network_create_socket", F_NetworkCreateSocket, 1},
      {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
      {"network_create_server", F_NetworkCreateServer, 3},
      {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
      {"network_connect", F_NetworkConnect, 3},
      {"network_connect_raw", F_NetworkConnectRaw, 3},
      {"network_connect_async", F_NetworkConnectAsync, 3},
      {"network_connect_raw_async", F_NetworkConnectRawAsync, 3},
      {"network_send_packet", F_NetworkSendPacket, 3},
      {"network_send_raw", F_NetworkSendRaw, 3},
      {"network_send_broadcast", F_NetworkSendBroadcast, 4},
      {"network_send_udp", F_NetworkSendUdp, 5},
      {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
      {"network_resolve", F_NetworkResolve, 1},
      {"network_destroy", F_NetworkDestroy, 1},
      {"network_set_timeout", F_NetworkSetTimeout, 3},
      {"network_set_config", F_NetworkSetConfig, 2},
  };
  BuiltinRows_Register(kRows);
}

// One lock is held over the whole pass. Every socket gets Update first; a server row then runs
// Process, while a socket row is read only when it has a receive buffer, is not marked accepted,
// and is neither connecting nor handshaking. Reliable UDP runs once after all rows, still under
// the lock.
void Network_Poll() {
  SocketLock lock;
  for (int32_t row = 0; row < SocketTable_End; ++row) {
    SocketSlot& slot = SocketTable[row];
    if (slot.in_use == 0) continue;
    if (slot.socket != nullptr) slot.socket->Update();
    if (slot.server != nullptr) {
      slot.server->Process();
    } else if (slot.socket != nullptr && slot.socket->receive_buffer != nullptr &&
               slot.accepted == 0 && !slot.socket->connecting && !slot.socket->handshaking) {
      if (SocketKind_IsStream(slot.socket->kind)) {
        slot.socket->ReadStream(nullptr);
      } else {
        slot.socket->ReadDatagrams();
      }
    }
  }
  ReliableUDP_Update();
}

void Network_FreeAll() {
  // Every row up to SOCKET_TABLE_SIZE is freed, not only those below SocketTable_End. The lock is
  // taken and released once per row, and ReliableUDP_FreeAll runs outside it.
  for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
    SocketLock lock;
    FreeSocket(i);
  }
  ReliableUDP_FreeAll();
}
