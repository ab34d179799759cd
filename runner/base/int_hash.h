// Chained hash table from int32 keys to pointers with a bucket count fixed at
// creation (no rehash). Equal keys are kept side by side in insertion order;
// lookups see the first one.
#pragma once

#include <cstdint>

struct IntHashNode {
  IntHashNode* previous;
  IntHashNode* next;
  int32_t key;
  void* value;
};

struct IntHashBucket {
  IntHashNode* first;
  IntHashNode* last;
};

struct IntHash {
  IntHash() = default;
  ~IntHash();  // IntHash_Free
  IntHash(const IntHash&) = delete;
  IntHash& operator=(const IntHash&) = delete;

  IntHashBucket* buckets = nullptr;
  int32_t mask = 0;  // bucket count - 1
  int32_t count = 0;
};

// Bucket count >= 1, normally a power of two; another count leaves the
// buckets unused whose index has a bit outside the mask.
void IntHash_Init(IntHash* map, int32_t bucket_count);
// Appends a node at the tail of the key's chain; returns it.
IntHashNode* IntHash_Insert(IntHash* map, int32_t key, void* value);
// Appends a node the caller made (a memory-manager block starting with the
// node, its key and value set): the table frees it as its own.
void IntHash_Link(IntHash* map, IntHashNode* node);
// First node inserted with the key, or null.
IntHashNode* IntHash_Find(const IntHash* map, int32_t key);
// Unlinks and frees the node; its value is the caller's.
void IntHash_DeleteNode(IntHash* map, IntHashNode* node);
// Deletes the first node with the key; false when there is none.
bool IntHash_Delete(IntHash* map, int32_t key);
// Iteration in bucket order, each chain in insertion order. The node being
// visited may not be deleted before Next has been taken from it.
IntHashNode* IntHash_First(const IntHash* map);
IntHashNode* IntHash_Next(const IntHash* map, const IntHashNode* node);
// Frees every node and the buckets (not the values); the map is then empty
// with no buckets and needs IntHash_Init before use.
void IntHash_Free(IntHash* map);
// Empties the buckets without reading a node, for a caller that frees every
// node itself; the buckets stay.
void IntHash_ForgetNodes(IntHash* map);
