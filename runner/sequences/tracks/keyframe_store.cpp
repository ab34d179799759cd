// Keyframe stores and keyframes: construction, marking, refresh and
// release, instantiated once per key class.
#include "runner/sequences/tracks/keyframe_store.h"

#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace {

// The stamp of the newest change among a keyframe's keys (or, for real
// keys, the curves they name in the curve table) after `stamp`.
template <typename Key>
int32_t NewestKeyChange(CHashMap<int32_t, Key*>* map, int32_t stamp, int32_t newest) {
  // Walks all `size` buckets rather than `count` entries; a bucket whose hash is 0 is empty and is
  // skipped, as is one holding null. The result never falls below `newest`.
  for (int32_t i = 0; i < map->size; ++i) {
    Key* key = map->buckets[i].value;
    if (map->buckets[i].hash == 0 || key == nullptr) continue;
    if (key->HasChangedSince(stamp) && key->changeStamp > newest) newest = key->changeStamp;
  }
  return newest;
}

// A real key's own change is not consulted: only its table curve's.
template <>
int32_t NewestKeyChange(CHashMap<int32_t, CRealTrackKey*>* map, int32_t stamp, int32_t newest) {
  // Same walk, but the change checked is the table curve that `curveIndex` names. A key whose
  // index finds no curve adds nothing, and the key's own stamp is never read.
  for (int32_t i = 0; i < map->size; ++i) {
    CRealTrackKey* key = map->buckets[i].value;
    if (map->buckets[i].hash == 0 || key == nullptr) continue;
    CAnimCurve* curve = AnimCurve_Get(key->curveIndex);
    if (curve != nullptr && curve->HasChangedSince(stamp) && curve->changeStamp > newest) {
      newest = curve->changeStamp;
    }
  }
  return newest;
}

// A stretching last keyframe lasts for ever (2^31 frames).
constexpr float kEndlessSpan = 2147483648.0f;

// How many frames keyframe i reaches: its own length, or for a stretching one the gap to the next
// keyframe's frame (keyframes at 10 and 25 give 15), or kEndlessSpan for the last.
template <typename Key>
float CoverSpan(Keyframe<Key>** keyframes, int32_t count, int32_t i) {
  const Keyframe<Key>* k = keyframes[i];
  if (!k->stretch) return k->length;
  return i + 1 < count ? keyframes[i + 1]->frame - k->frame : kEndlessSpan;
}

// Half-open test: a keyframe at 10 with span 5 covers 10 up to, but not including, 15.
template <typename Key>
bool Covers(Keyframe<Key>** keyframes, int32_t count, int32_t i, float x) {
  return keyframes[i]->frame <= x && x < keyframes[i]->frame + CoverSpan(keyframes, count, i);
}

// The bisection the frame lookups share: the covering index, or -1; with
// an end frame >= 0 a last keyframe ending exactly there covers it.
template <typename Key>
int32_t FindCovering(Keyframe<Key>** keyframes, int32_t n, float x, bool use_end, float end) {
  // Bisection over keyframes sorted by frame. Each probe either covers x or moves a bound toward x
  // by its start frame, and the loop stops when the midpoint no longer moves; the last midpoint
  // gets one more test. For frames 0, 10 and 20 of length 10 and x = 25, mid 1 misses and starts
  // below 25, so lower becomes 1 and mid 2, which covers 20 to 30 and is returned. A single
  // keyframe skips the loop because mid is 0.
  if (n == 0) return -1;
  int32_t mid = n / 2;
  if (mid != 0) {
    int32_t lower = 0;
    int32_t upper = n;
    while (true) {
      if (Covers(keyframes, n, mid, x)) return mid;
      if (keyframes[mid]->frame > x) {
        upper = mid;
      } else {
        lower = mid;
      }
      mid = (lower + upper) / 2;
      if (mid == lower) break;
    }
  }
  if (Covers(keyframes, n, mid, x)) return mid;
  // Only the last keyframe can take the end-frame rule. At 90 with length 10 and end 100, x = 100
  // lies outside the half-open span yet is returned.
  if (use_end && mid == n - 1 && x == end &&
      keyframes[mid]->frame + CoverSpan(keyframes, n, mid) == end) {
    return mid;
  }
  return -1;
}

