// The operations of CHashMap: initialisation, displacing insertion,
// lookup, backward-shift deletion, growth and release. Integer keys hash
// with Hash_Int; other key types bring CHashKey_Hash and CHashKey_Equal
// overloads of their own (found by argument lookup).
#pragma once

#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/core/foundation/member_map.h"
#include "runner/sequences/tracks/chash_map.h"

inline int32_t CHashKey_Hash(int32_t key) { return Hash_Int(key); }
inline bool CHashKey_Equal(int32_t a, int32_t b) { return a == b; }

// size x 0.6 in single precision, truncated: 128 gives 76, 8 gives 4, 1
// gives 0.
inline int32_t CHashMap_GrowThreshold(int32_t size) { return int32_t(float(size) * 0.6f); }

template <typename K, typename V>
void CHashMap_Init(CHashMap<K, V>* map, int32_t size) {
  map->size = size;
  map->mask = size - 1;
  map->count = 0;
  map->growThreshold = CHashMap_GrowThreshold(size);
  map->buckets = static_cast<CHashBucket<K, V>*>(MemoryManager::Alloc(
      uint64_t(size) * sizeof(CHashBucket<K, V>), "Platform/MemoryManager", __LINE__, true));
}

// The bucket array goes; the map is empty with no buckets.
template <typename K, typename V>
void CHashMap_Free(CHashMap<K, V>* map) {
  MM_Free(map->buckets);
  *map = CHashMap<K, V>{};
}

template <typename K, typename V>
void CHashMap_Grow(CHashMap<K, V>* map) {
  CHashBucket<K, V>* old = map->buckets;
  const int32_t old_size = map->size;
  CHashMap_Init(map, old_size > 0 ? old_size * 2 : 1);
  for (int32_t i = 0; i < old_size; ++i) {
    if (old[i].hash > 0) {
      RobinHood_Insert(map->buckets, map->mask, old[i], [](const K&, const K&) { return false; });
      ++map->count;
    }
  }
  MM_Free(old);
}

// Grows first when more than the threshold is used. An equal key keeps its
// bucket and takes the new value and key: the count stays.
template <typename K, typename V>
void CHashMap_Insert(CHashMap<K, V>* map, const K& key, const V& value) {
  if (map->size == 0 || map->count > map->growThreshold) CHashMap_Grow(map);
  CHashBucket<K, V> carried{value, key, CHashKey_Hash(key)};
  if (RobinHood_Insert(map->buckets, map->mask, carried,
                       [](const K& a, const K& b) { return CHashKey_Equal(a, b); })) {
    ++map->count;
  }
}

// The bucket of an equal key, or -1. The key is compared, not only its
// hash: two keys share each stored hash.
template <typename K, typename V>
int32_t CHashMap_FindIndex(const CHashMap<K, V>* map, const K& key) {
  if (map->size == 0) return -1;
  return RobinHood_Find(map->buckets, map->mask, CHashKey_Hash(key), key,
                        [](const K& a, const K& b) { return CHashKey_Equal(a, b); });
}

template <typename K, typename V>
V* CHashMap_Find(CHashMap<K, V>* map, const K& key) {
  const int32_t index = CHashMap_FindIndex(map, key);
  return index >= 0 ? &map->buckets[index].value : nullptr;
}

// Backward-shift deletion of an occupied bucket of an integer-keyed map;
// the value is the caller's.
template <typename V>
void IntKeyMap_EraseAt(CHashMap<int32_t, V>* map, int32_t index) {
  RobinHood_RemoveAt(map->buckets, map->mask, index);
  --map->count;
}

// Nothing when the key is absent.
template <typename V>
void CHashMap_Remove(CHashMap<int32_t, V>* map, int32_t key) {
  const int32_t index = CHashMap_FindIndex(map, key);
  if (index >= 0) IntKeyMap_EraseAt(map, index);
}
