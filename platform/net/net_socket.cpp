/*
 * Wraps POSIX IPv4 sockets for the platform layer, converting addresses between PlatNetAddress and
 * sockaddr_in. Failures go through Failed, which turns errno into a code from the header's table
 * via CodeOf and stores it per thread for PlatNet_LastError. Successful calls leave that stored
 * code as it was. New descriptors are created close-on-exec. Name lookup and the address that
 * PlatNet_BindAny binds to go through file-level globals, which tests can replace.
 */
#include "platform/net/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Kept per thread, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local int32_t t_last_error = 0;

// Translates errno into the table's code, and errno values missing from the table pass through
// unchanged, e.g. EPIPE. EAGAIN and EINPROGRESS both become PLATNET_WOULDBLOCK, so a pending
// non-blocking connect reports the same code as a read with nothing ready.
int32_t CodeOf(int error) {
  switch (error) {
    case EINTR: return PLATNET_EINTR;
    case EBADF: return PLATNET_EBADF;
    case EACCES: return PLATNET_EACCES;
    case EFAULT: return PLATNET_EFAULT;
    case EINVAL: return PLATNET_EINVAL;
    case EMFILE: return PLATNET_EMFILE;
    // Where EWOULDBLOCK equals EAGAIN, a second label would be a duplicate case and would not
    // compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return PLATNET_WOULDBLOCK;
    case EALREADY: return PLATNET_EALREADY;
    case ENOTSOCK: return PLATNET_ENOTSOCK;
    case EDESTADDRREQ: return PLATNET_EDESTADDRREQ;
    case EMSGSIZE: return PLATNET_EMSGSIZE;
    case EPROTOTYPE: return PLATNET_EPROTOTYPE;
    case ENOPROTOOPT: return PLATNET_ENOPROTOOPT;
    case EPROTONOSUPPORT: return PLATNET_EPROTONOSUPPORT;
    case EOPNOTSUPP: return PLATNET_EOPNOTSUPP;
    case EADDRINUSE: return PLATNET_EADDRINUSE;
    case ENETUNREACH: return PLATNET_ENETUNREACH;
    case ECONNABORTED: return PLATNET_ECONNABORTED;
    case ECONNRESET: return PLATNET_ECONNRESET;
    case ENOTCONN: return PLATNET_ENOTCONN;
    case ETIMEDOUT: return PLATNET_ETIMEDOUT;
    case ECONNREFUSED: return PLATNET_ECONNREFUSED;
    default: return error;
  }
}

// Returns -1, which is also PLAT_SOCKET_INVALID, so calls that return a socket can return this
// directly.
int32_t Failed() {
  t_last_error = CodeOf(errno);
  return -1;
}

int32_t Checked(int result) { return result < 0 ? Failed() : result; }

// The ip bytes are copied as they are, because both sides keep them in network order. Only the
// port goes through htons, e.g. 8080 (0x1F90) goes out as bytes 0x1F 0x90.
sockaddr_in ToSockaddr(const PlatNetAddress& address) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(uint16_t(address.port));
  std::memcpy(&out.sin_addr.s_addr, address.ip, 4);
  return out;
}

void FromSockaddr(const sockaddr_in& in, PlatNetAddress* out) {
  std::memcpy(out->ip, &in.sin_addr.s_addr, 4);
  out->port = ntohs(in.sin_port);
}

int32_t SetInt(PlatSocket socket, int level, int name, int value) {
  return Checked(setsockopt(socket, level, name, &value, sizeof value));
}

// A positive time is split into seconds and microseconds, e.g. 1500 ms gives 1 s and 500000 us.
// Zero or a negative value leaves the zero timeval, which the system reads as no timeout.
int32_t SetTime(PlatSocket socket, int name, int32_t milliseconds) {
  timeval time{};
  if (milliseconds > 0) {
    time.tv_sec = milliseconds / 1000;
    time.tv_usec = (milliseconds % 1000) * 1000;
  }
  return Checked(setsockopt(socket, SOL_SOCKET, name, &time, sizeof time));
}