// The last keyframe whose frame is below the bound (at or below it when
// inclusive); 0 when every keyframe starts after it.
template <typename Key>
int32_t LastStartingBefore(Keyframe<Key>** keyframes, int32_t n, float bound, bool inclusive) {
  // Keeps frame(lower) below the bound and upper at or above it (upper starts past the end),
  // halving until they meet. Frames 0, 10 and 20 with bound 10 give 0 when exclusive and 1 when
  // inclusive. n == 0 also returns 0, so the caller checks for an empty array first.
  int32_t lower = 0;
  int32_t upper = n;
  int32_t mid = n / 2;
  while (mid != lower) {
    const float f = keyframes[mid]->frame;
    if (inclusive ? f > bound : f >= bound) {
      upper = mid;
    } else {
      lower = mid;
    }
    mid = (lower + upper) / 2;
  }
  return mid;
}

}  // namespace

template <typename Key>
CHashMap<int32_t, Key*>* KeyChannelMap_New() {
  auto* map = new CHashMap<int32_t, Key*>();
  CHashMap_Init(map, 1);
  return map;
}

template <typename Key>
void KeyChannelMap_FreeWithKeys(CHashMap<int32_t, Key*>* map) {
  // Null is accepted. Each occupied bucket's key is deleted here, unlike ~Keyframe, which frees
  // only the map. The bucket storage and the map object go after the keys.
  if (map == nullptr) return;
  for (int32_t i = 0; i < map->size; ++i) {
    if (map->buckets[i].hash != 0) delete map->buckets[i].value;
  }
  CHashMap_Free(map);
  delete map;
}

KeyframeBase::KeyframeBase() {
  object_kind = SEQUENCE_KIND_KEYFRAME;
  SequenceScript_Bind(this, SEQUENCE_SCRIPT_KEYFRAME);
}

template <typename Key>
int32_t Keyframe<Key>::ChannelCount() {
  int32_t count = 0;
  // Counts occupied buckets by scanning every bucket, so the cost follows the map's bucket number,
  // not its key count.
  for (int32_t i = 0; i < channels->size; ++i) {
    if (channels->buckets[i].hash != 0) ++count;
  }
  return count;
}

template <typename Key>
KKObjectBase* Keyframe<Key>::ChannelAt(int32_t position) {
  for (int32_t i = 0; i < channels->size; ++i) {
    // position counts down once per occupied bucket, so the bucket where it reaches zero holds the
    // position-th key. With keys in buckets 1, 4 and 6, position 2 returns bucket 6's key. A
    // negative or too large position gives null.
    if (channels->buckets[i].hash != 0 && position-- == 0) return channels->buckets[i].value;
  }
  return nullptr;
}

template <typename Key>
Keyframe<Key>::Keyframe() {
  // A fresh keyframe owns an empty one-bucket map; the store's frame-taking AddKeyframe swaps it
  // for the caller's.
  channels = new CHashMap<int32_t, Key*>();
  CHashMap_Init(channels, 1);
}

template <typename Key>
Keyframe<Key>::~Keyframe() {
  // Frees the map's storage only; the keys it pointed to are not deleted here.
  CHashMap_Free(channels);
  delete channels;
}

template <typename Key>
bool Keyframe<Key>::Mark(uint32_t* bits, int32_t bit_count) {
  // When the base Mark returns false the channels are not visited and the false is passed on;
  // otherwise every occupied key is queued.
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < channels->size; ++i) {
    if (channels->buckets[i].hash != 0) QueueChild(channels->buckets[i].value);
  }
  return true;
}

template <typename Key>
void Keyframe<Key>::Refresh() {
  // The current stamp serves both as the since-stamp and as the floor, so the stamp only rises, to
  // the newest key (or real-key curve) change after it.
  changeStamp = NewestKeyChange(channels, changeStamp, changeStamp);
}

