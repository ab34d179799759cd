// Keyframe stores and keyframes: construction, marking, refresh and
// release, instantiated once per key class.
#include "runner/sequences/keyframe_store.h"

#include "runner/base/memory_manager.h"
#include "runner/foundation/gc.h"
#include "runner/sequences/anim_curve.h"
#include "runner/sequences/chash_map_ops.h"
#include "runner/sequences/sequence_manager.h"

namespace {

// The stamp of the newest change among a keyframe's keys (or, for real
// keys, the curves they name in the curve table) after `stamp`.
template <typename Key>
int32_t NewestKeyChange(CHashMap<int32_t, Key*>* map, int32_t stamp, int32_t newest) {
  // Every bucket up to size is scanned; a bucket with hash 0 or a null key counts as empty.
  // `stamp` stays fixed as the threshold while `newest` only rises: keys at 3, 6 and 8 against
  // stamp 4 give 8.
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
  // Each key's curveIndex is looked up in the curve table. A slot that yields no curve adds
  // nothing, so a key whose curve is gone does not move the stamp.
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

}  // namespace

template <typename Key>
Keyframe<Key>::Keyframe() {
  object_kind = SEQUENCE_KIND_KEYFRAME;
  // The map is made here and released in the destructor, so every keyframe has a channel map from
  // construction on.
  channels = new CHashMap<int32_t, Key*>();
  CHashMap_Init(channels, 1);
}

template <typename Key>
Keyframe<Key>::~Keyframe() {
  // The bucket storage is freed before the map object is deleted. The keys themselves are not
  // freed here; Mark queues them for the collector.
  CHashMap_Free(channels);
  delete channels;
}

template <typename Key>
bool Keyframe<Key>::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < channels->size; ++i) {
    // Only occupied buckets, those with a nonzero hash, are queued.
    if (channels->buckets[i].hash != 0) QueueChild(channels->buckets[i].value);
  }
  return true;
}

template <typename Key>
void Keyframe<Key>::Refresh() {
  // changeStamp serves as both the threshold and the starting value, so a keyframe with no newer
  // key keeps its stamp.
  changeStamp = NewestKeyChange(channels, changeStamp, changeStamp);
}

template <typename Key>
CKeyFrameStore<Key>::~CKeyFrameStore() {
  MM_Free(keyframeArray);
}

template <typename Key>
bool CKeyFrameStore<Key>::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < keyframeCount; ++i) QueueChild(keyframeArray[i]);
  return true;
}

template <typename Key>
void CKeyFrameStore<Key>::Refresh() {
  // As in the curve's refresh, each keyframe is compared with the store's stamp from before the
  // loop, while the store's stamp rises to the newest.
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
  // The capacity doubles when full, starting from 1: 0, 1, 2, 4, 8. Appending a fifth keyframe to
  // a store of capacity 4 reallocates room for 8 pointers. The 64-bit product keeps the byte size
  // from overflowing 32 bits.
  if (keyframeCount == keyframeCapacity) {
    keyframeCapacity = keyframeCapacity > 0 ? keyframeCapacity * 2 : 1;
    keyframeArray = static_cast<Keyframe<Key>**>(
        MM_ReAlloc(keyframeArray, uint64_t(keyframeCapacity) * sizeof(Keyframe<Key>*)));
  }
  keyframeArray[keyframeCount++] = keyframe;
  // The barrier follows the store so the collector learns of the new reference held by this store.
  GC_WriteBarrier(this, keyframe);
}

template <typename Key>
Key* Keyframe_FindKey(Keyframe<Key>* keyframe, int32_t channel) {
  // The map gives a pointer to the stored value, or null when the channel is absent.
  Key** key = CHashMap_Find(keyframe->channels, channel);
  return key != nullptr ? *key : nullptr;
}

template <typename Key>
void Keyframe_SetKey(Keyframe<Key>* keyframe, int32_t channel, Key* key) {
  CHashMap_Insert(keyframe->channels, channel, key);
  GC_WriteBarrier(keyframe, key);
}

CHashBucket<int32_t, CColorTrackKey*>* ColourKeyChannelMap_Find(
    CHashMap<int32_t, CColorTrackKey*>* map, int32_t channel) {
  // A negative index means the channel is not in the map.
  const int32_t index = CHashMap_FindIndex(map, channel);
  return index >= 0 ? &map->buckets[index] : nullptr;
}

CHashBucket<int32_t, CRealTrackKey*>* RealKeyChannelMap_Find(
    CHashMap<int32_t, CRealTrackKey*>* map, int32_t channel) {
  const int32_t index = CHashMap_FindIndex(map, channel);
  return index >= 0 ? &map->buckets[index] : nullptr;
}

// Each key class in SEQUENCE_KEY_CLASSES gets its explicit instantiation here. These match the
// extern template declarations, which keep other files from instantiating their own copies.
#define SEQUENCE_INSTANTIATE_KEY_CLASS(Key)                         \
  template class Keyframe<Key>;                                      \
  template class CKeyFrameStore<Key>;                                \
  template Key* Keyframe_FindKey<Key>(Keyframe<Key>*, int32_t);      \
  template void Keyframe_SetKey<Key>(Keyframe<Key>*, int32_t, Key*);
SEQUENCE_KEY_CLASSES(SEQUENCE_INSTANTIATE_KEY_CLASS)
#undef SEQUENCE_INSTANTIATE_KEY_CLASS
