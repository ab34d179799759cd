// NameIndexMap: the PointerMap scheme over MurmurHash3 of the text. Distinct
// names can share a 31-bit hash, so every match also compares the texts.
#include "runner/foundation/name_index_map.h"

#include <cstring>

#include "runner/foundation/memory_manager.h"
#include "runner/foundation/murmur_hash.h"

namespace {

// Zero marks an empty entry, so a name hashing to 0 takes 1 instead.
inline int32_t NameHash(const char* key) {
  // The hash is masked to 31 bits so it stays non-negative and hash & mask_ is always a valid
  // slot.
  int32_t h = int32_t(Hash_Murmur3(key, int32_t(std::strlen(key)), 0) & 0x7FFFFFFF);
  return h != 0 ? h : 1;
}

}  // namespace

void NameIndexMap::Init(int32_t capacity) {
  // Any earlier entries are released, and count is zeroed through Free. capacity must be a power
  // of two.
  Free();
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = int32_t(float(capacity) * 0.6f);
  entries_ = static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
}

void NameIndexMap::Insert(const char* key, int32_t value) {
  if (count_ > threshold_) Grow();
  ++count_;
  // Only the key pointer is stored, never its text, so the text must stay alive for as long as the
  // entry exists.
  Entry carried{value, key, NameHash(key)};
  int32_t slot = carried.hash & mask_;
  int32_t distance = 0;
  for (;;) {
    Entry& resident = entries_[slot];
    if (resident.hash == 0) {
      resident = carried;
      return;
    }
    int32_t resident_distance = (capacity_ + slot - (resident.hash & mask_)) & mask_;
    // This is the same Robin Hood swap as in the other maps. It keeps distances along a run from
    // dropping, which is what the early stop in Find relies on.
    if (resident_distance < distance) {
      Entry displaced = resident;
      resident = carried;
      carried = displaced;
      distance = resident_distance;
    } else if (resident_distance == distance && resident.hash == carried.hash &&
               std::strcmp(resident.key, carried.key) == 0) {
      // On a repeated name, the new value and the new key pointer both replace the old ones. After
      // that, only the latest key text needs to stay alive.
      resident.value = carried.value;
      resident.key = carried.key;
      --count_;
      return;
    }
    slot = (slot + 1) & mask_;
    ++distance;
  }
}

bool NameIndexMap::Find(const char* key, int32_t* value) const {
  // A null key, or a map never initialized, reports false. value is written only on a hit.
  if (key == nullptr || entries_ == nullptr) return false;
  int32_t h = NameHash(key);
  int32_t slot = h & mask_;
  for (int32_t i = 0;; ++i) {
    const Entry& e = entries_[slot];
    if (e.hash == 0) return false;
    if (e.hash == h && std::strcmp(e.key, key) == 0) {
      *value = e.value;
      return true;
    }
    // A resident nearer its home than the distance probed means the name would have displaced it,
    // so the search ends.
    if (((capacity_ + slot - (e.hash & mask_)) & mask_) < i) return false;
    slot = (slot + 1) & mask_;
  }
}

void NameIndexMap::Grow() {
  Entry* old = entries_;
  int32_t old_capacity = capacity_;
  entries_ = nullptr;  // keeps Init from releasing the entries still to move
  // Init zeroes count through Free, and each Insert below counts its entry again.
  Init(old_capacity * 2);
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) Insert(old[i].key, old[i].value);
  }
  MM_Free(old);
}

void NameIndexMap::Free() {
  MM_Free(entries_);
  entries_ = nullptr;
  capacity_ = count_ = mask_ = threshold_ = 0;
}