template <typename Key>
void Keyframe<Key>::SetChannels(const RValue* value) {
  // Anything other than a non-null array is ignored without an error.
  if (RValue_Kind(value) != KIND_ARRAY || value->arr == nullptr) return;
  RefDynamicArrayOfRValue* array = value->arr;
  const int32_t length = array->GetLength();
  if (length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid array passed to channels property");
    return;
  }
  // Every element is checked before the map is touched, so a bad element reports an error and
  // leaves the old channels in place.
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = array->GetItem(i);
    if (RValue_Kind(item) != KIND_OBJECT || dynamic_cast<Key*>(item->obj) == nullptr) {
      VM_ReportError("Entry %d in array passed to channels property is not an keyframe channel", i);
      return;
    }
  }
  // Emptied in place: the buckets keep their number.
  for (int32_t i = 0; i < channels->size; ++i) channels->buckets[i] = CHashBucket<int32_t, Key*>{};
  // The count goes to zero along with the buckets, so the inserts below start from an empty map.
  // The keys that were replaced are not deleted.
  channels->count = 0;
  // Each key goes under its own `channel` field through Keyframe_SetKey, which adds the write
  // barrier; of two elements with the same channel, the later one stays.
  for (int32_t i = 0; i < length; ++i) {
    Key* key = static_cast<Key*>(array->GetItem(i)->obj);
    Keyframe_SetKey(this, key->channel, key);
  }
}

IKeyframeStore::IKeyframeStore() {
  object_kind = SEQUENCE_KIND_KEYFRAME_STORE;
  SequenceScript_BindStore(this);
}

template <typename Key>
bool CKeyFrameStore<Key>::AcceptsKeyframe(const KKObjectBase* object) {
  // A null object, or a keyframe of another key class, fails the cast and is refused.
  return dynamic_cast<const Keyframe<Key>*>(object) != nullptr;
}

template <typename Key>
void CKeyFrameStore<Key>::ReplaceKeyframes(const RValue* items, int32_t count) {
  // Capacity only grows, to the next power of two of count (5 keyframes over a capacity of 4 give
  // 8). A smaller count keeps the block, and slots past the new count are no longer marked.
  if (count > keyframeCapacity) {
    keyframeCapacity = int32_t(NextPowerOfTwo(uint32_t(count)));
    keyframeArray = static_cast<Keyframe<Key>**>(
        MM_ReAlloc(keyframeArray, uint64_t(keyframeCapacity) * sizeof(Keyframe<Key>*)));
  }
  keyframeCount = count;
  // Items are cast without a check, so they must be keyframes that AcceptsKeyframe took. Each
  // stored pointer gets the write barrier.
  for (int32_t i = 0; i < count; ++i) {
    keyframeArray[i] = static_cast<Keyframe<Key>*>(items[i].obj);
    GC_WriteBarrier(this, keyframeArray[i]);
  }
}

template <typename Key>
CKeyFrameStore<Key>::~CKeyFrameStore() {
  // Frees the pointer block only; the keyframes themselves are not deleted here.
  MM_Free(keyframeArray);
}

template <typename Key>
bool CKeyFrameStore<Key>::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  // Only the first keyframeCount slots are live; the rest of the block is never read.
  for (int32_t i = 0; i < keyframeCount; ++i) QueueChild(keyframeArray[i]);
  return true;
}

template <typename Key>
void CKeyFrameStore<Key>::Refresh() {
  // The since-check compares against the stamp on entry, while the running maximum decides the new
  // value. The keyframes' own Refresh is not called, so their stamps are taken as they stand.
  const int32_t stamp = changeStamp;
  for (int32_t i = 0; i < keyframeCount; ++i) {
    Keyframe<Key>* keyframe = keyframeArray[i];
    if (keyframe != nullptr && keyframe->HasChangedSince(stamp) &&
        keyframe->changeStamp > changeStamp) {
      changeStamp = keyframe->changeStamp;
    }
  }
}

template <typename Key>
void CKeyFrameStore<Key>::AddKeyframe(Keyframe<Key>* keyframe) {
  // Capacity doubles when full: 0, 1, 2, 4 and so on. No frame-order check is made.
  if (keyframeCount == keyframeCapacity) {
    keyframeCapacity = keyframeCapacity > 0 ? keyframeCapacity * 2 : 1;
    keyframeArray = static_cast<Keyframe<Key>**>(
        MM_ReAlloc(keyframeArray, uint64_t(keyframeCapacity) * sizeof(Keyframe<Key>*)));
  }
  keyframeArray[keyframeCount++] = keyframe;
  GC_WriteBarrier(this, keyframe);
}

