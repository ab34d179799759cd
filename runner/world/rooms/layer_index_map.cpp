// The room's layer and element index maps.
#include "runner/world/rooms/layer_index_map.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"

namespace {

// The integer part of capacity x 0.6 in single precision (76 for 128).
int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

// Ids of layers, elements and instances are handed out in turn and mostly
// go in the order they came: a room of many elements then ends without a
// scattered lookup per element.
int32_t Hash(int32_t key) { return RobinHood_SequentialIdHash(key); }

constexpr auto kSameKey = [](int32_t a, int32_t b) { return a == b; };

}  // namespace

LayerIndexMap::LayerIndexMap(int32_t capacity) { Rebuild(capacity); }

LayerIndexMap::~LayerIndexMap() { MM_Free(entries_); }

// An empty map answers without touching its entries, which may be many
// and cold.
void* LayerIndexMap::Find(int32_t key) const {
  if (count_ == 0) return nullptr;
  const int32_t index = RobinHood_Find(entries_, mask_, Hash(key), key, kSameKey);
  return index >= 0 ? entries_[index].value : nullptr;
}

void LayerIndexMap::Prefetch(int32_t key) const {
  if (count_ != 0) RobinHood_Prefetch(entries_, mask_, Hash(key));
}

void LayerIndexMap::Insert(int32_t key, void* value) {
  if (stale_) {
    std::memset(static_cast<void*>(entries_), 0, uint64_t(capacity_) * sizeof(Entry));
    stale_ = false;
  }
  if (count_ > threshold_) Rebuild(capacity_ * 2);
  if (RobinHood_Insert(entries_, mask_, Entry{value, key, Hash(key)}, kSameKey)) ++count_;
}

void LayerIndexMap::Remove(int32_t key, const void* value) {
  if (count_ == 0) return;
  const int32_t index = RobinHood_Find(entries_, mask_, Hash(key), key, kSameKey);
  if (index < 0 || entries_[index].value != value) return;
  RobinHood_RemoveAt(entries_, mask_, index);
  --count_;
}

// In place: a room of many elements that ends would otherwise give back
// and take again a large zeroed block. The entries are wiped only by the
// next insertion (every other use sees the count of 0 first), so a room
// that ends and is freed never pays for it. Removals leave empty entries,
// so a map whose elements all went is already clear.
void LayerIndexMap::Clear() {
  if (count_ == 0) return;
  count_ = 0;
  stale_ = true;
}

void LayerIndexMap::Rebuild(int32_t capacity) {
  Entry* old = entries_;
  const int32_t old_capacity = capacity_;
  entries_ = static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = Threshold(capacity);
  count_ = 0;
  if (old != nullptr) {
    RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e.key, e.value); });
  }
  MM_Free(old);
}
