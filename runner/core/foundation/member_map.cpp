// MemberMap: the Robin Hood scheme over the variable id's hash.
#include "runner/core/foundation/member_map.h"

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"

namespace {

// Truncated, so capacity 8 gives 4 and capacity 16 gives 9.
inline int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

constexpr auto kSameId = [](int32_t a, int32_t b) { return a == b; };

MemberMapEntry* NewEntries(int32_t capacity) {
  return static_cast<MemberMapEntry*>(MemoryManager::Alloc(
      uint64_t(capacity) * sizeof(MemberMapEntry), __FILE__, __LINE__, true));
}

}  // namespace

void MemberMap::Init(int32_t c) {
  capacity = c;
  mask = c - 1;
  count = 0;
  threshold = Threshold(c);
  entries = NewEntries(c);
}

void MemberMap::Insert(int32_t key, RValue* slot) {
  // Growth is tested before the insert with '>', so capacity 8 (threshold 4) holds 5 entries, and
  // the sixth insert doubles it first.
  if (count > threshold) Grow();
  // The count rises only when the key was new; an equal key has its slot replaced.
  if (RobinHood_Insert(entries, mask, MemberMapEntry{slot, key, Hash_Int(key)}, kSameId)) ++count;
}

void MemberMap::Grow() {
  MemberMapEntry* old = entries;
  int32_t old_capacity = capacity;
  // Init allocates new entries and resets count to 0, and the reinserts count them again; doubling
  // keeps the capacity a power of two.
  Init(capacity * 2);
  RobinHood_Reinsert(old, old_capacity, [this](const MemberMapEntry& e) { Insert(e.key, e.slot); });
  MM_Free(old);
}

void MemberMap::Remove(int32_t key) {
  int32_t index = HashMap_FindInt(this, key);
  if (index >= 0) RemoveAt(index);
}

void MemberMap::RemoveAt(int32_t index) {
  RobinHood_RemoveAt(entries, mask, index);
  // The count drops unconditionally, so the index must name an occupied entry.
  --count;
}

// The key is compared too: the hash of 0 taken for 1 is shared by two keys.
int32_t HashMap_FindInt(const MemberMap* map, int32_t key) {
  return RobinHood_Find(map->entries, map->mask, Hash_Int(key), key, kSameId);
}

RValue* MemberMap_FindSlot(const MemberMap* map, int32_t key) {
  // Unlike HashMap_FindInt, a null map is accepted here.
  if (map == nullptr) return nullptr;
  const int32_t index = RobinHood_Find(map->entries, map->mask, Hash_Int(key), key, kSameId);
  return index >= 0 ? map->entries[index].slot : nullptr;
}

MemberMap* MemberMap_Create(int32_t c) {
  auto* map = static_cast<MemberMap*>(
      MemoryManager::Alloc(sizeof(MemberMap), __FILE__, __LINE__, true));
  map->Init(c);
  return map;
}

void MemberMap_Free(MemberMap* map) {
  if (map == nullptr) return;
  MM_Free(map->entries);
  MM_Free(map);
}