template <typename Key>
bool CKeyFrameStore<Key>::AddKeyframe(float frame, float length, bool stretch, bool disabled,
                                      CHashMap<int32_t, Key*>* map) {
  // One pass finds the first keyframe starting after `frame` as the insertion point (the end when
  // none does). It also refuses an exact duplicate frame before anything is allocated, so on false
  // the map is still the caller's. Frames 0, 10 and 20 with a new 15 give at = 2.
  int32_t at = keyframeCount;
  for (int32_t i = 0; i < keyframeCount; ++i) {
    if (keyframeArray[i]->frame == frame) return false;
    if (at == keyframeCount && keyframeArray[i]->frame > frame) at = i;
  }
  if (keyframeCount == keyframeCapacity) {
    keyframeCapacity = keyframeCapacity > 0 ? keyframeCapacity * 2 : 1;
    keyframeArray = static_cast<Keyframe<Key>**>(
        MM_ReAlloc(keyframeArray, uint64_t(keyframeCapacity) * sizeof(Keyframe<Key>*)));
  }
  // Shifts the tail up one slot, working from the back so that no pointer is overwritten before it
  // moves. With at = 2, the keyframe at 20 moves to index 3.
  for (int32_t i = keyframeCount; i > at; --i) keyframeArray[i] = keyframeArray[i - 1];
  ++keyframeCount;
  auto* keyframe = new Keyframe<Key>();
  keyframe->frame = frame;
  keyframe->length = length;
  keyframe->stretch = stretch;
  keyframe->disabled = disabled;
  // The keyframe's own empty map is released and the caller's map is taken over, so the caller
  // must not free it after a true result.
  CHashMap_Free(keyframe->channels);
  delete keyframe->channels;
  keyframe->channels = map;
  // The keys arrive with the map rather than through Keyframe_SetKey, so each occupied one gets
  // its write barrier here.
  for (int32_t i = 0; i < map->size; ++i) {
    if (map->buckets[i].hash != 0) GC_WriteBarrier(keyframe, map->buckets[i].value);
  }
  keyframeArray[at] = keyframe;
  GC_WriteBarrier(this, keyframe);
  // Both stamps advance, so later change checks on the keyframe and on the store see the
  // insertion.
  keyframe->MarkChanged();
  MarkChanged();
  return true;
}

template <typename Key>
void CKeyFrameStore<Key>::GetKeyframeAt(float frame, Keyframe<Key>** keyframe,
                                        Keyframe<Key>** next) {
  // No end-frame rule applies here. The outputs keep their old values when nothing covers the
  // frame, so callers pass them initialised; next stays untouched for the last keyframe.
  const int32_t i = FindCovering(keyframeArray, keyframeCount, frame, false, 0.0f);
  if (i < 0) return;
  *keyframe = keyframeArray[i];
  if (i + 1 < keyframeCount) *next = keyframeArray[i + 1];
}

template <typename Key>
int32_t CKeyFrameStore<Key>::FindKeyframeIndex(float frame, float end_frame) {
  // Unlike GetKeyframeAt, a frame equal to end_frame still finds the last keyframe when that
  // keyframe ends exactly there.
  return FindCovering(keyframeArray, keyframeCount, frame, true, end_frame);
}

template <typename Key>
float CKeyFrameStore<Key>::GetKeyframeLength(int32_t index, float end_frame) {
  if (index < 0 || index >= keyframeCount) return 0.0f;
  const Keyframe<Key>* k = keyframeArray[index];
  if (!k->stretch) return k->length;
  // A stretching keyframe runs to one frame before the next start, or before end_frame for the
  // last: frame 10 with the next at 20 gives 9. That is one less than the span the cover lookups
  // use.
  const float until = index + 1 < keyframeCount ? keyframeArray[index + 1]->frame : end_frame;
  return until - k->frame - 1.0f;
}

