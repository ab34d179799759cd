// IntHash: bucket = key & mask; chains are doubly linked so any node unlinks
// in constant time.
#include "runner/base/int_hash.h"

#include <cstring>

#include "runner/base/memory_manager.h"

namespace {

// Scans the buckets from `bucket` up to mask inclusive; a start past mask gives null.
IntHashNode* FirstFrom(const IntHash* map, int32_t bucket) {
  for (; bucket <= map->mask; ++bucket) {
    if (map->buckets[bucket].first != nullptr) return map->buckets[bucket].first;
  }
  return nullptr;
}

}  // namespace

IntHash::~IntHash() { IntHash_Free(this); }

void IntHash_Init(IntHash* map, int32_t bucket_count) {
  IntHash_Free(map);
  // The old table and its nodes are freed first. key & mask reaches every bucket only when
  // bucket_count is a power of two: 8 gives mask 7.
  map->buckets = static_cast<IntHashBucket*>(MemoryManager::Alloc(
      uint64_t(bucket_count) * sizeof(IntHashBucket), __FILE__, __LINE__, true));
  map->mask = bucket_count - 1;
}

IntHashNode* IntHash_Insert(IntHash* map, int32_t key, void* value) {
  auto* node = static_cast<IntHashNode*>(
      MemoryManager::Alloc(sizeof(IntHashNode), __FILE__, __LINE__, true));
  node->key = key;
  node->value = value;
  IntHash_Link(map, node);
  return node;
}

void IntHash_Link(IntHash* map, IntHashNode* node) {
  // A negative key still gives a bucket in range, since -1 & 7 is 7.
  IntHashBucket& bucket = map->buckets[node->key & map->mask];
  // The node joins its chain's tail, so a bucket keeps insertion order.
  node->previous = bucket.last;
  node->next = nullptr;
  if (bucket.last != nullptr) {
    bucket.last->next = node;
  } else {
    bucket.first = node;
  }
  bucket.last = node;
  // Keys are not checked for duplicates: a second node with the same key is linked behind the
  // first, and Find returns the earlier one.
  ++map->count;
}

IntHashNode* IntHash_Find(const IntHash* map, int32_t key) {
  if (map->buckets == nullptr) return nullptr;
  for (IntHashNode* node = map->buckets[key & map->mask].first; node != nullptr; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

void IntHash_DeleteNode(IntHash* map, IntHashNode* node) {
  IntHashBucket& bucket = map->buckets[node->key & map->mask];
  // A node with no predecessor or successor is the bucket's first or last, so those ends are moved
  // instead.
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    bucket.first = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    bucket.last = node->previous;
  }
  // The node's memory is released; the caller must not touch it afterwards.
  MemoryManager::FreeInRun(node);
  --map->count;
}

bool IntHash_Delete(IntHash* map, int32_t key) {
  IntHashNode* node = IntHash_Find(map, key);
  if (node == nullptr) return false;
  IntHash_DeleteNode(map, node);
  return true;
}

IntHashNode* IntHash_First(const IntHash* map) {
  return map->buckets == nullptr ? nullptr : FirstFrom(map, 0);
}

IntHashNode* IntHash_Next(const IntHash* map, const IntHashNode* node) {
  // Iteration goes along the chain, then on to the next non-empty bucket in ascending order.
  if (node->next != nullptr) return node->next;
  return FirstFrom(map, (node->key & map->mask) + 1);
}

void IntHash_ForgetNodes(IntHash* map) {
  if (map->buckets != nullptr) {
    // Only the buckets forget their nodes: the nodes themselves are not freed here.
    std::memset(map->buckets, 0, (uint64_t(map->mask) + 1) * sizeof(IntHashBucket));
  }
  map->count = 0;
}

void IntHash_Free(IntHash* map) {
  if (map->buckets != nullptr) {
    // Every chain is walked, freeing each node before the bucket array; the map is then empty, and
    // Find and First give null.
    for (int32_t b = 0; b <= map->mask; ++b) {
      IntHashNode* node = map->buckets[b].first;
      while (node != nullptr) {
        IntHashNode* next = node->next;
        MM_Free(node);
        node = next;
      }
    }
    MM_Free(map->buckets);
  }
  map->buckets = nullptr;
  map->mask = 0;
  map->count = 0;
}
