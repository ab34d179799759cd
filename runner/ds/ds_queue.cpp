// Queue storage: growth by 16 slots, dequeue with compaction, clear and copy.
#include "runner/ds/ds_queue.h"

#include "runner/base/memory_manager.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"
#include "runner/foundation/gc.h"

namespace {

constexpr int32_t kStep = 16;
// Compaction waits until the head has passed this many slots and half of
// the used ones, so that dequeuing stays constant time on average.
constexpr int32_t kCompactAfter = 16;

}  // namespace

CDS_Queue::~CDS_Queue() {
  Clear();
  MM_Free(items);
  items = nullptr;
  DS_ReleaseProxy(&proxy);
}

void CDS_Queue::Enqueue(const RValue* value) {
  if (tail >= capacity) {
    capacity = tail + kStep;
    // New slots come zero-filled: each reads as the number 0.
    items = static_cast<RValue*>(MM_ReAlloc(items, uint64_t(capacity) * sizeof(RValue)));
  }
  if (DS_NeedsProxy(value)) DS_EnsureProxy(&proxy, DS_KIND_QUEUE, this);
  DS_ProxyOwnerScope owner(proxy);
  DsValue_Store(&items[tail], value);
  ++tail;
}

RValue* CDS_Queue::Dequeue() {
  if (head == tail) return nullptr;
  const int32_t h = head++;
  if (head > kCompactAfter && head > tail / 2) {
    // Writes only slots below tail - head, which is at most h: the dequeued
    // value survives the move.
    DS_ProxyOwnerScope owner(proxy);
    for (int32_t k = 0; k < tail - head; ++k) DsValue_Store(&items[k], &items[head + k]);
    tail -= head;
    head = 0;
  }
  return &items[h];
}

void CDS_Queue::Clear() {
  head = 0;
  tail = 0;
  for (int32_t i = 0; i < capacity; ++i) {
    RValue_Free(&items[i]);
    RValue_SetUndefined(&items[i]);
  }
  capacity = 0;
  DS_ReleaseProxy(&proxy);
}

void CDS_Queue::Assign(const CDS_Queue* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    return;
  }
  // The old values go after the copy, so that one the source shares stays.
  RValue* old_items = items;
  const int32_t old_capacity = capacity;
  items = source->capacity > 0
              ? static_cast<RValue*>(MM_Alloc(uint64_t(source->capacity) * sizeof(RValue)))
              : nullptr;
  tail = source->tail;
  head = source->head;
  capacity = source->capacity;
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_QUEUE, this);
  {
    DS_ProxyOwnerScope owner(proxy);
    for (int32_t i = 0; i < capacity; ++i) RValue_CopyConstruct(&items[i], &source->items[i]);
  }
  for (int32_t i = 0; i < old_capacity; ++i) RValue_Free(&old_items[i]);
  MM_Free(old_items);
}

void CDS_Queue::Mark() const {
  for (int32_t i = 0; i < capacity; ++i) GC_QueueValue(&items[i]);
}
