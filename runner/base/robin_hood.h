// Robin Hood open addressing shared by PointerMap, NameIndexMap and
// MemberMap: displacing insertion, early-out probing and backward-shift
// removal over an entry array of power-of-two capacity. Entries carry `key`
// and `hash` fields; a stored hash of 0 marks an empty entry. The maps keep
// their own fields, counts, thresholds and allocations; only their .cpp
// files include this.
#pragma once

#include <cstdint>

// Low 31 bits of a raw hash; 0 is taken for 1 so no key looks empty.
inline int32_t RobinHood_StoredHash(uint64_t raw) {
  auto h = int32_t(raw & 0x7FFFFFFF);
  return h != 0 ? h : 1;
}

// The stored hash of an id handed out in turn: runs of 16 ids fill a block
// of 16 slots in order, so a set made and taken down in order walks its
// entries rather than missing the cache on each. A run's block is its
// number times an odd constant, which permutes the blocks of any
// power-of-two table: runs closer than the table's count of blocks never
// share one, so a room's live ids sit at their homes and a removal moves no
// neighbour. (Blocks taken from the product's high bits overlapped, and
// removals then shifted entries over cold lines.) Each million ids adds a
// scrambled offset, so that ids a table's size apart, as a saved game may
// choose them, pile into one block only within a million: at most a
// million over the table's size of them.
inline int32_t RobinHood_SequentialIdHash(int32_t id) {
  const uint32_t u = uint32_t(id);
  const uint32_t run = u >> 4;
  const auto offset = uint32_t((uint64_t(run >> 16) * 0x9E3779B97F4A7C15ull) >> 32);
  const uint32_t block = run * 0x9E3779B1u + offset;
  return RobinHood_StoredHash((uint64_t(block) << 4) + (u & 15));
}

// How far the entry at `index` sits from its home slot.
inline int32_t RobinHood_Distance(int32_t mask, int32_t index, int32_t hash) {
  return (index - (hash & mask)) & mask;
}

// Stores `carried` (hash set), handing its slot to it whenever the resident
// is nearer its own home. A resident with the same hash and an equal key at
// the same distance takes the carried contents instead: then false, so the
// caller's count stays.
template <typename Entry, typename SameKey>
bool RobinHood_Insert(Entry* entries, int32_t mask, Entry carried, SameKey same_key) {
  int32_t slot = carried.hash & mask;
  for (int32_t distance = 0;; slot = (slot + 1) & mask, ++distance) {
    Entry& resident = entries[slot];
    if (resident.hash == 0) {
      resident = carried;
      return true;
    }
    int32_t resident_distance = RobinHood_Distance(mask, slot, resident.hash);
    if (resident_distance < distance) {
      Entry displaced = resident;
      resident = carried;
      carried = displaced;
      distance = resident_distance;
    } else if (resident_distance == distance && resident.hash == carried.hash &&
               same_key(resident.key, carried.key)) {
      resident = carried;
      return false;
    }
  }
}

// Asks for the line where a search for this hash starts, for a caller that
// knows its next keys ahead of time, and the line the entry after it ends
// in: a removal's shift reads that entry.
template <typename Entry>
inline void RobinHood_Prefetch(const Entry* entries, int32_t mask, int32_t hash) {
  if (entries == nullptr) return;
  const auto home = reinterpret_cast<uintptr_t>(&entries[hash & mask]);
  __builtin_prefetch(reinterpret_cast<const void*>(home));
  __builtin_prefetch(reinterpret_cast<const void*>(home + 2 * sizeof(Entry) - 1));
}

// Index of the entry with this hash and an equal key, or -1. The search ends
// at an empty entry or at a resident nearer its home than the probe is.
template <typename Entry, typename Key, typename SameKey>
int32_t RobinHood_Find(const Entry* entries, int32_t mask, int32_t hash, Key key,
                       SameKey same_key) {
  int32_t slot = hash & mask;
  for (int32_t distance = 0;; slot = (slot + 1) & mask, ++distance) {
    const Entry& e = entries[slot];
    if (e.hash == 0) return -1;
    if (e.hash == hash && same_key(e.key, key)) return slot;
    if (RobinHood_Distance(mask, slot, e.hash) < distance) return -1;
  }
}

