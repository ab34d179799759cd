// NameIndexMap: the Robin Hood scheme over MurmurHash3 of the text. Distinct
// names can share a 31-bit hash, so every match also compares the texts.
#include "runner/base/name_index_map.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/murmur_hash.h"
#include "runner/base/robin_hood.h"

namespace {

// A name hashing to 0 takes 1.
inline int32_t NameHash(const char* key) {
  return RobinHood_StoredHash(Hash_Murmur3(key, int32_t(std::strlen(key)), 0));
}

constexpr auto kSameText = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };

}  // namespace

void NameIndexMap::Init(int32_t capacity) {
  Free();
  capacity_ = capacity;
  mask_ = capacity - 1;
  threshold_ = int32_t(float(capacity) * 0.6f);
  entries_ = static_cast<Entry*>(
      MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
}

void NameIndexMap::Insert(const char* key, int32_t value) {
  if (count_ > threshold_) Grow();
  if (RobinHood_Insert(entries_, mask_, Entry{key, value, NameHash(key)}, kSameText)) ++count_;
}

bool NameIndexMap::Find(const char* key, int32_t* value) const {
  if (key == nullptr || entries_ == nullptr) return false;
  int32_t index = RobinHood_Find(entries_, mask_, NameHash(key), key, kSameText);
  if (index < 0) return false;
  *value = entries_[index].value;
  return true;
}

bool NameIndexMap::Remove(const char* key) {
  if (key == nullptr || entries_ == nullptr) return false;
  const int32_t index = RobinHood_Find(entries_, mask_, NameHash(key), key, kSameText);
  if (index < 0) return false;
  RobinHood_RemoveAt(entries_, mask_, index);
  --count_;
  return true;
}

void NameIndexMap::Grow() {
  Entry* old = entries_;
  int32_t old_capacity = capacity_;
  entries_ = nullptr;  // keeps Init from releasing the entries still to move
  Init(old_capacity * 2);
  RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e.key, e.value); });
  MM_Free(old);
}

void NameIndexMap::Free() {
  MM_Free(entries_);
  entries_ = nullptr;
  capacity_ = count_ = mask_ = threshold_ = 0;
}
