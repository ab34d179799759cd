// What the debugger link asks of the networking layer: a server whose
// sockets carry the debugger mark, and those sockets. The link never makes
// one; whatever starts a server hands it to Debug_AttachServer.
#pragma once

#include <cstdint>

class IBuffer;

// A connected debugger's socket.
class DebugSocket {
 public:
  virtual ~DebugSocket() = default;
  // The socket's own reply buffer: grow, alignment 1, 128 KiB to start.
  virtual IBuffer* ReplyBuffer() = 0;
  // Sends the bytes in one send; the count sent, negative on failure.
  virtual int32_t Send(const uint8_t* bytes, int32_t count) = 0;
};

class DebugServer {
 public:
  virtual ~DebugServer() = default;
  // The numeric address the server listens on.
  virtual const char* ListenAddress() const = 0;
  // One pass over the server's sockets: accepts new clients, hands the
  // first 12 bytes of each to Debug_Login, every later block to
  // Debug_ReceiveBlock, and reports a lost debugger with
  // Debug_SocketClosed.
  virtual void Process() = 0;
  // Returns once a socket of the server has something to read, or after
  // the milliseconds: the pause loop waits here instead of spinning.
  virtual void Wait(int32_t milliseconds) = 0;
  // Under the socket table's lock: sends the bytes to host:port as one
  // datagram with the networking layer's packet header on the socket of
  // that table row. False, with nothing sent, when the row is empty.
  virtual bool SendDatagram(int32_t socket, const char* host, int32_t port, const uint8_t* bytes,
                            int32_t count, int32_t* sent) = 0;
  virtual void FreeSocket(int32_t socket) = 0;
};
