// The transfer over one curl easy handle: options, the final response's
// header lines, the body sink and the abort that shutdown raises.
#include "platform/http/http_transfer.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/http/http_redirect.h"

namespace {

std::atomic<bool> g_aborting{false};

// Seconds; a transfer slower than one byte a second for a minute fails.
constexpr long kConnectTimeout = 30;
constexpr long kStallTime = 60;
// Redirects followed before a transfer fails.
constexpr int kMaxRedirects = 10;

struct Progress {
  const HttpTransfer* transfer;
  CURL* curl;
  std::string headers;
  bool headers_too_large = false;
  bool responded = false;
  bool refused = false;  // by the caller, when the head arrived
  // The answer being read: its status, whether it named a Location, and
  // (once its head is complete) whether it redirects, so its body is no
  // one's.
  long status = 0;
  bool location = false;
  bool redirect = false;
};

void Copy(char* message, size_t capacity, const char* text) {
  if (capacity == 0) return;
  std::snprintf(message, capacity, "%s", text);
}

// False when the caller refuses the response.
bool Respond(Progress* progress) {
  if (progress->responded) return true;
  progress->responded = true;
  long status = 0;
  curl_easy_getinfo(progress->curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(progress->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    length = -1;
  }
  if (progress->transfer->on_response == nullptr) return true;
  return progress->transfer->on_response(progress->transfer->user, int32_t(status),
                                         progress->headers.data(), progress->headers.size(),
                                         int64_t(length));
}

// Every response of a redirect chain (and each interim 1xx) starts with its
// status line, which throws away the lines of the one before. The blank
// line that ends the final response's head hands it to the caller, while
// its announced length (the library has it by then) can still refuse it
// unread.
size_t OnHeader(char* bytes, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  const size_t n = size * count;
  if (progress->responded) return n;  // trailers of a chunked body
  bool head_complete = false;
  if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) {
    progress->headers.clear();
    const std::string line(bytes, n);
    const size_t space = line.find(' ');
    progress->status = space != std::string::npos ? std::atol(line.c_str() + space + 1) : 0;
    progress->location = false;
    progress->redirect = false;
  } else if (n >= 9 && strncasecmp(bytes, "location:", 9) == 0) {
    progress->location = true;
  } else if (n <= 2 && (bytes[0] == '\r' || bytes[0] == '\n')) {
    progress->redirect = progress->location && HttpRedirect_IsRedirect(progress->status);
    head_complete = progress->status >= 200 && !progress->redirect;
  }
  if (progress->headers.size() + n > HTTP_TRANSFER_HEADER_LIMIT) {
    progress->headers_too_large = true;
    return 0;
  }
  progress->headers.append(bytes, n);
  if (head_complete && !Respond(progress)) {
    progress->refused = true;
    return 0;
  }
  return n;
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  const size_t n = size * count;
  if (progress->redirect) return n;
  if (!Respond(progress)) {
    progress->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const HttpTransfer* transfer = progress->transfer;
  if (transfer->on_body != nullptr &&
      !transfer->on_body(transfer->user, reinterpret_cast<const uint8_t*>(bytes), n)) {
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return g_aborting.load(std::memory_order_relaxed) ? 1 : 0;
}

HttpTransferStage StageOf(CURLcode code, const Progress& progress) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return HTTP_TRANSFER_CONNECT;
    default:
      return progress.responded ? HTTP_TRANSFER_READ : HTTP_TRANSFER_SEND;
  }
}

bool IsContentLength(const char* line, size_t n) {
  return n >= 15 && strncasecmp(line, "Content-Length:", 15) == 0;
}

// The caller's lines one by one (while the hop may carry them); a line is
// never split. A hop that a redirect took the body from sends no length
// of it.
curl_slist* HeaderList(const HttpTransfer& transfer, const HttpHop& hop, bool body_dropped) {
  curl_slist* list = nullptr;
  // Without these curl would add "Expect: 100-continue" to bodies and
  // "Accept: */*" to every request.
  list = curl_slist_append(list, "Expect:");
  list = curl_slist_append(list, transfer.accept_any ? "Accept: */*" : "Accept:");
  const char* text = hop.with_headers ? transfer.header_text : nullptr;
  while (text != nullptr && *text != '\0') {
    const char* end = std::strstr(text, "\r\n");
    const size_t n = end != nullptr ? size_t(end - text) : std::strlen(text);
    if (n > 0 && !(body_dropped && IsContentLength(text, n))) {
      list = curl_slist_append(list, std::string(text, n).c_str());
    }
    text += n + (end != nullptr ? 2 : 0);
  }
  return list;
}

// The method and body of one hop; a handle reused for a redirect drops
// what the hop before set.
void SetMethod(CURL* curl, const HttpTransfer& transfer, const HttpHop& hop) {
  const bool get = hop.method == "GET";
  const bool post = hop.method == "POST";
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
  if (post || hop.with_body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(hop.with_body ? transfer.body_length : 0));
    const void* fields = hop.with_body ? static_cast<const void*>(transfer.body) : "";
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, fields);
  }
  if (!post && !(get && !hop.with_body)) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
}

