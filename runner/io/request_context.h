// Asynchronous request contexts: work that finishes after the builtin that
// started it (HTTP transfers, dialogs, buffer save and load groups) and
// events that other subsystems raise from outside the event loop all wait
// as contexts in one list until the frame's delivery pass turns each
// finished one into an asynchronous event with a ds_map as async_load.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct Mutex;
struct HTTP_REQ_CONTEXT;

// Returns the event kind and stores the index of the event's map.
using HttpCompletion = int32_t (*)(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);
using HttpCallback = void (*)(HTTP_REQ_CONTEXT* context);

enum RequestState : int32_t {
  REQUEST_STARTING = 1,
  REQUEST_RECEIVING = 3,  // progress events are sent in this state
  REQUEST_SENT = 5,
  REQUEST_SENT_POST = 6,
  REQUEST_FINISHED = 7,   // to be delivered
  REQUEST_WAITING_POST = 8,
  REQUEST_WAITING_GET = 9,
  REQUEST_WAITING_REQUEST = 10,
};

struct HTTP_REQ_CONTEXT {
  // Links the context (appended when asked and the list is not empty,
  // else at the head), takes the next id and makes the context's own map.
  HTTP_REQ_CONTEXT(const char* url, int32_t capacity, HttpCompletion completion,
                   HttpCallback cleanup, void* user_data, bool append);
  // Frees the data block, the url and the own map; the deleter unlinks
  // the context first.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* next = nullptr;
  uint8_t* data = nullptr;  // capacity bytes, filled with 0xFF; null for 0
  void* user_data = nullptr;
  char* url = nullptr;
  HttpCompletion completion = nullptr;
  HttpCallback cleanup = nullptr;
  HttpCallback per_frame = nullptr;
  bool active = true;
  int32_t state = REQUEST_STARTING;
  int32_t id = 0;
  int32_t http_status = 200;
  int32_t map_id = -1;
  int32_t flags = 0;
  int32_t capacity = 0;
  int32_t received = 0;
  int32_t content_length = -1;
  // The delivery pass that last ran this context's per-frame work.
  uint32_t pumped_pass = 0;

  // The raw header lines of a response into the own map, "Name: value"
  // each; the first of a repeated name stays. Any thread.
  void SetResponseHeaders(const char* text, size_t length);
};

// A transfer's worker writes state, received and content_length while the
// main thread reads them for progress and for the waiting queue.
inline int32_t Request_Load(const int32_t& field) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(field)).load(std::memory_order_acquire);
}
inline void Request_Store(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_release);
}

// Head of the request list; null when empty.
extern HTTP_REQ_CONTEXT* g_HttpRequests;

// The id the next context will take.
int32_t HttpRequests_NextId();
// Takes that id for a request that makes no context.
int32_t HttpRequests_TakeId();

// "HttpMutex", made on first use. Taken before "DsMutex", never after.
Mutex* HttpMutex_Get();

// Unlinks and deletes the context; nothing when it is not in the list.
// Main thread only; takes no lock.
void LoadSave_DeleteHttpRequest(HTTP_REQ_CONTEXT* context);
// Shutdown: every waiting context is cleaned up and deleted with its maps.
void HttpRequests_FreeAll();