// Binds with SO_REUSEADDR on a stream socket: without it the system
// refuses for about a minute a port whose closed connections wait out
// TIME_WAIT, though nothing listens there any more (a port that has a
// listener stays refused). Datagram sockets go without: on them the option
// would let two sockets share one port.
int32_t BindTo(PlatSocket socket, const sockaddr_in& address) {
  int type = 0;
  socklen_t length = sizeof type;
  // When the type cannot be read, the bind still goes ahead, only without the option.
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
    SetInt(socket, SOL_SOCKET, SO_REUSEADDR, 1);
  }
  return Checked(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

// Only the first IPv4 result is used, and the list is freed after copying. On failure there is
// nothing to free.
bool AskSystem(const char* host, uint8_t ip[4]) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  std::memcpy(ip, &in->sin_addr.s_addr, 4);
  freeaddrinfo(found);
  return true;
}

// Plain globals read by every thread without locking.
bool (*g_resolver)(const char*, uint8_t*) = AskSystem;
uint8_t g_broadcast[4] = {255, 255, 255, 255};
uint8_t g_bind[4] = {0, 0, 0, 0};

}  // namespace

int32_t PlatNet_LastError() { return t_last_error; }

PlatSocket PlatNet_Open(PlatSocketType type) {
  const int socket_type = type == PLAT_SOCKET_STREAM ? SOCK_STREAM : SOCK_DGRAM;
  const int protocol = type == PLAT_SOCKET_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
  // SOCK_CLOEXEC sets close-on-exec in the same call, so a program started by exec does not
  // inherit the socket.
  const int s = socket(AF_INET, socket_type | SOCK_CLOEXEC, protocol);
  return s < 0 ? Failed() : s;
}

bool PlatNet_StreamPair(PlatSocket pair[2]) {
  int sockets[2];
  // Failed stores the code and returns -1, so the comparison yields false.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return Failed() == 0;
  pair[0] = sockets[0];
  pair[1] = sockets[1];
  return true;
}

void PlatNet_Close(PlatSocket socket) {
  if (socket != PLAT_SOCKET_INVALID) close(socket);
}

