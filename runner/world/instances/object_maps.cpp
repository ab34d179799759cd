// The event map and the child map of object classes over the shared Robin
// Hood core.
#include "runner/world/instances/object_maps.h"

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/core/foundation/member_map.h"

namespace {

// Both capacities must be powers of two for mask = capacity - 1. The 4-slot child map has
// threshold int(2.4) = 2 and doubles before its fourth key.
constexpr int32_t kEventMapCapacity = 8;
constexpr int32_t kChildMapCapacity = 4;

// The integer part of capacity x 0.6 in single precision.
int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

template <typename Entry>
Entry* NewEntries(int32_t capacity) {
  return static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
}

constexpr auto kSameEventKey = [](int64_t a, int64_t b) { return a == b; };
constexpr auto kSameIndex = [](int32_t a, int32_t b) { return a == b; };

}  // namespace

// The addition wraps in 32 bits: upper bits 0xFFFFFFFF plus 1 give 0, which the stored hash then
// turns into 1.
int32_t EventMap_Hash(int64_t key) {
  const uint64_t product = uint64_t(key) * 0x9E3779B97F4A7C55ull;
  return RobinHood_StoredHash(uint32_t(product >> 32) + 1u);
}

EventMap::EventMap() { Rebuild(kEventMapCapacity); }

EventMap::~EventMap() { MM_Free(entries_); }

// Growth is checked before the insert even when the key already exists; the count rises only when
// RobinHood_Insert reports a new key.
void EventMap::Insert(int64_t key, ObjectEvent* handler) {
  if (count_ > threshold_) Rebuild(capacity_ * 2);
  if (RobinHood_Insert(entries_, mask_, Entry{handler, key, EventMap_Hash(key)}, kSameEventKey)) {
    ++count_;
  }
}

ObjectEvent* EventMap::Find(int64_t key) const {
  const int32_t index = RobinHood_Find(entries_, mask_, EventMap_Hash(key), key, kSameEventKey);
  return index >= 0 ? entries_[index].handler : nullptr;
}

void EventMap::RemoveAt(int32_t index) {
  RobinHood_RemoveAt(entries_, mask_, index);
  --count_;
}

// Only the hash words are zeroed; the handlers are not deleted, since the object table keeps them.
void EventMap::Clear() {
  for (int32_t i = 0; i < capacity_; ++i) entries_[i].hash = 0;
  count_ = 0;
}

// The count restarts at 0 and the re-insertions recount it; from 8 to 16 slots the 5 old entries
// stay under the new threshold of 9, so no rebuild nests. From the constructor the old array is
// null with capacity 0, so nothing is reinserted.
void EventMap::Rebuild(int32_t capacity) {
  Entry* old = entries_;
  const int32_t old_capacity = capacity_;
  entries_ = NewEntries<Entry>(capacity);
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = Threshold(capacity);
  count_ = 0;
  RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e.key, e.handler); });
  MM_Free(old);
}

ChildMap::ChildMap() { Rebuild(kChildMapCapacity); }

ChildMap::~ChildMap() { MM_Free(entries_); }

void ChildMap::Insert(int32_t key, CObjectClass* child) {
  if (count_ > threshold_) Rebuild(capacity_ * 2);
  if (RobinHood_Insert(entries_, mask_, Entry{child, key, Hash_Int(key)}, kSameIndex)) ++count_;
}

// Uses the same Hash_Int as Insert so the probe finds the slot where the child was stored.
void ChildMap::Remove(int32_t key) {
  const int32_t index = RobinHood_Find(entries_, mask_, Hash_Int(key), key, kSameIndex);
  if (index < 0) return;
  RobinHood_RemoveAt(entries_, mask_, index);
  --count_;
}

void ChildMap::Rebuild(int32_t capacity) {
  Entry* old = entries_;
  const int32_t old_capacity = capacity_;
  entries_ = NewEntries<Entry>(capacity);
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = Threshold(capacity);
  count_ = 0;
  RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e.key, e.child); });
  MM_Free(old);
}
