// CHashMap: the open-addressing map every table of the sequence system
// uses (keyframe channels, track tags, track ids, event functions, the
// sound and instance tables of a sequence instance). Power-of-two size,
// Robin Hood displacement, growth once more than 0.6 full. Only the layout
// lives here; the operations are in chash_map_ops.h, which only .cpp files
// include.
#pragma once

#include <cstdint>

// A stored hash of 0 marks an empty bucket; entries store the key's hash
// with bit 31 cleared (and 0 taken for 1).
template <typename K, typename V>
struct CHashBucket {
  V value;
  K key;
  int32_t hash;
};

template <typename K, typename V>
struct CHashMap {
  int32_t size = 0;
  int32_t count = 0;
  int32_t mask = 0;
  int32_t growThreshold = 0;
  CHashBucket<K, V>* buckets = nullptr;
};
