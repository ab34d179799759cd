// MemberMap: Robin Hood insertion, early-out probing, backward-shift removal.
#include "runner/foundation/member_map.h"

#include "runner/foundation/memory_manager.h"

namespace {

inline int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

inline int32_t ProbeDistance(const MemberMap* map, int32_t index, int32_t hash) {
  // Gives how many steps slot index lies past the home slot of hash, wrapping at the end. With
  // capacity 8, an entry whose home is 6 and that sits at index 1 is 3 steps from home.
  return (map->capacity + index - (hash & map->mask)) & map->mask;
}

MemberMapEntry* NewEntries(int32_t capacity) {
  return static_cast<MemberMapEntry*>(MemoryManager::Alloc(
      uint64_t(capacity) * sizeof(MemberMapEntry), __FILE__, __LINE__, true));
}

}  // namespace

// c must be a power of two, because mask = c - 1 picks the home slots. An entry whose hash is 0
// counts as empty.
void MemberMap::Init(int32_t c) {
  capacity = c;
  mask = c - 1;
  count = 0;
  threshold = Threshold(c);
  entries = NewEntries(c);
}

void MemberMap::Insert(int32_t key, RValue* slot) {
  // Growth is checked before the new entry is counted, so the table never runs out of empty slots
  // during the probe below.
  if (count > threshold) Grow();
  ++count;
  // The entry being placed is carried along the probe. Whenever it takes a resident's slot, the
  // entry it displaced becomes the one carried.
  MemberMapEntry carried{slot, key, Hash_Int(key)};
  int32_t i = carried.hash & mask;
  int32_t d = 0;
  for (;;) {
    MemberMapEntry& resident = entries[i];
    if (resident.hash == 0) {
      resident = carried;
      return;
    }
    int32_t r = ProbeDistance(this, i, resident.hash);
    // A resident closer to its home than the carried entry gives up its slot, so distances along a
    // run never drop. That ordering is what lets HashMap_FindInt stop early.
    if (r < d) {
      MemberMapEntry displaced = resident;
      resident = carried;
      carried = displaced;
      d = r;
    } else if (r == d && resident.hash == carried.hash && resident.key == carried.key) {
      // A key already present only takes the new slot pointer. count was raised above, so it is
      // lowered back.
      resident.slot = carried.slot;
      --count;
      return;
    }
    i = (i + 1) & mask;
    ++d;
  }
}

void MemberMap::Grow() {
  MemberMapEntry* old = entries;
  int32_t old_capacity = capacity;
  capacity *= 2;
  mask = capacity - 1;
  threshold = Threshold(capacity);
  // count restarts at 0 because each Insert below counts its entry again. The doubled threshold
  // keeps those calls from growing the table again.
  count = 0;
  entries = NewEntries(capacity);
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) Insert(old[i].key, old[i].slot);
  }
  MM_Free(old);
}

void MemberMap::Remove(int32_t key) {
  int32_t index = HashMap_FindInt(this, key);
  if (index >= 0) RemoveAt(index);
}

// Each following entry that is not at its home moves back one slot. This leaves no hole inside a
// run, so the early stop in lookup stays correct.
void MemberMap::RemoveAt(int32_t index) {
  for (;;) {
    int32_t next = (index + 1) & mask;
    const MemberMapEntry& e = entries[next];
    if (e.hash == 0 || ProbeDistance(this, next, e.hash) == 0) break;
    entries[index] = e;
    index = next;
  }
  // Only hash is cleared. The key and slot left behind are ignored, since hash 0 means empty.
  entries[index].hash = 0;
  --count;
}

int32_t HashMap_FindInt(const MemberMap* map, int32_t key) {
  int32_t h = Hash_Int(key);
  int32_t i = h & map->mask;
  for (int32_t d = 0;; ++d) {
    const MemberMapEntry& e = map->entries[i];
    if (e.hash == 0) return -1;
    // The key is compared too: the hash of 0 taken for 1 is shared by two keys.
    if (e.hash == h && e.key == key) return i;
    // A resident nearer its home than the distance probed so far means the key would have
    // displaced it when inserted, so the key is absent.
    if (ProbeDistance(map, i, e.hash) < d) return -1;
    i = (i + 1) & map->mask;
  }
}

MemberMap* MemberMap_Create(int32_t c) {
  auto* map = static_cast<MemberMap*>(
      MemoryManager::Alloc(sizeof(MemberMap), __FILE__, __LINE__, true));
  map->Init(c);
  return map;
}

void MemberMap_Free(MemberMap* map) {
  // A null map is accepted and nothing happens.
  if (map == nullptr) return;
  MM_Free(map->entries);
  MM_Free(map);
}
