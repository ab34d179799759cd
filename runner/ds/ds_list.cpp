// List storage: growth, the edits, search, sort, shuffle, clear and copy.
#include "runner/ds/ds_list.h"

#include <cstring>

#include "runner/base/bounded_sort.h"
#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

namespace {

// Insert and Set grow by this; Add by max(this, capacity / 8).
constexpr int32_t kStep = 16;
// Set refuses any index at or above 1 << 24 (16777216), keeping count = index + 1 and count +
// kStep far below the int32_t limit.
constexpr int32_t kMostItems = 1 << 24;

}  // namespace

CDS_List::~CDS_List() {
  Clear();
  MM_Free(items);
  items = nullptr;
  DS_ReleaseProxy(&proxy);
}

void CDS_List::Grow(int32_t new_capacity) {
  // New slots come zero-filled: each reads as the number 0.
  items = static_cast<RValue*>(MM_ReAlloc(items, uint64_t(new_capacity) * sizeof(RValue)));
  capacity = new_capacity;
}

void CDS_List::StoreAt(int32_t index, const RValue* value) {
  // The proxy is made only when the value needs one; once it exists, every store runs under it.
  if (DS_NeedsProxy(value)) DS_EnsureProxy(&proxy, DS_KIND_LIST, this);
  if (proxy != nullptr) {
    GCOwnerScope owner(proxy);
    DsValue_Store(&items[index], value);
  } else {
    DsValue_Store(&items[index], value);
  }
}

void CDS_List::Add(const RValue* value) {
  // Grows by an eighth of capacity, at least kStep: 0 slots become 16, and a full 256 becomes 288.
  if (count >= capacity) Grow(count + (capacity / 8 > kStep ? capacity / 8 : kStep));
  // The release inside StoreAt then finds a plain number in the slot past the end.
  RValue_SetReal(&items[count], 0.0);
  StoreAt(count, value);
  ++count;
}

void CDS_List::Insert(int32_t index, const RValue* value) {
  if (index < 0 || index > count) return;
  if (count >= capacity) Grow(count + kStep);
  // Count 3 and index 1 move items 1 and 2 to slots 2 and 3; index == count moves nothing.
  std::memmove(&items[index + 1], &items[index], size_t(count - index) * sizeof(RValue));
  // The slot still holds a bitwise duplicate of the item moved up; without this, StoreAt would
  // release that item.
  RValue_SetReal(&items[index], 0.0);
  StoreAt(index, value);
  ++count;
}

void CDS_List::Delete(int32_t index) {
  if (index < 0 || index >= count) return;
  RValue_Free(&items[index]);
  std::memmove(&items[index], &items[index + 1], size_t(count - index - 1) * sizeof(RValue));
  // The old last slot still duplicates the item moved down; resetting it leaves one slot per
  // value.
  RValue_SetReal(&items[count - 1], 0.0);
  --count;
}

void CDS_List::Replace(int32_t index, const RValue* value) {
  if (index < 0 || index >= count) return;
  StoreAt(index, value);
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* out) {
  if (index < 0) {
    VM_ReportError("DS_LIST index is negative (%d)\n", index);
    return nullptr;
  }
  // A position from a script could otherwise ask for more memory than the
  // memory manager hands out, or overflow the count.
  if (index >= kMostItems) {
    VM_ReportError("DS_LIST index is too large (%d)\n", index);
    return nullptr;
  }
  // Index 5 on a list of 2 makes count 6; slots 2 to 4 join the list as they stand.
  if (index >= count) count = index + 1;
  // Also a full list whose item is only replaced grows.
  if (count >= capacity) Grow(count + kStep);
  if (out != nullptr) DsValue_Store(out, &items[index]);
  StoreAt(index, value);
  return out;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
  for (int32_t i = 0; i < count; ++i) {
    // Linear scan; the first item equal at the current precision wins, and -1 means none.
    if (RValue_Compare(&items[i], value, DS_GetPrecision(), false) == 0) return i;
  }
  return -1;
}

void CDS_List::Sort(bool ascending) {
  const int32_t direction = ascending ? 1 : -1;
  const double precision = DS_GetPrecision();
  // Items move as whole values, marks included; no count changes.
  bounded_sort::Sort(items, count, [direction, precision](const RValue& a, const RValue& b) {
    // Descending negates the three-way result, so larger items come first.
    return direction * RValue_Compare(&a, &b, precision, false);
  });
}

void CDS_List::Shuffle() {
  // Makes count * 8 random swaps, counted in 64 bits; an empty list runs none. Slots move bitwise,
  // so nothing is copied or released.
  for (int64_t i = 1; i <= int64_t(count) * 8; ++i) {
    int32_t first = int32_t(Random_Int(count));
    int32_t second = int32_t(Random_Int(count));
    RValue swapped = items[first];
    items[first] = items[second];
    items[second] = swapped;
  }
}

void CDS_List::Clear() {
  DsLock lock;
  // The lock is taken before this check; Done clears the flag on every exit.
  if (clearing) return;
  clearing = true;
  struct Done {
    bool* flag;
    ~Done() { *flag = false; }
  } done{&clearing};
  for (int32_t i = 0; i < count; ++i) {
    DsNested_DestroyMarked(&items[i]);
    // Marks are stripped once the nested structure is gone, so RValue_Free releases a plain value.
    items[i].kind &= KIND_MASK;
    RValue_Free(&items[i]);
  }
  count = 0;
  DS_ReleaseProxy(&proxy);
}

void CDS_List::Assign(const CDS_List* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    return;
  }
  // The old values go after the copy, so that one the source shares stays.
  RValue* old_items = items;
  int32_t old_capacity = capacity;
  items = source->capacity > 0
              ? static_cast<RValue*>(MM_Alloc(uint64_t(source->capacity) * sizeof(RValue)))
              : nullptr;
  capacity = source->capacity;
  count = source->count;
  // A proxy is made only when the source has one; the copies then run under it.
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_LIST, this);
  if (proxy != nullptr) GCOwner_Push(proxy);
  for (int32_t i = 0; i < source->capacity; ++i) {
    RValue_CopyConstruct(&items[i], &source->items[i]);
  }
  if (proxy != nullptr) GCOwner_PopOne();
  for (int32_t i = 0; i < old_capacity; ++i) RValue_Free(&old_items[i]);
  MM_Free(old_items);
}

void CDS_List::Mark() const {
  for (int32_t i = 0; i < count; ++i) GC_QueueValue(&items[i]);
}

void CDS_List::WriteToString(char** text) const {
  MemoryStream stream;
  stream.WriteInt32(303);
  stream.WriteInt32(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(&stream, &items[i]);
  *text = DsText_Finish(&stream);
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
  DsTextReader reader;
  int32_t n = 0;
  // Clear runs only once the version and count are accepted, so a refused text leaves the list
  // unchanged.
  if (!reader.Open(text, 301, legacy) || !reader.ReadCount(&n)) return false;
  Clear();
  MM_Free(items);
  items = n > 0 ? static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue))) : nullptr;
  capacity = n;
  ValueGuard value;
  for (int32_t i = 0; i < n; ++i) {
    reader.Read(&value.value);
    StoreAt(i, &value.value);
    count = i + 1;
  }
  return true;
}