int32_t PlatNet_SetNoDelay(PlatSocket socket, bool on) {
  return SetInt(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

int32_t PlatNet_SetLinger(PlatSocket socket, bool on, int32_t seconds) {
  linger value{on ? 1 : 0, seconds};
  return Checked(setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value));
}

int32_t PlatNet_SetReuseAddress(PlatSocket socket, bool on) {
  return SetInt(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int32_t PlatNet_SetBroadcast(PlatSocket socket, bool on) {
  return SetInt(socket, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

int32_t PlatNet_SetNonBlocking(PlatSocket socket, bool on) {
  // Reading the flags first keeps every flag other than O_NONBLOCK as it was.
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0) return Failed();
  return Checked(fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int32_t PlatNet_SetReadTimeout(PlatSocket socket, int32_t milliseconds) {
  return SetTime(socket, SO_RCVTIMEO, milliseconds);
}

int32_t PlatNet_SetWriteTimeout(PlatSocket socket, int32_t milliseconds) {
  return SetTime(socket, SO_SNDTIMEO, milliseconds);
}

int32_t PlatNet_BindAny(PlatSocket socket, int32_t port) {
  PlatNetAddress any;
  std::memcpy(any.ip, g_bind, 4);
  any.port = port;
  return BindTo(socket, ToSockaddr(any));
}

int32_t PlatNet_Bind(PlatSocket socket, const PlatNetAddress& address) {
  return BindTo(socket, ToSockaddr(address));
}

int32_t PlatNet_Listen(PlatSocket socket, int32_t backlog) {
  return Checked(listen(socket, backlog));
}

PlatSocket PlatNet_Accept(PlatSocket socket, PlatNetAddress* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // accept4 marks the new socket close-on-exec atomically. peer is written only on success.
  const int s = accept4(socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (s < 0) return Failed();
  if (peer != nullptr) FromSockaddr(address, peer);
  return s;
}

int32_t PlatNet_Connect(PlatSocket socket, const PlatNetAddress& address) {
  const sockaddr_in to = ToSockaddr(address);
  // A non-blocking socket usually fails here with PLATNET_WOULDBLOCK; the caller then waits for
  // writability and reads PlatNet_PendingError for the outcome.
  return Checked(connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

int32_t PlatNet_PendingError(PlatSocket socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return Failed();
  // The error comes back as a positive table code and is not stored for PlatNet_LastError, e.g. a
  // refused connect gives 10061.
  return error == 0 ? 0 : CodeOf(error);
}

int32_t PlatNet_Wait(PlatSocket socket, bool readable, bool writable, int32_t milliseconds) {
  pollfd entry{socket, short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0)), 0};
  // A negative timeout becomes 0 (only looks), instead of poll's wait without limit. Hang-up and
  // error conditions make the socket count as ready even when they were not asked for.
  const int result = poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
  if (result < 0) return Failed();
  return result;
}

int32_t PlatNet_PollReadable(const PlatSocket* sockets, int32_t count, bool* readable) {
  // A count of zero or less gives no entries, and poll then returns 0 at once. readable must hold
  // count flags.
  std::vector<pollfd> entries(size_t(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) entries[size_t(i)] = {sockets[i], POLLIN, 0};
  const int result = poll(entries.data(), nfds_t(entries.size()), 0);
  if (result < 0) return Failed();
  for (int32_t i = 0; i < count; ++i) {
    // Hang-up and error count as readable, so the next recv reports the closed peer or the error.
    readable[i] = (entries[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  return result;
}

int32_t PlatNet_BytesWaiting(PlatSocket socket) {
  int waiting = 0;
  // A failure reads as nothing waiting and stores no error code.
  if (ioctl(socket, FIONREAD, &waiting) < 0) return 0;
  return waiting;
}

int32_t PlatNet_Send(PlatSocket socket, const void* bytes, int32_t count) {
  // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of SIGPIPE. The
  // result may be smaller than count.
  const ssize_t sent = send(socket, bytes, size_t(count), MSG_NOSIGNAL);
  return sent < 0 ? Failed() : int32_t(sent);
}

int32_t PlatNet_Recv(PlatSocket socket, void* bytes, int32_t capacity) {
  // 0 means the stream peer closed its side.
  const ssize_t got = recv(socket, bytes, size_t(capacity), 0);
  return got < 0 ? Failed() : int32_t(got);
}

int32_t PlatNet_SendTo(PlatSocket socket, const void* bytes, int32_t count,
                       const PlatNetAddress& to) {
  const sockaddr_in address = ToSockaddr(to);
  const ssize_t sent = sendto(socket, bytes, size_t(count), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return sent < 0 ? Failed() : int32_t(sent);
}

int32_t PlatNet_RecvFrom(PlatSocket socket, void* bytes, int32_t capacity, PlatNetAddress* from) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // A datagram longer than capacity is cut to capacity. from is filled only on success.
  const ssize_t got =
      recvfrom(socket, bytes, size_t(capacity), 0, reinterpret_cast<sockaddr*>(&address), &length);
  if (got < 0) return Failed();
  if (from != nullptr) FromSockaddr(address, from);
  return int32_t(got);
}

int32_t PlatNet_PeerAddress(PlatSocket socket, PlatNetAddress* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) < 0) return Failed();
  FromSockaddr(address, peer);
  return 0;
}

int32_t PlatNet_LocalPort(PlatSocket socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) < 0) return Failed();
  return ntohs(address.sin_port);
}

bool PlatNet_ParseDotted(const char* text, uint8_t ip[4]) {
  in_addr address{};
  // inet_pton returns 1 only for a valid address, and any other result becomes false. The bytes
  // are already in network order.
  if (inet_pton(AF_INET, text, &address) != 1) return false;
  std::memcpy(ip, &address, 4);
  return true;
}

bool PlatNet_Resolve(const char* host, uint8_t ip[4]) { return g_resolver(host, ip); }

void PlatNet_SetResolver(bool (*resolver)(const char* host, uint8_t ip[4])) {
  g_resolver = resolver != nullptr ? resolver : AskSystem;
}

const uint8_t* PlatNet_BroadcastAddress() { return g_broadcast; }

void PlatNet_SetBindAddress(const uint8_t* ip) {
  static constexpr uint8_t kAny[4] = {0, 0, 0, 0};
  std::memcpy(g_bind, ip != nullptr ? ip : kAny, 4);
}

bool PlatNet_RandomBytes(void* bytes, int32_t count) {
  auto* out = static_cast<uint8_t*>(bytes);
  while (count > 0) {
    // getrandom may fill fewer bytes than asked, so the loop advances by what it got. An interrupt
    // retries, and any other failure gives false. A count of zero or less returns true at once.
    const ssize_t got = getrandom(out, size_t(count), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    count -= int32_t(got);
  }
  return true;
}
