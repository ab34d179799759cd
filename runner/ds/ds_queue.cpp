// Queue storage: growth by 16 slots, dequeue with compaction, clear and copy.
#include "runner/ds/ds_queue.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

namespace {

// Capacity grows by this many slots whenever tail reaches it.
constexpr int32_t kStep = 16;
// Compaction waits until the head has passed this many slots and half of
// the used ones, so that dequeuing stays constant time on average.
constexpr int32_t kCompactAfter = 16;

}  // namespace

CDS_Queue::~CDS_Queue() {
  Clear();
  // Clear keeps the block, so the destructor frees it.
  MM_Free(items);
  items = nullptr;
  DS_ReleaseProxy(&proxy);
}

void CDS_Queue::Enqueue(const RValue* value) {
  // Growth looks at tail only: slots freed below head are reused only after a compaction.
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
  // Example: with tail 30 and head becoming 17, 17 > 16 and 17 > 15, so the 13 live items move to
  // slots 0 to 12, tail becomes 13, and the returned slot 16 stays intact.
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
  // Releases every slot up to capacity, dequeued ones before head included; capacity 0 then makes
  // the next Enqueue resize the kept block to 16 slots.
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
  // The old capacity is saved before the source's capacity is taken, since DS_ReplaceValues
  // receives it with the old block.
  const int32_t old_capacity = capacity;
  tail = source->tail;
  head = source->head;
  capacity = source->capacity;
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_QUEUE, this);
  DS_ReplaceValues(&items, old_capacity, source->items, capacity, proxy);
}

void CDS_Queue::Mark() const {
  // Dequeued slots below head still hold values, so they are marked too.
  for (int32_t i = 0; i < capacity; ++i) GC_QueueValue(&items[i]);
}

void CDS_Queue::WriteToString(char** text) const {
  MemoryStream stream;
  stream.WriteInt32(203);
  // Layout: version 203, tail, head, capacity, then every slot up to capacity, dequeued and unused
  // ones included.
  stream.WriteInt32(tail);
  stream.WriteInt32(head);
  stream.WriteInt32(capacity);
  for (int32_t i = 0; i < capacity; ++i) WriteValue(&stream, &items[i]);
  *text = DsText_Finish(&stream);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
  DsTextReader reader;
  if (!reader.Open(text, 201, legacy)) return false;
  const int32_t new_tail = reader.ReadInt32();
  const int32_t new_head = reader.ReadInt32();
  int32_t n = 0;
  if (!reader.ReadCount(&n)) return false;
  // Checked before Clear, so a refused text leaves the queue unchanged: head 2, tail 5 and 4 slots
  // are refused, since tail exceeds the slot count.
  if (new_head < 0 || new_head > new_tail || new_tail > n) {
    DebugOutputConsole->Output("Data structure text refused: queue head %d, tail %d, %d slots\n",
                               new_head, new_tail, n);
    return false;
  }
  Clear();
  MM_Free(items);
  items = n > 0 ? static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue))) : nullptr;
  capacity = n;
  ValueGuard value;
  for (int32_t i = 0; i < n; ++i) {
    reader.Read(&value.value);
    if (DS_NeedsProxy(&value.value)) DS_EnsureProxy(&proxy, DS_KIND_QUEUE, this);
    DS_ProxyOwnerScope owner(proxy);
    DsValue_Store(&items[i], &value.value);
  }
  tail = new_tail;
  head = new_head;
  return true;
}
