// Keyframe stores and keyframes, one class of each per key class: a store
// is an array of keyframes sorted by frame, a keyframe holds one key per
// channel in a channel map that starts with one bucket. Both summarise
// their children's changes in their own change stamp.
#pragma once

#include <cstdint>

#include "runner/sequences/chash_map.h"
#include "runner/sequences/sequence_base.h"
#include "runner/sequences/track_keys.h"

class IKeyframeStore : public CSequenceBaseClass {
 public:
  IKeyframeStore() { object_kind = SEQUENCE_KIND_KEYFRAME_STORE; }

  virtual int32_t GetKeyframeCount() = 0;
};

template <typename Key>
class Keyframe : public CSequenceBaseClass {
 public:
  Keyframe();
  ~Keyframe() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Refresh() override;

  float frame = 0.0f;
  float length = 0.0f;
  bool stretch = false;
  bool disabled = false;
  CHashMap<int32_t, Key*>* channels = nullptr;
};

template <typename Key>
class CKeyFrameStore : public IKeyframeStore {
 public:
  ~CKeyFrameStore() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Refresh() override;
  int32_t GetKeyframeCount() override { return keyframeCount; }

  // Appends at the end, growing the array; the caller keeps the frame order.
  void AddKeyframe(Keyframe<Key>* keyframe);

  Keyframe<Key>** keyframeArray = nullptr;
  int32_t keyframeCount = 0;
  int32_t keyframeCapacity = 0;
};

// The key of a channel in a keyframe's channel map, or null.
template <typename Key>
Key* Keyframe_FindKey(Keyframe<Key>* keyframe, int32_t channel);
// Puts the key under its channel (replacing one there) with the write
// barrier.
template <typename Key>
void Keyframe_SetKey(Keyframe<Key>* keyframe, int32_t channel, Key* key);

// The channel lookups of the colour and real tracks' point lists: the
// key's bucket in the channel map, or null.
CHashBucket<int32_t, CColorTrackKey*>* ColourKeyChannelMap_Find(
    CHashMap<int32_t, CColorTrackKey*>* map, int32_t channel);
CHashBucket<int32_t, CRealTrackKey*>* RealKeyChannelMap_Find(
    CHashMap<int32_t, CRealTrackKey*>* map, int32_t channel);

#define SEQUENCE_KEY_CLASSES(X)                                                         \
  X(CAudioTrackKey) X(CBoolTrackKey) X(CColorTrackKey) X(CGraphicTrackKey)              \
  X(CInstanceTrackKey) X(CMessageEventKey) X(CMomentEventKey) X(CRealTrackKey)          \
  X(CSequenceTrackKey) X(CSpriteFramesTrackKey) X(CStringTrackKey)

#define SEQUENCE_DECLARE_KEY_CLASS(Key)                                    \
  extern template class Keyframe<Key>;                                      \
  extern template class CKeyFrameStore<Key>;                                \
  extern template Key* Keyframe_FindKey<Key>(Keyframe<Key>*, int32_t);      \
  extern template void Keyframe_SetKey<Key>(Keyframe<Key>*, int32_t, Key*);
SEQUENCE_KEY_CLASSES(SEQUENCE_DECLARE_KEY_CLASS)
#undef SEQUENCE_DECLARE_KEY_CLASS
