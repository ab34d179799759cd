// HttpRequests_Process: the request list walked once per frame.
#include "runner/io/request_pump.h"

#include "runner/base/hook_tables.h"
#include "runner/base/mutex.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/io/http_client.h"
#include "runner/io/request_context.h"

namespace {

void NoEvent(int32_t /*number*/) {}

constexpr int32_t kFirstEvent = 60;
constexpr int32_t kHttpEvent = 62;

// Each pass runs a context's per-frame work at most once, although the
// walk starts again from the head after every delivered context.
uint32_t g_pass = 0;

// Performs the event, then destroys the map async_load names (whether or
// not an event ran) and sets async_load back to -1, also when a handler's
// script error unwinds through it.
void Deliver(int32_t number) {
  struct Done {
    ~Done() {
      int32_t map = g_AsyncLoad;
      g_AsyncLoad = -1;
      const DsTable* maps = DsTable_Of(DS_KIND_MAP);
      if (map >= 0 && map < maps->count && maps->slots[map] != nullptr) DsMap_DestroyIndex(map);
    }
  } done;
  if (number >= kFirstEvent) g_AsyncEventServices.perform_event(number);
}

void ReportProgress(const HTTP_REQ_CONTEXT* context) {
  g_AsyncLoad = DsMap_CreateWithPairs(5, "id", double(context->id), nullptr, "status", 1.0,
                                      nullptr, "url", 0.0, context->url, "contentLength",
                                      double(Request_Load(context->content_length)), nullptr,
                                      "sizeDownloaded", double(Request_Load(context->received)),
                                      nullptr);
  Deliver(kHttpEvent);
}

// The context is already unlinked: it is cleaned up and deleted on every
// way out, a handler's script error included.
void Complete(HTTP_REQ_CONTEXT* context) {
  struct Finish {
    HTTP_REQ_CONTEXT* context;
    ~Finish() {
      if (context->cleanup != nullptr) context->cleanup(context);
      delete context;
    }
  } finish{context};
  g_AsyncLoad = -1;
  if (context->completion == nullptr) return;
  int32_t number = context->completion(context, context->user_data, &g_AsyncLoad);
  Deliver(number);
}

}  // namespace

constexpr AsyncEventServices kAsyncEventServicesDefaults = {NoEvent, nullptr};
AsyncEventServices g_AsyncEventServices = kAsyncEventServicesDefaults;
const HookTable kAsyncEventServicesHooks("g_AsyncEventServices", g_AsyncEventServices,
                                         kAsyncEventServicesDefaults,
                                         {"perform_event", "run_queued_callbacks"});

void HttpRequests_Process() {
  if (g_AsyncEventServices.run_queued_callbacks != nullptr) {
    g_AsyncEventServices.run_queued_callbacks();
  }
  // Both locks are held while handlers run and released on every way out.
  MutexGuard http(HttpMutex_Get());
  DsLock ds;
  LoadSave_ReapHttpThreads();
  const uint32_t pass = ++g_pass;
  HTTP_REQ_CONTEXT* context = g_HttpRequests;
  while (context != nullptr) {
    // Taken first: a handler may delete this context.
    HTTP_REQ_CONTEXT* next = context->next;
    if (!context->active) {
      context = next;
      continue;
    }
    if (context->pumped_pass != pass) {
      context->pumped_pass = pass;
      if (context->per_frame != nullptr) context->per_frame(context);
      if (Request_Load(context->state) == REQUEST_RECEIVING && context->completion != nullptr) {
        ReportProgress(context);
      }
    }
    if (Request_Load(context->state) != REQUEST_FINISHED) {
      context = next;
      continue;
    }
    // Unlinked by a walk from the head: the per-frame work may have changed
    // the list around it.
    for (HTTP_REQ_CONTEXT** link = &g_HttpRequests; *link != nullptr; link = &(*link)->next) {
      if (*link == context) {
        *link = context->next;
        break;
      }
    }
    Complete(context);
    context = g_HttpRequests;
  }
}
