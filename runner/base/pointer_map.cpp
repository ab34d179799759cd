// PointerMap: the Robin Hood scheme over a hash of the pointer, with growth
// and shrinking by rebuild.
#include "runner/base/pointer_map.h"

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"

namespace {

// (x * 7 + 1) wraps to 0 for x = 0x49249249 modulo 2^31; that key takes 1.
inline int32_t PointerHash(const void* key) {
  return RobinHood_StoredHash((uint64_t(reinterpret_cast<uintptr_t>(key)) >> 6) * 7 + 1);
}

constexpr auto kSameKey = [](const void* a, const void* b) { return a == b; };

inline int32_t Threshold(int32_t capacity) { return int32_t(double(capacity) * 0.6); }

// From one key in this many entries on, or when a shrink will walk all the
// entries anyway, RemoveKeys marks the entries and drops them in one pass;
// fewer keys are each removed at once.
constexpr int32_t kMarkFromOneIn = 32;
constexpr int32_t kFetchAhead = 16;

}  // namespace

void PointerMap::Init(int32_t capacity) {
  Free();
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = Threshold(capacity);
  entries_ = static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
}

void PointerMap::Insert(void* key, void* value) {
  if (count_ > threshold_) Grow();
  if (RobinHood_Insert(entries_, mask_, Entry{value, key, PointerHash(key)}, kSameKey)) ++count_;
}

int32_t PointerMap::Find(const void* key) const {
  if (entries_ == nullptr) return -1;
  return RobinHood_Find(entries_, mask_, PointerHash(key), key, kSameKey);
}

void PointerMap::Prefetch(const void* key) const {
  RobinHood_Prefetch(entries_, mask_, PointerHash(key));
}

void PointerMap::RemoveAt(int32_t index) {
  RobinHood_RemoveAt(entries_, mask_, index);
  --count_;
}

void PointerMap::RemoveKeys(void* const* keys, int32_t key_count, bool shrink) {
  const bool sparse_after = shrink && (count_ - key_count) * 4 < capacity_;
  if (entries_ != nullptr && key_count > 0 &&
      (int64_t(key_count) * kMarkFromOneIn >= capacity_ || sparse_after)) {
    int32_t marked = 0;
    for (int32_t k = 0; k < key_count; ++k) {
      // The keys' entries lie anywhere: fetched this far ahead, the lookups'
      // misses overlap.
      if (k + kFetchAhead < key_count) {
        RobinHood_Prefetch(entries_, mask_, PointerHash(keys[k + kFetchAhead]));
      }
      const int32_t index = Find(keys[k]);
      if (index < 0) continue;
      // A marked entry matches no key: a key given twice is found once.
      entries_[index].hash |= INT32_MIN;
      ++marked;
    }
    count_ -= marked;
    const int32_t shrunk = ShrunkCapacity();
    if (shrink && count_ * 4 < capacity_ && shrunk <= capacity_) {
      Entry* old = entries_;
      const int32_t old_mask = mask_;
      entries_ = nullptr;  // keeps Init from releasing the entries still to move
      Init(shrunk);
      RobinHood_VisitAsIfMarkedRemoved(old, old_mask, [this](const Entry& e) { Insert(e.key, e.value); });
      MM_Free(old);
      return;
    }
    if (marked > 0) RobinHood_RemoveMarked(entries_, mask_);
  } else {
    for (int32_t k = 0; k < key_count; ++k) {
      const int32_t index = Find(keys[k]);
      if (index >= 0) RemoveAt(index);
    }
  }
  if (shrink && count_ * 4 < capacity_) Shrink();
}

void PointerMap::Grow() { Rebuild(capacity_ * 2); }

int32_t PointerMap::ShrunkCapacity() const {
  int32_t a = int32_t(double(count_) * 1.6666666);
  a = a < 17 ? 15 : a - 1;
  a |= a >> 1;
  a |= a >> 2;
  a |= a >> 4;
  a |= a >> 8;
  a |= a >> 16;
  return a + 1;
}

void PointerMap::Shrink() {
  const int32_t a = ShrunkCapacity();
  if (a > capacity_) return;
  Rebuild(a);
}

void PointerMap::Free() {
  MM_Free(entries_);
  entries_ = nullptr;
  capacity_ = count_ = mask_ = threshold_ = 0;
}

void PointerMap::Rebuild(int32_t capacity) {
  Entry* old = entries_;
  int32_t old_capacity = capacity_;
  entries_ = nullptr;  // keeps Init from releasing the entries still to move
  Init(capacity);
  RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e.key, e.value); });
  MM_Free(old);
}