template <typename Key>
bool CKeyFrameStore<Key>::FindKeyframesInSpan(float from, float to, int32_t* first,
                                              int32_t* last, float direction, bool final_step,
                                              float end_frame) {
  // Works on the ordered bounds lo <= hi whatever the direction; only the order of the outputs
  // depends on it.
  const float lo = from < to ? from : to;
  const float hi = from < to ? to : from;
  // A keyframe starting exactly at hi counts when moving backward (direction <= 0) or on a final
  // step that reaches end_frame. One ending exactly at lo counts when moving forward or on a final
  // step that lands on 0.
  const bool start_at_hi_counts = direction <= 0.0f || (final_step && hi == end_frame);
  const bool end_at_lo_counts = direction > 0.0f || (final_step && lo == 0.0f);
  const int32_t n = keyframeCount;
  if (n == 0) return false;
  const Keyframe<Key>* front = keyframeArray[0];
  // Quick exits: the first keyframe starts past hi, or a non-stretching last keyframe ends before
  // lo. A stretching last keyframe is never excluded by its end.
  if (front->frame > hi || (front->frame == hi && !start_at_hi_counts)) return false;
  const Keyframe<Key>* back = keyframeArray[n - 1];
  const float back_end = back->frame + back->length;
  if (!back->stretch && (back_end < lo || (back_end == lo && !end_at_lo_counts))) return false;

  // low_index is the last keyframe starting at or before lo, moved on by one when it ends before
  // lo (or at lo without that counting). high_index is the last keyframe starting before hi, or at
  // hi when that counts.
  int32_t low_index = LastStartingBefore(keyframeArray, n, lo, true);
  const float low_end = keyframeArray[low_index]->frame + keyframeArray[low_index]->length;
  if (low_end < lo || (low_end == lo && !end_at_lo_counts)) ++low_index;
  const int32_t high_index = LastStartingBefore(keyframeArray, n, hi, start_at_hi_counts);
  // Crossed indices mean no keyframe lies in the span. Moving forward from 7 to 22 over keyframes
  // at 0, 10 and 20 of length 5: low_index goes from 0 to 1 because keyframe 0 ends at 5, which is
  // below 7, and high_index is 2, so first = 1 and last = 2.
  if (high_index < low_index) return false;
  if (from > to) {
    *first = high_index;
    *last = low_index;
  } else {
    *first = low_index;
    *last = high_index;
  }
  return true;
}

template <typename Key>
bool CKeyFrameStore<Key>::FindKeyframesInRange(int32_t loop_mode, float step_inverse,
                                               float length, float from, float to,
                                               float direction, int32_t first[2],
                                               int32_t last[2], bool final_step, bool wrapped) {
  // Both spans start unfound at -1. The lambda ORs each span's result into found, so a hit in
  // either span gives true.
  first[0] = first[1] = last[0] = last[1] = -1;
  bool found = false;
  auto span = [&](int32_t k, float a, float b, float d, bool f, float e) {
    found |= FindKeyframesInSpan(a, b, &first[k], &last[k], d, f, e);
  };
  const bool forward = direction > 0.0f;
  switch (loop_mode) {
    // Mode 0 is a single span with the sequence length as the end frame.
    case 0:
      span(0, from, to, direction, final_step, length);
      break;
    // Mode 1 wraps. A move that did not wrap and runs the right way is one span. Otherwise it is
    // split at the end it wrapped past: span 0 runs from `from` to that end, and span 1 from the
    // other end to `to`. Span 0 is skipped on a final step that starts on that end.
    case 1:
      if (forward) {
        if (!wrapped && from <= to) {
          span(0, from, to, direction, final_step, length);
        } else {
          if (!(final_step && from == length)) span(0, from, length, direction, final_step, length);
          span(1, 0.0f, to, direction, final_step, length);
        }
      } else {
        if (!wrapped && to <= from) {
          span(0, from, to, direction, final_step, length);
        } else {
          if (!(final_step && from == 0.0f)) span(0, from, 0.0f, direction, final_step, length);
          span(1, length, to, direction, final_step, length);
        }
      }
      break;
    case 2: {
      // Mode 2 bounces. step is the reciprocal of step_inverse, or 0 when that is not positive. A
      // move that did not wrap, runs the right way and covers at least 0.99 of a step is one span
      // with the end-frame rules off (final step false, end -1).
      const float step = step_inverse > 0.0f ? 1.0f / step_inverse : 0.0f;
      if (forward) {
        if (!wrapped && from <= to && 0.99f * step <= to - from) {
          span(0, from, to, direction, false, -1.0f);
        } else {
          // Otherwise the head is taken to have turned at 0. Span 0 runs from `from` back to 0
          // against the direction, skipped on a final step at or below 0, and span 1 runs from 0
          // to `to`. With step_inverse 0.5 the step is 2, so a forward move from 3 to 4 (1 < 1.98)
          // is split this way.
          if (!(final_step && from <= 0.0f)) span(0, from, 0.0f, -direction, false, -1.0f);
          span(1, 0.0f, to, direction, final_step, length);
        }
      } else {
        if (!wrapped && to <= from && 0.99f * step <= from - to) {
          span(0, from, to, direction, false, -1.0f);
        } else {
          // Mirror of the forward case, with the turn at length; span 0 is skipped on a final step
          // already at or past length.
          if (!(final_step && length <= from)) span(0, from, length, -direction, false, -1.0f);
          span(1, length, to, direction, final_step, length);
        }
      }
      break;
    }
    // Any other mode finds nothing and returns false, with all four indices at -1.
    default:
      break;
  }
  return found;
}

