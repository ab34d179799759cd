// Sequence_GetObjects: the object indices a sequence's instance tracks use.
#include "runner/base/memory_manager.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace {

// Two growing arrays: the distinct object indices in the order first found, and the sequences
// already entered.
struct Walk {
  int32_t* result = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  // Sequences entered: a sequence that nests itself, directly or through
  // others, is walked once.
  CSequence** visited = nullptr;
  int32_t visited_count = 0;
  int32_t visited_capacity = 0;
};

template <typename T>
void Append(T*& items, int32_t& count, int32_t& capacity, T item) {
  if (count == capacity) {
    // Capacity goes 0, 4, 8, 16; the caller frees the array.
    capacity = capacity > 0 ? capacity * 2 : 4;
    items = static_cast<T*>(MM_ReAlloc(items, uint64_t(capacity) * sizeof(T)));
  }
  items[count++] = item;
}

template <typename T>
bool Contains(const T* items, int32_t count, T item) {
  // A linear scan, so collecting n distinct indices costs on the order of n squared comparisons.
  for (int32_t i = 0; i < count; ++i) {
    if (items[i] == item) return true;
  }
  return false;
}

// Calls visit(key) for every key of every keyframe of the store, in store
// and then bucket order.
template <typename Key, typename Visit>
void ForEachKey(CKeyFrameStore<Key>* store, Visit visit) {
  for (int32_t k = 0; k < store->keyframeCount; ++k) {
    Keyframe<Key>* keyframe = store->keyframeArray[k];
    if (keyframe == nullptr) continue;
    const CHashMap<int32_t, Key*>* channels = keyframe->channels;
    for (int32_t i = 0; i < channels->size; ++i) {
      // A zero hash marks an empty bucket; null values, like null keyframes above, are skipped.
      if (channels->buckets[i].hash != 0 && channels->buckets[i].value != nullptr) {
        visit(channels->buckets[i].value);
      }
    }
  }
}

void VisitSequence(Walk* walk, CSequence* sequence);

void VisitTracks(Walk* walk, CSequenceBaseTrack* track) {
  // Siblings are followed through next, and every track's sub-tracks are walked after its own
  // keys, whatever its type.
  for (; track != nullptr; track = track->next) {
    if (track->trackType == TRACK_TYPE_INSTANCE) {
      if (auto* store = static_cast<CKeyFrameStore<CInstanceTrackKey>*>(track->GetKeyframeStore())) {
        ForEachKey(store, [walk](CInstanceTrackKey* key) {
          // -1 means no object and is skipped; an index already found is not added twice.
          if (key->objectIndex != -1 && !Contains(walk->result, walk->count, key->objectIndex)) {
            Append(walk->result, walk->count, walk->capacity, key->objectIndex);
          }
        });
      }
    } else if (track->trackType == TRACK_TYPE_CLIP_MASK) {
      auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
      // Mask before subject, so the mask track's objects come first in the result.
      VisitTracks(walk, clip->maskTrack);
      VisitTracks(walk, clip->subjectTrack);
    } else if (track->trackType == TRACK_TYPE_SEQUENCE) {
      if (auto* store = static_cast<CKeyFrameStore<CSequenceTrackKey>*>(track->GetKeyframeStore())) {
        ForEachKey(store, [walk](CSequenceTrackKey* key) {
          // Keys whose index names no loaded sequence are skipped; a found one is walked whole,
          // guarded by the visited list.
          if (CSequence* nested = Sequence_Get(key->sequenceIndex)) VisitSequence(walk, nested);
        });
      }
    }
    VisitTracks(walk, track->firstSubTrack);
  }
}

void VisitSequence(Walk* walk, CSequence* sequence) {
  // Marked before its tracks are walked, so a sequence reached again through its own nesting
  // returns at once: A nesting B nesting A walks A and B once each.
  if (Contains(walk->visited, walk->visited_count, sequence)) return;
  Append(walk->visited, walk->visited_count, walk->visited_capacity, sequence);
  VisitTracks(walk, sequence->firstTrack);
}

}  // namespace

int32_t* Sequence_GetObjects(CSequence* sequence, int32_t* count) {
  Walk walk;
  if (sequence != nullptr) VisitSequence(&walk, sequence);
  // Only the visited list is freed; the result array goes to the caller, null with count 0 when
  // nothing was found or the sequence was null.
  MM_Free(walk.visited);
  *count = walk.count;
  return walk.result;
}
