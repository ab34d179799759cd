// Stack storage: growth by 16 slots, pop by move, clear and copy.
#include "runner/ds/ds_stack.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

namespace {

// Capacity grows by this many slots, so a push at count 16 and capacity 16 grows it to 32.
constexpr int32_t kStep = 16;

}  // namespace

CDS_Stack::~CDS_Stack() {
  Clear();
  DS_ReleaseProxy(&proxy);
}

void CDS_Stack::Push(const RValue* value) {
  if (count >= capacity) {
    capacity = count + kStep;
    // New slots come zero-filled: each reads as the number 0.
    items = static_cast<RValue*>(MM_ReAlloc(items, uint64_t(capacity) * sizeof(RValue)));
  }
  if (DS_NeedsProxy(value)) DS_EnsureProxy(&proxy, DS_KIND_STACK, this);
  DS_ProxyOwnerScope owner(proxy);
  DsValue_Store(&items[count], value);
  ++count;
}

bool CDS_Stack::Pop(RValue* result) {
  if (count == 0) return false;
  --count;
  // The old result is released, then the top moves in as it is and its slot is made undefined, so
  // the value is released only through result.
  RValue_Free(result);
  *result = items[count];
  RValue_SetUndefined(&items[count]);
  return true;
}

void CDS_Stack::Clear() {
  // Unlike the queue, Clear frees the block too, so the next Push starts from no storage.
  for (int32_t i = 0; i < count; ++i) RValue_Free(&items[i]);
  count = 0;
  capacity = 0;
  MM_Free(items);
  items = nullptr;
  DS_ReleaseProxy(&proxy);
}

void CDS_Stack::Assign(const CDS_Stack* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    return;
  }
  const int32_t old_capacity = capacity;
  // The old capacity is kept for DS_ReplaceValues, which receives it with the old block.
  count = source->count;
  capacity = source->capacity;
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_STACK, this);
  DS_ReplaceValues(&items, old_capacity, source->items, capacity, proxy);
}

void CDS_Stack::Mark() const {
  // Only live items, bottom to top, are marked.
  for (int32_t i = 0; i < count; ++i) GC_QueueValue(&items[i]);
}

void CDS_Stack::WriteToString(char** text) const {
  MemoryStream stream;
  stream.WriteInt32(103);
  // Layout: version 103, count, then the items from bottom to top.
  stream.WriteInt32(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(&stream, &items[i]);
  *text = DsText_Finish(&stream);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
  DsTextReader reader;
  int32_t n = 0;
  if (!reader.Open(text, 101, legacy) || !reader.ReadCount(&n)) return false;
  Clear();
  // Sized exactly, as the text says: the pushes below do not grow it.
  items = n > 0 ? static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue))) : nullptr;
  capacity = n;
  ValueGuard value;
  for (int32_t i = 0; i < n; ++i) {
    reader.Read(&value.value);
    // Push stores in read order, so the first value read becomes the bottom; it also makes the
    // proxy that a value needs.
    Push(&value.value);
  }
  return true;
}