bool AddRealKeyframe(CKeyFrameStore<CRealTrackKey>* store, float frame, float length,
                     bool stretch, bool disabled, CHashMap<int32_t, CRealTrackKey*>* channels) {
  // A refused duplicate returns before any barrier, so the map stays with the caller.
  if (!store->AddKeyframe(frame, length, stretch, disabled, channels)) return false;
  // The map now belongs to the new keyframe. Each table curve a key names gets a write barrier
  // from the store, and keys whose index finds no curve are passed over.
  for (int32_t i = 0; i < channels->size; ++i) {
    if (channels->buckets[i].hash == 0) continue;
    if (CAnimCurve* curve = AnimCurve_Get(channels->buckets[i].value->curveIndex)) {
      GC_WriteBarrier(store, curve);
    }
  }
  return true;
}

bool SequenceTrack_FindKeyframesCrossed(float head, float previous_head, float direction,
                                        float step_factor, CSequenceBaseTrack* track,
                                        CSequence* sequence, int32_t first[2], int32_t last[2]) {
  if (track == nullptr || sequence == nullptr) return false;
  IKeyframeStore* store = track->ResolveKeyframeStore();
  if (store == nullptr) return false;
  // A negative speed flips both the step and the direction, so the step handed on as step_inverse
  // is never negative. previous_head starts the range and head ends it, with no final step and no
  // wrap.
  float step = step_factor * sequence->playbackSpeed;
  if (step < 0.0f) {
    step = -step;
    direction = -direction;
  }
  return store->FindKeyframesInRange(sequence->loopMode, step, sequence->length, previous_head,
                                     head, direction, first, last, false, false);
}

template <typename Key>
Key* Keyframe_FindKey(Keyframe<Key>* keyframe, int32_t channel) {
  // Null when the channel has no entry.
  Key** key = CHashMap_Find(keyframe->channels, channel);
  return key != nullptr ? *key : nullptr;
}

template <typename Key>
void Keyframe_SetKey(Keyframe<Key>* keyframe, int32_t channel, Key* key) {
  // Any key already under the channel is replaced; the barrier covers the new reference.
  CHashMap_Insert(keyframe->channels, channel, key);
  GC_WriteBarrier(keyframe, key);
}

CHashBucket<int32_t, CColorTrackKey*>* ColourKeyChannelMap_Find(
    CHashMap<int32_t, CColorTrackKey*>* map, int32_t channel) {
  // The result points at the bucket inside the map's own array.
  const int32_t index = CHashMap_FindIndex(map, channel);
  return index >= 0 ? &map->buckets[index] : nullptr;
}

CHashBucket<int32_t, CRealTrackKey*>* RealKeyChannelMap_Find(
    CHashMap<int32_t, CRealTrackKey*>* map, int32_t channel) {
  const int32_t index = CHashMap_FindIndex(map, channel);
  return index >= 0 ? &map->buckets[index] : nullptr;
}

#define SEQUENCE_INSTANTIATE_KEY_CLASS(Key)                         \
  template class Keyframe<Key>;                                      \
  template class CKeyFrameStore<Key>;                                \
  template Key* Keyframe_FindKey<Key>(Keyframe<Key>*, int32_t);      \
  template void Keyframe_SetKey<Key>(Keyframe<Key>*, int32_t, Key*);  \
  template CHashMap<int32_t, Key*>* KeyChannelMap_New<Key>();        \
  template void KeyChannelMap_FreeWithKeys<Key>(CHashMap<int32_t, Key*>*);
// Instantiates each template above for every class that SEQUENCE_KEY_CLASSES lists, giving the
// definitions that the header's extern declarations refer to.
SEQUENCE_KEY_CLASSES(SEQUENCE_INSTANTIATE_KEY_CLASS)
#undef SEQUENCE_INSTANTIATE_KEY_CLASS
