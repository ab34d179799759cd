// Our layer over POSIX sockets, shaped as the socket code above it expects
// of the system: IPv4 only, handles that are plain integers, results that
// are negative on failure with the reason kept as one of the error codes of
// the table below (PlatNet_LastError). Nothing here blocks unless asked to
// wait; sends never raise SIGPIPE.
#pragma once

#include <cstdint>

using PlatSocket = int32_t;
constexpr PlatSocket PLAT_SOCKET_INVALID = -1;

// Error codes of PlatNet_LastError: the socket code's table of texts reads
// these numbers. A refused or unfinished non-blocking call reports
// PLATNET_WOULDBLOCK (an unfinished connect included).
enum PlatNetError : int32_t {
  PLATNET_EINTR = 10004,
  PLATNET_EBADF = 10009,
  PLATNET_EACCES = 10013,
  PLATNET_EFAULT = 10014,
  PLATNET_EINVAL = 10022,
  PLATNET_EMFILE = 10024,
  PLATNET_WOULDBLOCK = 10035,
  PLATNET_EALREADY = 10037,
  PLATNET_ENOTSOCK = 10038,
  PLATNET_EDESTADDRREQ = 10039,
  PLATNET_EMSGSIZE = 10040,
  PLATNET_EPROTOTYPE = 10041,
  PLATNET_ENOPROTOOPT = 10042,
  PLATNET_EPROTONOSUPPORT = 10043,
  PLATNET_EOPNOTSUPP = 10045,
  PLATNET_EADDRINUSE = 10048,
  PLATNET_ENETUNREACH = 10051,
  PLATNET_ECONNABORTED = 10053,
  PLATNET_ECONNRESET = 10054,
  PLATNET_ENOTCONN = 10057,
  PLATNET_ETIMEDOUT = 10060,
  PLATNET_ECONNREFUSED = 10061,
};

// An IPv4 address (bytes in network order) and a port in host order.
struct PlatNetAddress {
  uint8_t ip[4] = {0, 0, 0, 0};
  int32_t port = 0;
};

enum PlatSocketType : int32_t { PLAT_SOCKET_STREAM, PLAT_SOCKET_DATAGRAM };

// The code of the calling thread's last failed call.
int32_t PlatNet_LastError();

PlatSocket PlatNet_Open(PlatSocketType type);
// Two connected local stream sockets (a pair in this process), blocking.
bool PlatNet_StreamPair(PlatSocket pair[2]);
void PlatNet_Close(PlatSocket socket);

// Options: 0, or -1 with the error kept.
int32_t PlatNet_SetNoDelay(PlatSocket socket, bool on);
int32_t PlatNet_SetLinger(PlatSocket socket, bool on, int32_t seconds);
int32_t PlatNet_SetReuseAddress(PlatSocket socket, bool on);
int32_t PlatNet_SetBroadcast(PlatSocket socket, bool on);
int32_t PlatNet_SetNonBlocking(PlatSocket socket, bool on);
int32_t PlatNet_SetReadTimeout(PlatSocket socket, int32_t milliseconds);
int32_t PlatNet_SetWriteTimeout(PlatSocket socket, int32_t milliseconds);

// Binds to any local address at the port, or to the one address a test
// narrowed binds to. Stream sockets bind with SO_REUSEADDR, so a port is
// free again as soon as nothing listens on it.
int32_t PlatNet_BindAny(PlatSocket socket, int32_t port);
// Tests keep their servers on loopback; null goes back to any address.
void PlatNet_SetBindAddress(const uint8_t* ip);
// Binds to that one local address and port.
int32_t PlatNet_Bind(PlatSocket socket, const PlatNetAddress& address);
int32_t PlatNet_Listen(PlatSocket socket, int32_t backlog);
// The new connection, or invalid; the peer's address filled when given.
PlatSocket PlatNet_Accept(PlatSocket socket, PlatNetAddress* peer);
// 0 when connected at once; -1 otherwise (PLATNET_WOULDBLOCK while a
// non-blocking connect goes on).
int32_t PlatNet_Connect(PlatSocket socket, const PlatNetAddress& address);
// The socket's pending error (SO_ERROR): 0 when none; -1 when it cannot be
// read.
int32_t PlatNet_PendingError(PlatSocket socket);
// Waits at most the milliseconds (0: only looks) for the socket to become
// readable and/or writable: 1 ready, 0 not in time, -1 failed.
int32_t PlatNet_Wait(PlatSocket socket, bool readable, bool writable, int32_t milliseconds);
// Looks, without waiting, which of the sockets are readable (a closed peer
// or a pending connection counts): the number readable, or -1.
int32_t PlatNet_PollReadable(const PlatSocket* sockets, int32_t count, bool* readable);
// Bytes waiting to be read; 0 when the question fails.
int32_t PlatNet_BytesWaiting(PlatSocket socket);

// Bytes moved, or -1.
int32_t PlatNet_Send(PlatSocket socket, const void* bytes, int32_t count);
int32_t PlatNet_Recv(PlatSocket socket, void* bytes, int32_t capacity);
int32_t PlatNet_SendTo(PlatSocket socket, const void* bytes, int32_t count,
                       const PlatNetAddress& to);
int32_t PlatNet_RecvFrom(PlatSocket socket, void* bytes, int32_t capacity, PlatNetAddress* from);
// The connected peer's address; -1 when there is none.
int32_t PlatNet_PeerAddress(PlatSocket socket, PlatNetAddress* peer);
// The local port the socket is bound to; -1 when it has none.
int32_t PlatNet_LocalPort(PlatSocket socket);

// Exactly four dotted decimal numbers and nothing after them; false for
// anything else ("127.1", "127.0.0.1 x", "127.0.0.1\r\n...").
bool PlatNet_ParseDotted(const char* text, uint8_t ip[4]);
// A host name's first IPv4 address from the system's resolver.
bool PlatNet_Resolve(const char* host, uint8_t ip[4]);
// Tests answer for the resolver; null goes back to asking the system.
void PlatNet_SetResolver(bool (*resolver)(const char* host, uint8_t ip[4]));
// Where broadcasts go: 255.255.255.255.
const uint8_t* PlatNet_BroadcastAddress();

// Fills the bytes from the system's random source; false when it cannot.
bool PlatNet_RandomBytes(void* bytes, int32_t count);
