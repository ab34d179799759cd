// The sound and instance tables: path lookups, insertion through the
// store operations, erasure and release, and the clean-ups of a removed
// sequence instance.
#include "runner/sequences/tracks/sequence_state_tables.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"

namespace {

// Both tables are hash maps keyed by an evaluation path. Each occupied bucket owns a path copy
// made by its StoreEntry, and a bucket hash of 0 marks the bucket as empty.
template <typename V>
using PathTable = CHashMap<EvalPath, V>;

// Shared by the four lookups. With exact false it gives the hash-only match the header describes;
// with exact true it also compares the paths.
template <typename V>
int32_t FindIndex(const PathTable<V>* table, const EvalPath& path, bool exact) {
  // A table with size 0 has no bucket array to probe. This covers a table before its first
  // insertion and one that FreeEntries has left without buckets.
  if (table->size == 0) return -1;
  // Without exact, the comparator accepts any key, so the first bucket the probe matches by hash
  // is returned.
  return RobinHood_Find(table->buckets, table->mask, CHashKey_Hash(path), path,
                        [exact](const EvalPath& a, const EvalPath& b) {
                          return !exact || EvalPath_Equals(a, b);
                        });
}

// Robin Hood insertion in which the new entry, wherever it lands, is
// written by `store` (so the bucket gets its own copy of the path); the
// entries it displaces move as they are.
template <typename V, typename Store>
void Insert(PathTable<V>* table, const EvalPath& path, const V& value, Store store) {
  // Growing happens before the probe so that the slot arithmetic below uses the final mask. Size 0
  // (no buckets at all) forces the first allocation.
  if (table->size == 0 || table->count > table->growThreshold) CHashMap_Grow(table);
  const int32_t hash = CHashKey_Hash(path);
  // The probe starts at the home slot; for example, hash 21 with mask 7 starts at slot 5. d counts
  // how far the carried entry now is from its home.
  int32_t i = hash & table->mask;
  bool carrying_new = true;
  CHashBucket<EvalPath, V> carried{};
  for (int32_t d = 0; table->buckets[i].hash != 0; i = (i + 1) & table->mask, ++d) {
    CHashBucket<EvalPath, V>& resident = table->buckets[i];
    const int32_t e = RobinHood_Distance(table->mask, i, resident.hash);
    // The resident sits closer to its home than the carried entry, so they swap. The carried entry
    // takes the slot and the resident is carried on, with d reset to its distance e. For example,
    // a carried entry at distance 3 meeting a resident at distance 1 takes its place, and the
    // resident goes on from distance 1, which becomes 2 at the next slot.
    if (e < d) {
      // Copied out first because both store and the assignment below overwrite the resident.
      const CHashBucket<EvalPath, V> displaced = resident;
      if (carrying_new) {
        // Only the new entry goes through store, so only it gets a fresh path copy; displaced
        // entries keep the path they already own.
        store(table, i, hash, path, value);
        carrying_new = false;
      } else {
        resident = carried;
      }
      carried = displaced;
      d = e;
    } else if (carrying_new && e == d && resident.hash == hash && EvalPath_Equals(resident.key, path)) {
      resident.value = value;
      return;
    }
  }
  // The empty slot takes whichever entry is still carried: the new one if it displaced nobody,
  // otherwise the last displaced resident.
  if (carrying_new) {
    store(table, i, hash, path, value);
  } else {
    table->buckets[i] = carried;
  }
  // Reached only when a path was added, never on a value replacement.
  ++table->count;
}

// Releases the path copy of every occupied bucket, then CHashMap_Free releases the map's storage.
template <typename V>
void FreeEntries(PathTable<V>* table) {
  for (int32_t i = 0; i < table->size; ++i) {
    if (table->buckets[i].hash != 0) EvalPath_Free(&table->buckets[i].key);
  }
  CHashMap_Free(table);
}

}  // namespace

int32_t SoundTable_FindIndex(const SequenceSoundTable* table, const EvalPath& path) {
  return FindIndex(table, path, false);
}

int32_t SoundTable_FindIndexExact(const SequenceSoundTable* table, const EvalPath& path) {
  return FindIndex(table, path, true);
}

