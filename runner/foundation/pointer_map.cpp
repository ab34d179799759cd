// PointerMap: Robin Hood insertion, early-out probing, backward-shift removal.
#include "runner/foundation/pointer_map.h"

#include "runner/foundation/memory_manager.h"

namespace {

// Zero marks an empty entry, so a key whose formula gives 0 takes 1 instead:
// (x * 7 + 1) wraps to 0 for x = 0x49249249 modulo 2^31.
inline int32_t PointerHash(const void* key) {
  // The low six bits are dropped, so pointers 64 bytes apart get neighbouring hashes. Key 0x1000
  // gives 64 * 7 + 1 = 449, and key 0x1040 gives 456.
  uint64_t x = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 6) * 7 + 1;
  // The hash keeps 31 bits so it stays non-negative and hash & mask_ is a valid slot.
  int32_t h = int32_t(x & 0x7FFFFFFF);
  return h != 0 ? h : 1;
}

inline int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

}  // namespace

void PointerMap::Init(int32_t capacity) {
  Free();
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = Threshold(capacity);
  // capacity must be a power of two for mask_ to pick home slots.
  entries_ = static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
}

void PointerMap::Insert(void* key, void* value) {
  if (count_ > threshold_) Grow();
  ++count_;
  Entry carried{value, key, PointerHash(key)};
  int32_t slot = carried.hash & mask_;
  int32_t distance = 0;
  for (;;) {
    Entry& resident = entries_[slot];
    if (resident.hash == 0) {
      resident = carried;
      return;
    }
    int32_t resident_distance = (capacity_ + slot - (resident.hash & mask_)) & mask_;
    // A resident closer to its home gives up its slot to the carried entry, and the displaced
    // resident is carried on from here.
    if (resident_distance < distance) {
      Entry displaced = resident;
      resident = carried;
      carried = displaced;
      distance = resident_distance;
    } else if (resident_distance == distance && resident.hash == carried.hash &&
               resident.key == carried.key) {
      // A pointer already present takes the new value, and the count raised above is lowered back.
      resident.value = carried.value;
      resident.key = carried.key;
      --count_;
      return;
    }
    slot = (slot + 1) & mask_;
    ++distance;
  }
}

// Returns the slot index, which is what RemoveAt takes, or -1. A map never initialized finds
// nothing.
int32_t PointerMap::Find(const void* key) const {
  if (entries_ == nullptr) return -1;
  int32_t h = PointerHash(key);
  int32_t slot = h & mask_;
  for (int32_t i = 0;; ++i) {
    const Entry& e = entries_[slot];
    if (e.hash == 0) return -1;
    if (e.hash == h && e.key == key) return slot;
    // A resident nearer its home than the distance probed means the key is absent.
    if (((capacity_ + slot - (e.hash & mask_)) & mask_) < i) return -1;
    slot = (slot + 1) & mask_;
  }
}

void PointerMap::RemoveAt(int32_t index) {
  int32_t slot = index;
  for (;;) {
    int32_t next = (slot + 1) & mask_;
    const Entry& e = entries_[next];
    // An entry at its own home slot must not move back, so the shift stops there or at an empty
    // slot. No hole is left inside a run.
    if (e.hash == 0 || (e.hash & mask_) == next) break;
    entries_[slot] = e;
    slot = next;
  }
  entries_[slot].hash = 0;
  --count_;
}

void PointerMap::Grow() { Rebuild(capacity_ * 2); }

void PointerMap::Shrink() {
  // The target capacity is count / 0.6, rounded up to a power of two, with a minimum of 16. A
  // count of 20 gives 33, then 32 after subtracting one, 63 after the or-cascade, and so 64. A
  // count of 5 gives 16.
  int32_t a = int32_t(double(count_) * 1.6666666);
  a = a < 17 ? 15 : a - 1;
  a |= a >> 1;
  a |= a >> 2;
  a |= a >> 4;
  a |= a >> 8;
  a |= a >> 16;
  ++a;
  // Shrink never grows the map. A target equal to the current capacity still rebuilds it.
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
  // Init zeroes count, and each Insert below counts its entry again.
  Init(capacity);
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) Insert(old[i].key, old[i].value);
  }
  MM_Free(old);
}