// Empties the used entry at `index`: each following entry away from its home
// moves back one slot, and the last one vacated is marked empty.
template <typename Entry>
void RobinHood_RemoveAt(Entry* entries, int32_t mask, int32_t index) {
  for (;;) {
    int32_t next = (index + 1) & mask;
    const Entry& e = entries[next];
    if (e.hash == 0 || RobinHood_Distance(mask, next, e.hash) == 0) break;
    entries[index] = e;
    index = next;
  }
  entries[index].hash = 0;
}

// A removal that waits for the others can mark its entry by setting the
// hash's sign bit: the entry still counts in probes (its home is in the low
// bits) but matches no key.
template <typename Entry>
bool RobinHood_IsMarked(const Entry& e) {
  return e.hash < 0;
}

// Index of an empty entry; there is one, as the maps never fill up.
template <typename Entry>
int32_t RobinHood_FirstEmpty(const Entry* entries) {
  int32_t index = 0;
  while (entries[index].hash != 0) ++index;
  return index;
}

// Empties the marked entries and moves each other entry back as far as its
// home and the entries before it allow: the slots that a RemoveAt of each
// marked entry in turn, in any order, would leave. Those removals keep the
// order of the entries left and leave each directly after the one before it
// or at its home, whichever is later; so does this walk. It starts after an
// empty entry, which stays empty, and counts slots past the end on (no
// `& mask`) so that a cluster wrapping round to the start is walked whole.
template <typename Entry>
void RobinHood_RemoveMarked(Entry* entries, int32_t mask) {
  const int32_t empty = RobinHood_FirstEmpty(entries);
  int32_t free_from = empty + 1;
  for (int32_t at = empty + 1; at <= empty + mask; ++at) {
    Entry& e = entries[at & mask];
    if (e.hash == 0) continue;
    if (RobinHood_IsMarked(e)) {
      e.hash = 0;
      continue;
    }
    const int32_t home = at - RobinHood_Distance(mask, at & mask, e.hash);
    const int32_t slot = home > free_from ? home : free_from;
    if (slot != at) {
      entries[slot & mask] = e;
      e.hash = 0;
    }
    free_from = slot + 1;
  }
}

// Visits the entries that are neither empty nor marked in the index order
// RobinHood_RemoveMarked would leave them in, without moving them. That is
// their present order, but for the cluster running from the end of the
// array into its start: the removals in its part at the end can move the
// entries at the start back past index 0, to the end.
template <typename Entry, typename Visit>
void RobinHood_VisitAsIfMarkedRemoved(const Entry* entries, int32_t mask, Visit visit) {
  const int32_t capacity = mask + 1;
  const int32_t first_empty = RobinHood_FirstEmpty(entries);
  int32_t moved_to_end = 0;
  if (entries[mask].hash != 0) {
    int32_t last_empty = mask;
    while (entries[last_empty].hash != 0) --last_empty;
    // The walk of RobinHood_RemoveMarked over that cluster, positions only.
    int32_t free_from = last_empty + 1;
    for (int32_t at = last_empty + 1; at < capacity + first_empty; ++at) {
      const Entry& e = entries[at & mask];
      if (RobinHood_IsMarked(e)) continue;
      const int32_t home = at - RobinHood_Distance(mask, at & mask, e.hash);
      const int32_t slot = home > free_from ? home : free_from;
      if (slot >= capacity) break;
      if (at >= capacity) ++moved_to_end;
      free_from = slot + 1;
    }
  }
  const auto kept = [&](int32_t i) { return entries[i].hash > 0; };
  int32_t skip = moved_to_end;
  for (int32_t i = 0; i < first_empty; ++i) {
    if (kept(i) && skip-- <= 0) visit(entries[i]);
  }
  for (int32_t i = first_empty; i < capacity; ++i) {
    if (kept(i)) visit(entries[i]);
  }
  for (int32_t i = 0; moved_to_end > 0; ++i) {
    if (kept(i)) {
      visit(entries[i]);
      --moved_to_end;
    }
  }
}

// Inserts every used entry of a replaced array again, in index order.
template <typename Entry, typename Insert>
void RobinHood_Reinsert(const Entry* old, int32_t old_capacity, Insert insert) {
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) insert(old[i]);
  }
}
