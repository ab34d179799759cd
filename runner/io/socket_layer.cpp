// The socket object's OS side over platform/net: construction and disposal,
// name resolution, options, bind with its retry, listen, accept, connect
// with its timeout, the byte-level sends and receives, broadcasts, and the
// lines written for socket errors.
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/socket.h"

// Set true by the kkServer constructor after its first call to Network_InitWinsock, so the
// start-up call runs once however many servers are built.
bool g_network_winsock_started = false;
// Passed as the limit of the single PlatNet_Wait in Connect, in whatever unit PlatNet_Wait takes.
int32_t g_network_connect_timeout = 50000;
// When true, Connect returns 0 straight after starting the connect, with connecting set and
// connect_start stamped, instead of waiting for it here.
bool g_network_async_connect = false;
bool g_network_debug = false;

namespace {

// Clock behind Network_Now. It is never null, because Network_SetClock falls back to Timing_Time.
int64_t (*g_clock)() = Timing_Time;

// One row per platform error code, each with a console line that already ends in a newline.
struct ErrorText {
  int32_t code;
  const char* line;
};

// Searched linearly by Network_SocketErrorText. A code missing from the table yields no line at
// all.
constexpr ErrorText kErrorTexts[] = {
    {10004, "Error (WSAEINTR): interrupted system call\n"},
    {10009, "Error (WSAEBADF): bad file number\n"},
    {10013, "Error (WSAEACCES): permission denied\n"},
    {10014, "Error (WSAEFAULT): bad address\n"},
    {10022, "Error (WSAEINVAL): invalid argument\n"},
    {10024, "Error (WSAEMFILE): too many open files\n"},
    {10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {10037, "Error (WSAEALREADY): operation already in progress\n"},
    {10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {10040, "Error (WSAEMSGSIZE): message too long\n"},
    {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {10042, "Error (WSAENOPROTOOPT): bad protocol option\n"},
    {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

void WriteDotted(const PlatNetAddress& address, char* text) {
  std::snprintf(text, 16, "%d.%d.%d.%d", address.ip[0], address.ip[1], address.ip[2],
                address.ip[3]);
}

// Leaves the field at PLAT_SOCKET_INVALID after closing, because Open, Connect and SendBroadcast
// test for that value to decide whether to open a new handle.
void CloseHandle(PlatSocket* socket) {
  PlatNet_Close(*socket);
  *socket = PLAT_SOCKET_INVALID;
}

}  // namespace

// Any kind not listed here, UDP included, takes the datagram path in kkServer::Process.
bool SocketKind_IsStream(int32_t kind) {
  return kind == SOCKET_KIND_TCP || kind == SOCKET_KIND_STREAM_OTHER ||
         kind == SOCKET_KIND_WEBSOCKET;
}

// Passing nullptr restores Timing_Time rather than storing null, so Network_Now can always call
// through g_clock.
void Network_SetClock(int64_t (*clock)()) { g_clock = clock != nullptr ? clock : Timing_Time; }

int64_t Network_Now() { return g_clock(); }

// Nothing to start on this platform; kept so callers mark the layer started
// as they always have.
int32_t Network_InitWinsock() { return 0; }

// Rejects null, empty text, spaces, control bytes and DEL. For example, "my host" fails at the
// space. Bytes at 0x80 and above are accepted.
bool Network_IsHostText(const char* host) {
  if (host == nullptr || host[0] == '\0') return false;
  for (const char* c = host; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= ' ' || byte == 0x7F) return false;
  }
  return true;
}

// "localhost" is swapped for the loopback literal so it goes through the dotted parse. Name lookup
// runs only when that parse fails. The address is zeroed first, so port is 0 on return.
bool Network_ResolveAddress(const char* host, PlatNetAddress* address) {
  if (!Network_IsHostText(host)) return false;
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  *address = PlatNetAddress{};
  return PlatNet_ParseDotted(host, address->ip) || PlatNet_Resolve(host, address->ip);
}

// Returns a String_Duplicate copy that the caller owns, or nullptr when the host is invalid or
// does not resolve.
char* Network_ResolveToText(const char* host) {
  PlatNetAddress address;
  if (!Network_ResolveAddress(host, &address)) return nullptr;
  char text[16];
  WriteDotted(address, text);
  return String_Duplicate(text);
}

// Returns nullptr for any code not in kErrorTexts.
const char* Network_SocketErrorText(int32_t code) {
  for (const ErrorText& row : kErrorTexts) {
    if (row.code == code) return row.line;
  }
  return nullptr;
}

// Codes without a table row are dropped silently.
void Network_LogSocketError() {
  const char* line = Network_SocketErrorText(PlatNet_LastError());
  if (line != nullptr) DebugOutputConsole->Output("%s", line);
}

// Prints 16 bytes per line: an 8-digit hex offset, " :: ", a " xx" for each byte, a tab, then each
// byte again. Only ASCII letters and digits are shown; every other byte prints as '.'. With count
// 20, the second line covers bytes 16 to 19 only.
void Console_HexDump(const uint8_t* bytes, int32_t count) {
  for (int32_t run = 0; run < count; run += 16) {
    const int32_t end = run + 16 < count ? run + 16 : count;
    // A full line needs 12 prefix characters, 48 hex characters, a tab, 48 more characters and the
    // terminator, 110 bytes in all, so 128 is enough.
    char line[16 * 3 + 16 * 3 + 32];
    int32_t at = std::snprintf(line, sizeof line, "%08x :: ", unsigned(run));
    for (int32_t i = run; i < end; ++i) {
      at += std::snprintf(line + at, sizeof line - size_t(at), " %02x", bytes[i]);
    }
    at += std::snprintf(line + at, sizeof line - size_t(at), "\t");
    for (int32_t i = run; i < end; ++i) {
      const uint8_t c = bytes[i];
      const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      at += std::snprintf(line + at, sizeof line - size_t(at), " %c", shown ? char(c) : '.');
    }
    DebugOutputConsole->Output("%s\n", line);
  }
}

// No OS handle exists yet; Open, CreateSocket or Connect creates one.
kkSocket::kkSocket(int32_t new_kind) { Reset(new_kind); }

// Wraps a handle already returned by Accept. with_buffer gives it a 4096-byte receive buffer,
// which is the size AcceptClient asks for.
kkSocket::kkSocket(PlatSocket accepted, int32_t new_kind, bool with_buffer) {
  Reset(new_kind);
  os_socket = accepted;
  if (with_buffer) AllocReceiveBuffer(4096);
}

kkSocket::~kkSocket() { Dispose(); }

// Overwrites every pointer and handle without freeing them, so it is only for fresh objects, as
// both constructors use it.
void kkSocket::Reset(int32_t new_kind) {
  os_socket = PLAT_SOCKET_INVALID;
  broadcast_socket = PLAT_SOCKET_INVALID;
  kind = new_kind;
  state = SOCKET_STATE_CLIENT;
  connecting = handshake_after_connect = framed_handshake = handshaking = reliable = false;
  handshake_state = 0;
  handshake_start = connect_start = 0;
  receive_buffer = send_buffer = delivery_buffer = partial_buffer = nullptr;
  receive_capacity = send_capacity = delivery_capacity = 0;
  partial_pending = partial_capacity = 0;
  socket_id = 0;
  std::memset(peer_address, 0, sizeof peer_address);
  port = other_port = 0;
  // The OS only receives these defaults when Open calls SetTimeouts.
  read_timeout = write_timeout = 120;
  server = nullptr;
  ws_leftover = ws_fragments = nullptr;
  ws_pending = ws_read = ws_leftover_capacity = 0;
  ws_fragment_capacity = ws_fragment_length = 0;
  ws_ended = false;
  std::memset(ws_key, 0, sizeof ws_key);
}

// The previous receive buffer is freed and its contents are lost.
void kkSocket::AllocReceiveBuffer(int32_t size) {
  MM_Free(receive_buffer);
  receive_buffer = static_cast<uint8_t*>(MM_Alloc(uint64_t(size)));
  receive_capacity = size;
}

// Frees only the receive, delivery and fragment buffers; the send, partial and leftover buffers
// and both handles are left for Dispose.
void kkSocket::FreeBuffers() {
  MM_Free(receive_buffer);
  MM_Free(delivery_buffer);
  MM_Free(ws_fragments);
  receive_buffer = delivery_buffer = ws_fragments = nullptr;
  receive_capacity = delivery_capacity = 0;
  ws_fragment_capacity = ws_fragment_length = 0;
}

// Run by the destructor. It frees every buffer and closes both handles, leaving all pointers null
// and both handles invalid.
void kkSocket::Dispose() {
  FreeBuffers();
  CloseHandle(&os_socket);
  CloseHandle(&broadcast_socket);
  MM_Free(send_buffer);
  MM_Free(partial_buffer);
  MM_Free(ws_leftover);
  send_buffer = partial_buffer = ws_leftover = nullptr;
  send_capacity = partial_capacity = partial_pending = 0;
  ws_pending = ws_read = ws_leftover_capacity = 0;
}

void kkSocket::CreateSocket() {
  // Unlike Open, this rejects no kind: only UDP gets a datagram socket and every other kind gets a
  // stream socket.
  os_socket = PlatNet_Open(kind == SOCKET_KIND_UDP ? PLAT_SOCKET_DATAGRAM : PLAT_SOCKET_STREAM);
}

// Accepts only TCP, WebSocket and UDP; SOCKET_KIND_STREAM_OTHER returns -1 here even though
// SocketKind_IsStream counts it as a stream. An existing handle is reused rather than replaced.
int32_t kkSocket::Open() {
  const bool stream = kind == SOCKET_KIND_TCP || kind == SOCKET_KIND_WEBSOCKET;
  if (!stream && kind != SOCKET_KIND_UDP) return -1;
  if (os_socket == PLAT_SOCKET_INVALID) {
    os_socket = PlatNet_Open(stream ? PLAT_SOCKET_STREAM : PLAT_SOCKET_DATAGRAM);
    if (os_socket == PLAT_SOCKET_INVALID) {
      DebugOutputConsole->Output("Error: Can't create socket\n");
      return -1;
    }
  }
  if (stream) {
    int32_t result = PlatNet_SetNoDelay(os_socket, true);
    if (result != 0) {
      DebugOutputConsole->Output("Error (0x%8x): Could not set socket option\n",
                                 unsigned(PlatNet_LastError()));
      return result;
    }
    result = PlatNet_SetLinger(os_socket, false, 0);
    if (result != 0) {
      DebugOutputConsole->Output("Error (0x%08x): Could not set socket option\n",
                                 unsigned(PlatNet_LastError()));
      return result;
    }
  }
  // A failure to go non-blocking is only logged; Open still goes on and returns the timeout
  // result.
  if (PlatNet_SetNonBlocking(os_socket, true) != 0) {
    DebugOutputConsole->Output("Error: Can't put socket into ASYNC mode\n");
  }
  return SetTimeouts(read_timeout, write_timeout);
}

// The values are stored even when the OS calls fail. The write timeout is set only if the read
// timeout succeeded, and the first nonzero result is returned.
int32_t kkSocket::SetTimeouts(int32_t read, int32_t write) {
  read_timeout = read;
  write_timeout = write;
  const int32_t result = PlatNet_SetReadTimeout(os_socket, read);
  return result != 0 ? result : PlatNet_SetWriteTimeout(os_socket, write);
}

// With linger on and a zero time, a standard socket close discards unsent data and resets the
// connection. Connect sets this on every outgoing socket.
int32_t kkSocket::SetLingerZero() {
  const int32_t result = PlatNet_SetLinger(os_socket, true, 0);
  if (result != 0) {
    DebugOutputConsole->Output("Error (0x%08x): Could not set socket option\n",
                               unsigned(PlatNet_LastError()));
  }
  return result;
}

// Binds to any local address. On failure it turns on address reuse and tries exactly once more,
// returning the second result.
int32_t kkSocket::Bind(int32_t bind_port) {
  int32_t result = PlatNet_BindAny(os_socket, bind_port);
  if (result == 0) return 0;
  DebugOutputConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(PlatNet_LastError()));
  DebugOutputConsole->Output("Setting SO_REUSEADDR and retrying...");
  PlatNet_SetReuseAddress(os_socket, true);
  result = PlatNet_BindAny(os_socket, bind_port);
  if (result != 0) {
    DebugOutputConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n",
                               unsigned(PlatNet_LastError()));
  }
  return result;
}

int32_t kkSocket::Listen(int32_t backlog) {
  const int32_t result = PlatNet_Listen(os_socket, backlog);
  if (result != 0) DebugOutputConsole->Output("Error: Can't listen to socket\n");
  return result;
}

PlatSocket kkSocket::Accept() {
  // No address is captured here; GetPeerAddress fetches it later. The caller wraps the raw handle
  // in a kkSocket.
  const PlatSocket accepted = PlatNet_Accept(os_socket, nullptr);
  if (accepted == PLAT_SOCKET_INVALID) Network_LogSocketError();
  return accepted;
}

void kkSocket::Close() { CloseHandle(&os_socket); }

// If the query fails, peer_address is left unchanged and the previous other_port is returned.
int32_t kkSocket::GetPeerAddress() {
  PlatNetAddress peer;
  if (PlatNet_PeerAddress(os_socket, &peer) != 0) return other_port;
  WriteDotted(peer, peer_address);
  other_port = peer.port;
  return other_port;
}

// Returns -1 for a host that does not resolve. peer_address and port are recorded before the
// connect, so they stay set even if the connect then fails.
int32_t kkSocket::Connect(const char* host, int32_t connect_port) {
  PlatNetAddress address;
  if (!Network_ResolveAddress(host, &address)) return -1;
  address.port = connect_port;
  WriteDotted(address, peer_address);
  port = connect_port;
  if (os_socket == PLAT_SOCKET_INVALID) os_socket = PlatNet_Open(PLAT_SOCKET_STREAM);
  PlatNet_SetNoDelay(os_socket, true);
  SetLingerZero();
  const int32_t blocking = PlatNet_SetNonBlocking(os_socket, true);
  if (blocking != 0) DebugOutputConsole->Output("ioctlsocket failed with error: %ld\n", long(blocking));
  // The socket is non-blocking, so an in-progress connect reports failure with PLATNET_WOULDBLOCK;
  // only other errors end the attempt here.
  const int32_t result = PlatNet_Connect(os_socket, address);
  if (result != 0 && PlatNet_LastError() != PLATNET_WOULDBLOCK) {
    DebugOutputConsole->Output("Error (0x%8x): Could not set socket option\n",
                               unsigned(PlatNet_LastError()));
    Close();
    return result;
  }
  if (g_network_async_connect) {
    connecting = true;
    connect_start = Network_Now();
    return 0;
  }
  // One wait in poll for the whole limit: the thread sleeps instead of
  // spinning, and a refused connect wakes it at once.
  if (PlatNet_Wait(os_socket, true, true, g_network_connect_timeout) == 1) {
    // A socket that connects with no pending error is put back into blocking mode, whereas the
    // async path leaves it non-blocking.
    if (PlatNet_PendingError(os_socket) == 0) {
      PlatNet_SetNonBlocking(os_socket, false);
      return 0;
    }
    // A pending error (refused, unreachable) is a failed connect, not a
    // connected socket: reported, closed, -1.
    Network_LogSocketError();
    Close();
    return -1;
  }
  // Any wait result other than 1 lands here, so a timeout and a wait error both close the socket
  // and return -1.
  DebugOutputConsole->Output("Socket timeout connecting\n");
  Close();
  return -1;
}

// Returns the platform's count or error as is; a short send is not retried.
int32_t kkSocket::Send(const void* bytes, int32_t length) {
  return PlatNet_Send(os_socket, bytes, length);
}

int32_t kkSocket::Read(void* buffer, int32_t size) { return PlatNet_Recv(os_socket, buffer, size); }

// sender needs 16 bytes. On a negative result, sender and sender_port are left untouched.
int32_t kkSocket::ReadFrom(void* buffer, int32_t size, char* sender, int32_t* sender_port) {
  PlatNetAddress from;
  const int32_t got = PlatNet_RecvFrom(os_socket, buffer, size, &from);
  if (got >= 0) {
    WriteDotted(from, sender);
    *sender_port = from.port;
  }
  return got;
}

int32_t kkSocket::BytesAvailable() { return PlatNet_BytesWaiting(os_socket); }

// Returns -1 for an unresolved host, -2 for a send error, -3 for a short send and 0 when every
// byte went out.
int32_t kkSocket::SendTo(const char* host, int32_t to_port, const void* bytes, int32_t length) {
  PlatNetAddress address;
  if (!Network_ResolveAddress(host, &address)) return -1;
  address.port = to_port;
  const int32_t sent = PlatNet_SendTo(os_socket, bytes, length, address);
  if (sent < 0) {
    Network_LogSocketError();
    return -2;
  }
  return sent < length ? -3 : 0;
}

// The broadcast handle is opened on first use and kept until Dispose, apart from os_socket. The
// result of enabling broadcast is not checked. Return codes match SendTo, with -1 here meaning the
// handle could not be opened.
int32_t kkSocket::SendBroadcast(int32_t to_port, const void* bytes, int32_t length) {
  if (broadcast_socket == PLAT_SOCKET_INVALID) {
    broadcast_socket = PlatNet_Open(PLAT_SOCKET_DATAGRAM);
    if (broadcast_socket == PLAT_SOCKET_INVALID) return -1;
    PlatNet_SetBroadcast(broadcast_socket, true);
  }
  PlatNetAddress address;
  std::memcpy(address.ip, PlatNet_BroadcastAddress(), 4);
  address.port = to_port;
  const int32_t sent = PlatNet_SendTo(broadcast_socket, bytes, length, address);
  if (sent < 0) {
    Network_LogSocketError();
    return -2;
  }
  return sent < length ? -3 : 0;
}
