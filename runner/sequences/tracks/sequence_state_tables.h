// The sound and instance tables of a sequence instance, keyed by
// evaluation path: lookups, insertion, erasure, release, and the two
// clean-ups that run when the instance is removed.
//
// The plain FindIndex operations match by the path's hash alone and so may
// give another path's entry of the same hash; the Exact ones compare the
// paths too. Everything that needs the entry of one path (insertion, and
// the audio and instance tracks) uses the Exact form.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/sequence.h"

// Bucket index, or -1.
int32_t SoundTable_FindIndex(const SequenceSoundTable* table, const EvalPath& path);
int32_t SoundTable_FindIndexExact(const SequenceSoundTable* table, const EvalPath& path);
int32_t InstanceTable_FindIndex(const SequenceInstanceTable* table, const EvalPath& path);
int32_t InstanceTable_FindIndexExact(const SequenceInstanceTable* table, const EvalPath& path);

// Fills a bucket with its own copy of the path, the value and the hash.
void SoundTable_StoreEntry(SequenceSoundTable* table, int32_t index, int32_t hash,
                           const EvalPath& path, const SequenceSoundEntry& value);
void InstanceTable_StoreEntry(SequenceInstanceTable* table, int32_t index, int32_t hash,
                              const EvalPath& path, const SequenceInstanceEntry& value);

// The path stays the caller's; the table keeps a copy. An entry of an
// equal path takes the value (the count stays).
void SoundTable_Insert(SequenceSoundTable* table, const EvalPath& path,
                       const SequenceSoundEntry& value);
void InstanceTable_Insert(SequenceInstanceTable* table, const EvalPath& path,
                          const SequenceInstanceEntry& value);

// Frees the bucket's path, then backward-shift deletion.
void InstanceTable_EraseAt(SequenceInstanceTable* table, int32_t index);

// Every path and the bucket array go; the table has no buckets afterwards.
void SoundTable_FreeEntries(SequenceSoundTable* table);
void InstanceTable_FreeEntries(SequenceInstanceTable* table);

// Releases every instance the table names from the sequence (flag and
// link cleared) and destroys those the sequence created; their entries
// then name no instance.
void SequenceInstance_DestroyInstances(CSequenceInstance* instance);
// Stops the voice and frees the emitter of every entry that has one; the
// entry then has neither, so a second call stops nothing.
void SequenceInstance_StopSounds(CSequenceInstance* instance);
