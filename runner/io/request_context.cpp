// The request list, its lock, the id counter and the context's life.
#include "runner/io/request_context.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/io/http_client.h"

HTTP_REQ_CONTEXT* g_HttpRequests = nullptr;

namespace {

// One counter numbers HTTP requests, dialogs, save and load groups and
// posted events alike; never reset.
int32_t g_next_id = 0;

}  // namespace

int32_t HttpRequests_NextId() { return g_next_id; }

int32_t HttpRequests_TakeId() { return g_next_id++; }

// A function-local static, so the mutex is created once, on the first call, whichever thread makes
// it.
Mutex* HttpMutex_Get() {
  static Mutex* mutex = Mutex_CreateNamed("HttpMutex");
  return mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* request_url, int32_t data_capacity,
                                   HttpCompletion on_completion, HttpCallback on_cleanup,
                                   void* user, bool append) {
  // Takes HttpMutex before DsLock, the order the header requires.
  MutexGuard http(HttpMutex_Get());
  DsLock ds;
  if (data_capacity > 0) {
    data = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(data_capacity),
                                                      "Files/IO/LoadSaveFOpen", __LINE__, false));
    std::memset(data, 0xFF, size_t(data_capacity));
  }
  capacity = data_capacity;
  // Appending walks to the tail. Otherwise the context goes to the head, where the next delivery
  // walk reaches it first.
  if (append && g_HttpRequests != nullptr) {
    HTTP_REQ_CONTEXT* last = g_HttpRequests;
    while (last->next != nullptr) last = last->next;
    last->next = this;
  } else {
    next = g_HttpRequests;
    g_HttpRequests = this;
  }
  completion = on_completion;
  cleanup = on_cleanup;
  user_data = user;
  url = request_url != nullptr ? String_Duplicate(request_url) : nullptr;
  id = g_next_id++;
  // The map slot is allocated under DsLock. Until then map_id stays -1, which the destructor takes
  // to mean no map.
  int32_t handle = DsMap_AllocIndex();
  DsTable_Of(DS_KIND_MAP)->slots[handle] = new CDS_Map();
  map_id = handle;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  MutexGuard http(HttpMutex_Get());
  MM_Free(data);
  MM_Free(url);
  // DsLock is taken only when a map exists, and only after HttpMutex, keeping the same lock order.
  if (map_id != -1) {
    // An own map that script code destroyed already leaves an empty slot.
    DsLock ds;
    const DsTable* maps = DsTable_Of(DS_KIND_MAP);
    if (DsTable_IsValid(maps, map_id)) DsMap_DestroyIndex(map_id);
  }
}

void LoadSave_DeleteHttpRequest(HTTP_REQ_CONTEXT* context) {
  // Walking pointers to links unlinks the head and inner contexts by the same assignment.
  for (HTTP_REQ_CONTEXT** link = &g_HttpRequests; *link != nullptr; link = &(*link)->next) {
    if (*link != context) continue;
    *link = context->next;
    delete context;
    return;
  }
}

void HttpRequests_FreeAll() {
  // Workers write into their contexts until they are joined.
  Http_StopWorkers();
  MutexGuard http(HttpMutex_Get());
  while (HTTP_REQ_CONTEXT* context = g_HttpRequests) {
    g_HttpRequests = context->next;
    // The context is already unlinked but not yet deleted, so cleanup can still read its fields.
    if (context->cleanup != nullptr) context->cleanup(context);
    delete context;
  }
}