int32_t InstanceTable_FindIndex(const SequenceInstanceTable* table, const EvalPath& path) {
  return FindIndex(table, path, false);
}

int32_t InstanceTable_FindIndexExact(const SequenceInstanceTable* table, const EvalPath& path) {
  return FindIndex(table, path, true);
}

// The bucket takes the value, a copy of the path and the hash. The caller's path is never stored,
// so the caller may free or reuse it after insertion.
void SoundTable_StoreEntry(SequenceSoundTable* table, int32_t index, int32_t hash,
                           const EvalPath& path, const SequenceSoundEntry& value) {
  table->buckets[index] = {value, PointerArray_Copy(path), hash};
}

void InstanceTable_StoreEntry(SequenceInstanceTable* table, int32_t index, int32_t hash,
                              const EvalPath& path, const SequenceInstanceEntry& value) {
  table->buckets[index] = {value, PointerArray_Copy(path), hash};
}

void SoundTable_Insert(SequenceSoundTable* table, const EvalPath& path,
                       const SequenceSoundEntry& value) {
  Insert(table, path, value, SoundTable_StoreEntry);
}

void InstanceTable_Insert(SequenceInstanceTable* table, const EvalPath& path,
                          const SequenceInstanceEntry& value) {
  Insert(table, path, value, InstanceTable_StoreEntry);
}

// Moving a bucket back moves its path with it: no copy is needed.
void InstanceTable_EraseAt(SequenceInstanceTable* table, int32_t index) {
  // Only the erased bucket's path is freed. Afterwards the slot at index may hold a neighbour
  // shifted back into it, so a caller must look indices up again.
  EvalPath_Free(&table->buckets[index].key);
  RobinHood_RemoveAt(table->buckets, table->mask, index);
  --table->count;
}

void SoundTable_FreeEntries(SequenceSoundTable* table) { FreeEntries(table); }

void InstanceTable_FreeEntries(SequenceInstanceTable* table) { FreeEntries(table); }

void SequenceInstance_DestroyInstances(CSequenceInstance* sequence_instance) {
  SequenceInstanceTable& table = sequence_instance->instanceTable;
  // With no entries there is nothing to release.
  if (table.count == 0) return;
  for (int32_t i = 0; i < table.size; ++i) {
    CHashBucket<EvalPath, SequenceInstanceEntry>& bucket = table.buckets[i];
    // Empty buckets and entries already released (instanceId below 0) are skipped. An id whose
    // instance no longer exists is left as it is.
    if (bucket.hash == 0 || bucket.value.instanceId < 0) continue;
    CInstance* instance = Instance_FindByID(bucket.value.instanceId);
    if (instance == nullptr) continue;
    // The flag and the back link are cleared, with the write barrier, before any destruction, so
    // the instance is no longer marked as driven by this sequence.
    instance->instance_flags &= ~INSTANCE_FLAG_IN_SEQUENCE;
    instance->sequence_instance = nullptr;
    GC_WriteBarrier(instance, nullptr);
    // Owned 1 marks an instance the sequence created itself. An existing instance handed over by
    // id (owned 0) is only released.
    if (bucket.value.owned == 1) instance->Destroy();
    // Setting -1 makes a repeated call skip this entry.
    bucket.value.instanceId = -1;
  }
}

// A voice of -1 was never started (or already stopped): only the emitter
// goes.
void SequenceInstance_StopSounds(CSequenceInstance* sequence_instance) {
  SequenceSoundTable& table = sequence_instance->soundTable;
  if (table.count == 0) return;
  for (int32_t i = 0; i < table.size; ++i) {
    CHashBucket<EvalPath, SequenceSoundEntry>& bucket = table.buckets[i];
    // Entries with an emitter below 0 have none to free and are skipped.
    if (bucket.hash == 0 || bucket.value.emitter < 0) continue;
    if (bucket.value.voice != -1) g_SequenceAudio.stop_sound(bucket.value.voice);
    g_SequenceAudio.free_emitter(bucket.value.emitter);
    bucket.value.emitter = -1;
    bucket.value.voice = -1;
  }
}