// The certificates to trust instead of the system's: our libcurl reads no
// variable for them (its bundle's path is built in, which also hides
// OpenSSL's own SSL_CERT_FILE), so the bundle is taken as the curl tool
// takes it, from CURL_CA_BUNDLE, else SSL_CERT_FILE. Verification stays on.
const char* TrustedBundle() {
  for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* file = std::getenv(name);
    if (file != nullptr && *file != '\0') return file;
  }
  return nullptr;
}

}  // namespace

bool HttpTransfer_Open(char* message, size_t capacity) {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) Copy(message, capacity, curl_easy_strerror(code));
  return code == CURLE_OK;
}

HttpTransferStage HttpTransfer_Perform(const HttpTransfer& transfer, char* message,
                                       size_t capacity) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    Copy(message, capacity, "out of memory");
    return HTTP_TRANSFER_OPEN;
  }
  Progress progress{&transfer, curl, {}};
  // Redirects are followed here, hop by hop, so that each hop carries only
  // what may go to its origin.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Brisklume HTTP");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A proxy's answer to CONNECT is no response of the server's.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* bundle = TrustedBundle()) curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  // The library's own account of a failure ("SSL certificate problem:
  // self-signed certificate") says more than the code's text.
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallTime);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  const bool has_body = transfer.body != nullptr && transfer.body_length > 0;
  HttpHop hop{transfer.url, transfer.method, has_body};
  CURLcode code = CURLE_OK;
  std::string refused;
  for (int redirects = 0;; ++redirects) {
    curl_slist* headers = HeaderList(transfer, hop, has_body && !hop.with_body);
    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    SetMethod(curl, transfer, hop);
    progress.redirect = false;
    code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK || !progress.redirect) break;
    char* target = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
    HttpHop next;
    if (redirects == kMaxRedirects) {
      refused = curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS);
    } else if (HttpRedirect_Next(hop, transfer.url, progress.status, target, &next, &refused)) {
      hop = next;
      continue;
    }
    break;
  }
  HttpTransferStage stage = HTTP_TRANSFER_DONE;
  if (!refused.empty()) {
    // The redirect is the answer the caller sees, with no body.
    progress.redirect = false;
    Respond(&progress);
    stage = HTTP_TRANSFER_SEND;
    Copy(message, capacity, refused.c_str());
  } else if (code == CURLE_OK) {
    Respond(&progress);
  } else {
    stage = StageOf(code, progress);
    // A response that came without a body still counts as read.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && !progress.headers_too_large) Respond(&progress);
    if (progress.headers_too_large) {
      Copy(message, capacity, "response headers too large");
    } else if (progress.refused) {
      Copy(message, capacity, "response refused");
    } else {
      Copy(message, capacity, detail[0] != '\0' ? detail : curl_easy_strerror(code));
    }
  }
  curl_easy_cleanup(curl);
  return stage;
}

void HttpTransfer_SetAborting(bool aborting) {
  g_aborting.store(aborting, std::memory_order_relaxed);
}
