// The event makers and their completion and clean-up.
#include "runner/io/async_event.h"

#include "runner/base/mutex.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/request_context.h"

namespace {

struct AsyncEventRecord {
  int32_t map;
  int32_t kind;
  int32_t buffer;  // -1 for none
  // The handler may delete the buffer and a later one take its slot.
  uint64_t buffer_serial;
};

int32_t Async_EventCompletion(HTTP_REQ_CONTEXT* /*context*/, void* user_data, int32_t* map) {
  auto* record = static_cast<AsyncEventRecord*>(user_data);
  *map = record->map;
  return record->kind;
}

void Async_EventCleanup(HTTP_REQ_CONTEXT* context) {
  auto* record = static_cast<AsyncEventRecord*>(context->user_data);
  if (record == nullptr) return;
  {
    // As ds_map_destroy, but the delivery usually emptied the slot already.
    DsLock lock;
    const DsTable* maps = DsTable_Of(DS_KIND_MAP);
    if (record->map >= 0 && record->map < maps->count && maps->slots[record->map] != nullptr) {
      DsMap_DestroyIndex(record->map);
    }
  }
  if (record->buffer >= 0) Buffer_FreeSerial(record->buffer, record->buffer_serial);
  delete record;
  context->user_data = nullptr;
}

HTTP_REQ_CONTEXT* Post(AsyncEventRecord* record) {
  // Finished before the pass can see it: the pass holds this lock.
  MutexGuard http(HttpMutex_Get());
  auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, Async_EventCompletion, Async_EventCleanup,
                                       record, true);
  context->state = REQUEST_FINISHED;
  return context;
}

}  // namespace

HTTP_REQ_CONTEXT* Async_CreateEventWithMap(int32_t map, int32_t kind) {
  return Post(new AsyncEventRecord{map, kind, -1, 0});
}

HTTP_REQ_CONTEXT* Async_CreateEventWithMapAndBuffer(int32_t map, int32_t buffer, int32_t kind) {
  return Post(new AsyncEventRecord{map, kind, buffer, Buffer_Serial(buffer)});
}
