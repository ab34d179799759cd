// One HTTP transfer over libcurl, run to its end on the calling thread (a
// request's worker). Only the final response of a redirect chain reaches
// the caller; redirects follow the rules of http_redirect.h (the caller's
// header lines and body stay with the first URL's origin, never https to
// http), and a refused one fails the transfer with the redirect's status
// and headers as its response.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a failed transfer stopped.
enum HttpTransferStage : int32_t {
  HTTP_TRANSFER_DONE = 0,
  HTTP_TRANSFER_CONNECT,  // the URL, the name, the connection or the certificate
  HTTP_TRANSFER_OPEN,     // the transfer could not be set up
  HTTP_TRANSFER_SEND,     // no response arrived
  HTTP_TRANSFER_READ,     // the response broke off
};

// Raw header text beyond this fails the transfer, since a server could
// otherwise send headers without end.
constexpr size_t HTTP_TRANSFER_HEADER_LIMIT = size_t(1) << 16;

struct HttpTransfer {
  const char* url = nullptr;
  const char* method = "GET";
  // "Name: value\r\n" lines sent as they are; null for none.
  const char* header_text = nullptr;
  // Sent unless the method is "GET" with no body.
  const uint8_t* body = nullptr;
  int32_t body_length = 0;
  // Sends "Accept: */*"; without it no Accept line goes.
  bool accept_any = false;
  void* user = nullptr;
  // Once, when the final response's head is complete, before any of its
  // body is read (or at the end of a transfer that failed without one):
  // the status, the raw header lines (status line first, CR LF ends) and
  // the announced length, -1 when none was sent. False refuses the
  // response there: the transfer fails without reading its body.
  bool (*on_response)(void* user, int32_t status, const char* headers, size_t length,
                      int64_t content_length) = nullptr;
  // Body bytes as they arrive; false fails the transfer.
  bool (*on_body)(void* user, const uint8_t* bytes, size_t count) = nullptr;
};

// Readies the library for the whole run, once; false (with the library's
// message) when it cannot be.
bool HttpTransfer_Open(char* message, size_t capacity);
// HTTP_TRANSFER_DONE when the response was read to its end; otherwise the
// stage, and the library's message in `message`.
HttpTransferStage HttpTransfer_Perform(const HttpTransfer& transfer, char* message,
                                       size_t capacity);
// While set, every running transfer fails at its next progress check (at
// least once a second), so shutdown never waits on a stalled server.
void HttpTransfer_SetAborting(bool aborting);
