// HTTP requests: request contexts whose transfer runs on a worker thread of
// their own, at most eight at a time, the rest waiting in the request list;
// the per-frame reaper that finishes the contexts of ended workers; and the
// completions that turn a finished request into its event's map.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/io/request_context.h"

constexpr int32_t HTTP_WORKER_COUNT = 8;
// The receive block of a body whose length was not announced starts at
// this; one that was announced gets its length and a terminator.
constexpr int32_t HTTP_DATA_CAPACITY = 131072;
// A larger body fails its request with nothing received (received counts
// are int32, and a server's word is not taken for any size); one announced
// larger fails so before any of it is read.
constexpr int32_t HTTP_BODY_LIMIT = int32_t(1) << 28;
// The most a body's announced length makes the receive block take before
// its bytes arrive (eight lying servers can hold no more than eight times
// this).
constexpr int32_t HTTP_PRESIZE_LIMIT = int32_t(1) << 22;
constexpr int32_t HTTP_EVENT = 62;

// A request whose transfer runs over the platform's HTTP layer. Its
// receive block is made by the worker when the first body bytes (or the
// announced length) arrive.
struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
  // The body is copied; a null body or a length of 0 sends none.
  HTTP_REQ_CONTEXT_WIN32(const char* url, const uint8_t* body, int32_t body_length,
                         HttpCompletion completion, HttpCallback cleanup, void* user_data);
  ~HTTP_REQ_CONTEXT_WIN32() override;

  // The upload, kept apart from the received bytes: the transfer may still
  // read it while the response arrives.
  uint8_t* body = nullptr;
  int32_t body_length = 0;
  // 512 bytes, made at the first error; holds the last one.
  char* error_text = nullptr;
  // Where the body's first zero byte was received, -1 while none was: the
  // text result ends there.
  int32_t first_zero = -1;
  // Set once the worker's thread is done with the request.
  std::atomic<bool> finished{false};
};

// The request of http_request: its own method and header lines.
struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
  HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* header_text,
                        const uint8_t* body, int32_t body_length, HttpCompletion completion,
                        HttpCallback cleanup, void* user_data);
  ~HTTP_REQ_CONTEXT_FULL() override;

  char* method = nullptr;
  char* header_text = nullptr;
};

using HttpWorker = void (*)(HTTP_REQ_CONTEXT_WIN32* request);

// Set by every HTTP builtin; it lets the reaper log the requests' errors.
extern bool g_HttpUsed;

// Main thread. Each makes the context (it takes the next id) and starts its
// worker, or leaves it waiting when eight run.
void LoadSave_HttpGet(const char* url, HttpCompletion completion, HttpCallback cleanup,
                      void* user_data);
void LoadSave_HttpPost(const char* url, const char* body, HttpCompletion completion,
                       HttpCallback cleanup, void* user_data);
// False when the request has to wait.
bool LoadSave_HttpRequest(const char* url, const char* method, const char* header_text,
                          const uint8_t* body, HttpCompletion completion, HttpCallback cleanup,
                          void* user_data, int32_t body_length);
// False when eight workers run. A thread that cannot be made finishes the
// request with its error.
bool LoadSave_StartHttpThread(HTTP_REQ_CONTEXT_WIN32* request, HttpWorker worker);
// Starts the request that has waited longest, if any.
void LoadSave_StartWaitingHttpRequest();
// Once a frame, at the start of the delivery pass: every request whose
// worker ended becomes finished, and a freed slot starts a waiting request.
void LoadSave_ReapHttpThreads();
// Shutdown: every running transfer is aborted and its worker joined.
void Http_StopWorkers();

void Http_GetWorker(HTTP_REQ_CONTEXT_WIN32* request);
void Http_PostWorker(HTTP_REQ_CONTEXT_WIN32* request);
void Http_RequestWorker(HTTP_REQ_CONTEXT_WIN32* request);

// "operation: message\n" into the request's error text.
void Http_SetRequestError(const char* message, const char* operation,
                          HTTP_REQ_CONTEXT_WIN32* request);
// The same text on the debug console.
void Http_LogError(const char* message, const char* operation);

// Completions (kind 62). The text form cuts the body at its first zero
// byte; the file form writes it to the save-area path in its user data
// (freed by Http_FreeUserData); the buffer form copies it into the buffer
// its HttpBufferTarget names, at the buffer's position.
int32_t Http_OnTextResult(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);
int32_t Http_OnFileResult(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);
int32_t Http_OnBufferResult(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);

struct HttpBufferTarget {
  int32_t index;
  uint64_t serial;  // the slot may be reused by a later buffer
};
// Clean-ups: a memory-manager text, an HttpBufferTarget.
void Http_FreeUserData(HTTP_REQ_CONTEXT* context);
void Http_FreeBufferTarget(HTTP_REQ_CONTEXT* context);
