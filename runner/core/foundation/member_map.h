// The member map of script objects: variable id -> member slot, open
// addressing with Robin Hood displacement and backward-shift deletion. Entry
// order is what scripts see when they enumerate members.
#pragma once

#include <cstdint>

struct RValue;

// A stored hash of 0 marks an empty entry.
struct MemberMapEntry {
  RValue* slot;
  int32_t key;
  int32_t hash;
};

struct MemberMap {
  int32_t capacity;  // a power of two
  int32_t count;
  int32_t mask;
  int32_t threshold;
  MemberMapEntry* entries;

  // Capacity c: all entries empty, threshold the integer part of c x 0.6.
  void Init(int32_t c);
  // Replaces the slot of an equal key (the count stays).
  void Insert(int32_t key, RValue* slot);
  void Grow();
  // The removed member's slot stays the caller's.
  void Remove(int32_t key);
  void RemoveAt(int32_t index);
};

// (key x 2654435761 + 1) modulo 2^32, low 31 bits; a result of 0 becomes 1
// so that no key looks like an empty entry.
inline int32_t Hash_Int(int32_t key) {
  int32_t h = int32_t((uint32_t(key) * 2654435761u + 1u) & 0x7FFFFFFFu);
  return h != 0 ? h : 1;
}

// Index of the key's entry, or -1.
int32_t HashMap_FindInt(const MemberMap* map, int32_t key);
// The slot of the key's entry; null when there is none or no map.
RValue* MemberMap_FindSlot(const MemberMap* map, int32_t key);

// A map of capacity c from the memory manager; MemberMap_Free releases it.
MemberMap* MemberMap_Create(int32_t c);
void MemberMap_Free(MemberMap* map);
