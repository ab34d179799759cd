// Priority storage: linear searches over the two parallel arrays.
#include "runner/ds/ds_priority.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

namespace {

// Both arrays grow by this many entries at a time.
constexpr int32_t kStep = 16;

RValue* CopyArray(const RValue* source, int32_t n) {
  if (n <= 0) return nullptr;
  auto* copy = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
  for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&copy[i], &source[i]);
  return copy;
}

// Releases every slot up to n, unused ones past count included, which hold the zero-filled or
// undefined values that growth and removal leave.
void FreeArray(RValue* items, int32_t n) {
  for (int32_t i = 0; i < n; ++i) RValue_Free(&items[i]);
  MM_Free(items);
}

}  // namespace

CDS_Priority::~CDS_Priority() {
  Clear();
  DS_ReleaseProxy(&proxy);
}

void CDS_Priority::Store(RValue* slot, const RValue* value) {
  DS_ProxyOwnerScope owner(proxy);
  DsValue_Store(slot, value);
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  // Both arrays grow together and keep equal capacities: at count 16 and capacity 16, each becomes
  // 32 entries.
  if (count >= value_capacity) {
    const int32_t n = count + kStep;
    // New slots come zero-filled: each reads as the number 0.
    values = static_cast<RValue*>(MM_ReAlloc(values, uint64_t(n) * sizeof(RValue)));
    priorities = static_cast<RValue*>(MM_ReAlloc(priorities, uint64_t(n) * sizeof(RValue)));
    value_capacity = n;
    priority_capacity = n;
  }
  // The proxy is made before the stores so that Store runs with it as owner; entries that need
  // none leave it null.
  if (DS_NeedsProxy(value) || DS_NeedsProxy(priority)) {
    DS_EnsureProxy(&proxy, DS_KIND_PRIORITY, this);
  }
  Store(&values[count], value);
  Store(&priorities[count], priority);
  ++count;
}

// Linear scan from index 0: the first entry equal within the data-structure precision, or -1.
int32_t CDS_Priority::IndexOf(const RValue* value) const {
  for (int32_t i = 0; i < count; ++i) {
    if (RValue_Compare(&values[i], value, DS_GetPrecision(), false) == 0) return i;
  }
  return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  const int32_t i = IndexOf(value);
  if (i < 0) return;
  if (DS_NeedsProxy(value) || DS_NeedsProxy(priority)) {
    DS_EnsureProxy(&proxy, DS_KIND_PRIORITY, this);
  }
  Store(&priorities[i], priority);
}

// Example: with count 5, removing index 1 moves entry 4 into slot 1, leaves slot 4 undefined and
// count at 4. Entry order changes, so a later tie among equal priorities may pick a different
// entry.
void CDS_Priority::Remove(int32_t index) {
  RValue_Free(&values[index]);
  RValue_Free(&priorities[index]);
  const int32_t last = count - 1;
  // Moved as they are: no reference count changes.
  values[index] = values[last];
  priorities[index] = priorities[last];
  RValue_SetUndefined(&values[last]);
  RValue_SetUndefined(&priorities[last]);
  --count;
}

void CDS_Priority::DeleteValue(const RValue* value) {
  const int32_t i = IndexOf(value);
  if (i >= 0) Remove(i);
}

// Only a strictly greater priority (or strictly smaller, with sign -1) replaces the best, so ties
// keep the lowest index: priorities 3, 5, 5 with sign 1 give index 1.
int32_t CDS_Priority::Select(int sign) const {
  int32_t best = 0;
  const double precision = DS_GetPrecision();
  for (int32_t i = 1; i < count; ++i) {
    if (RValue_Compare(&priorities[i], &priorities[best], precision, false) * sign > 0) best = i;
  }
  return best;
}

// A pointer into the array, valid until the next Add reallocates it or a removal moves entries.
RValue* CDS_Priority::FindMax() const { return count == 0 ? nullptr : &values[Select(1)]; }

RValue* CDS_Priority::FindMin() const { return count == 0 ? nullptr : &values[Select(-1)]; }

RValue* CDS_Priority::FindPriority(const RValue* value) const {
  const int32_t i = IndexOf(value);
  return i < 0 ? nullptr : &priorities[i];
}

void CDS_Priority::DeleteSelected(int sign, RValue* result) {
  // Reset first so that an empty queue answers the number 0; the copy is taken before Remove
  // releases the slot.
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  if (count == 0) return;
  const int32_t b = Select(sign);
  DsValue_Store(result, &values[b]);
  Remove(b);
}

void CDS_Priority::DeleteMax(RValue* result) { DeleteSelected(1, result); }

void CDS_Priority::DeleteMin(RValue* result) { DeleteSelected(-1, result); }

void CDS_Priority::Clear() {
  count = 0;
  // Releases slots up to the capacity, not just up to count.
  FreeArray(values, value_capacity);
  FreeArray(priorities, priority_capacity);
  values = nullptr;
  priorities = nullptr;
  value_capacity = 0;
  priority_capacity = 0;
  DS_ReleaseProxy(&proxy);
}

void CDS_Priority::Assign(const CDS_Priority* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    return;
  }
  // A source with a proxy gives this one a proxy before the copies are made under it.
  if (proxy == nullptr && source->proxy != nullptr) {
    DS_EnsureProxy(&proxy, DS_KIND_PRIORITY, this);
  }
  // The old values go after the copy, so that one the source shares stays.
  RValue* old_values = values;
  RValue* old_priorities = priorities;
  const int32_t old_value_capacity = value_capacity;
  const int32_t old_priority_capacity = priority_capacity;
  {
    DS_ProxyOwnerScope owner(proxy);
    // The whole capacity is copied, unused slots included, so the capacities match the source's.
    values = CopyArray(source->values, source->value_capacity);
    priorities = CopyArray(source->priorities, source->priority_capacity);
  }
  count = source->count;
  value_capacity = source->value_capacity;
  priority_capacity = source->priority_capacity;
  FreeArray(old_values, old_value_capacity);
  FreeArray(old_priorities, old_priority_capacity);
}

void CDS_Priority::Mark() const {
  // Only the live entries, 0 to count - 1, are queued.
  for (int32_t i = 0; i < count; ++i) {
    GC_QueueValue(&values[i]);
    GC_QueueValue(&priorities[i]);
  }
}

void CDS_Priority::WriteToString(char** text) const {
  MemoryStream stream;
  // Layout: version, count, then every priority and then every value; with count 2 that is 503, 2,
  // p0, p1, v0, v1.
  stream.WriteInt32(503);
  stream.WriteInt32(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(&stream, &priorities[i]);
  for (int32_t i = 0; i < count; ++i) WriteValue(&stream, &values[i]);
  *text = DsText_Finish(&stream);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
  DsTextReader reader;
  int32_t n = 0;
  if (!reader.Open(text, 501, legacy) || !reader.ReadCount(&n, 2)) return false;
  // Cleared only once the header and count are accepted, so a refused text leaves the queue as it
  // was.
  Clear();
  if (n == 0) return true;
  priorities = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
  priority_capacity = n;
  values = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
  value_capacity = n;
  ValueGuard value;
  // Priorities are read before values, matching the order WriteToString writes them; both arrays
  // are sized exactly n.
  for (RValue* array : {priorities, values}) {
    for (int32_t i = 0; i < n; ++i) {
      reader.Read(&value.value);
      if (DS_NeedsProxy(&value.value)) DS_EnsureProxy(&proxy, DS_KIND_PRIORITY, this);
      Store(&array[i], &value.value);
    }
  }
  count = n;
  return true;
}
