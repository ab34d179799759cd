// Keyframe stores and keyframes, one class of each per key class: a store
// is an array of keyframes sorted by frame, a keyframe holds one key per
// channel in a channel map that starts with one bucket. Both summarise
// their children's changes in their own change stamp.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/chash_map.h"
#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/track_keys.h"

class IKeyframeStore : public CSequenceBaseClass {
 public:
  // A struct of class "SequenceKeyframeStore" with its own "keyframes".
  IKeyframeStore();

  virtual int32_t GetKeyframeCount() = 0;
  // The keyframe at 0 <= i < count.
  virtual KKObjectBase* KeyframeAt(int32_t i) = 0;
  // A keyframe of the store's own key class: the only kind its evaluation
  // can read.
  virtual bool AcceptsKeyframe(const KKObjectBase* object) = 0;
  // The store becomes these keyframes, as given (objects AcceptsKeyframe
  // took); the item block grows to the next power of two, never shrinks.
  virtual void ReplaceKeyframes(const RValue* items, int32_t count) = 0;
  // The keyframes a head moving from `from` to `to` crossed, as up to two
  // spans of indices (first[k] to last[k], first above last when moving
  // backwards; -1 in both for a span not found), taking the loop mode's
  // wrap (1) or bounce (2) into account. Some keyframe crossed?
  virtual bool FindKeyframesInRange(int32_t loop_mode, float step_inverse, float length,
                                    float from, float to, float direction, int32_t first[2],
                                    int32_t last[2], bool final_step, bool wrapped) = 0;
};

class CSequence;
class CSequenceBaseTrack;

// What every keyframe has, whatever its key class: scripts see all of them
// as one class.
class KeyframeBase : public CSequenceBaseClass {
 public:
  KeyframeBase();

  // The keys of the channel map's occupied entries, in the map's own order.
  virtual int32_t ChannelCount() = 0;
  virtual KKObjectBase* ChannelAt(int32_t position) = 0;
  // The whole "channels" value written: every element, a key of this
  // keyframe's class, under its own channel (a later one replaces an
  // earlier), the map emptied first. A value that is not an array is
  // ignored; a malformed array is a runtime error and changes nothing.
  virtual void SetChannels(const RValue* value) = 0;

  float frame = 0.0f;
  float length = 0.0f;
  bool stretch = false;
  bool disabled = false;
};

template <typename Key>
class Keyframe : public KeyframeBase {
 public:
  Keyframe();
  ~Keyframe() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Refresh() override;
  int32_t ChannelCount() override;
  KKObjectBase* ChannelAt(int32_t position) override;
  void SetChannels(const RValue* value) override;
  // The key of the first occupied channel in map order, or null.
  Key* FirstChannelKey();

  CHashMap<int32_t, Key*>* channels = nullptr;
};

template <typename Key>
class CKeyFrameStore : public IKeyframeStore {
 public:
  ~CKeyFrameStore() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Refresh() override;
  int32_t GetKeyframeCount() override { return keyframeCount; }
  KKObjectBase* KeyframeAt(int32_t i) override { return keyframeArray[i]; }
  bool AcceptsKeyframe(const KKObjectBase* object) override;
  void ReplaceKeyframes(const RValue* items, int32_t count) override;

  bool FindKeyframesInRange(int32_t loop_mode, float step_inverse, float length, float from,
                            float to, float direction, int32_t first[2], int32_t last[2],
                            bool final_step, bool wrapped) override;

  // Appends at the end, growing the array; the caller keeps the frame order.
  void AddKeyframe(Keyframe<Key>* keyframe);
  // A keyframe over the channel map, in frame order; false (nothing
  // changed, the map still the caller's) when one has that exact frame.
  bool AddKeyframe(float frame, float length, bool stretch, bool disabled,
                   CHashMap<int32_t, Key*>* channels);
  // The contiguous run of keyframes the head crossed between the two
  // frames; first receives the higher index when from > to.
  bool FindKeyframesInSpan(float from, float to, int32_t* first, int32_t* last, float direction,
                           bool final_step, float end_frame);
  // The keyframe covering the frame and the one after it; nothing written
  // when none covers it, no next for the last.
  void GetKeyframeAt(float frame, Keyframe<Key>** keyframe, Keyframe<Key>** next);
  // The index of the keyframe covering the frame (a keyframe ending at the
  // end frame covers it too), or -1.
  int32_t FindKeyframeIndex(float frame, float end_frame);
  // In frames; a stretching keyframe lasts to one frame before the next
  // (or the end frame); 0 for an index outside the store.
  float GetKeyframeLength(int32_t index, float end_frame);

  Keyframe<Key>** keyframeArray = nullptr;
  int32_t keyframeCount = 0;
  int32_t keyframeCapacity = 0;
};

// A new channel map of one bucket, and the release of one with its keys
// (keys the collector has not seen yet: a dropped keyframe's).
template <typename Key>
CHashMap<int32_t, Key*>* KeyChannelMap_New();
template <typename Key>
void KeyChannelMap_FreeWithKeys(CHashMap<int32_t, Key*>* map);

// AddKeyframe, then the store refers to each table curve the keys name.
bool AddRealKeyframe(CKeyFrameStore<CRealTrackKey>* store, float frame, float length,
                     bool stretch, bool disabled, CHashMap<int32_t, CRealTrackKey*>* channels);

// The keyframes of the track's resolved store that the head crossed since
// the previous head, at the sequence's loop mode, speed and length; false
// for no track, no sequence or no store.
bool SequenceTrack_FindKeyframesCrossed(float head, float previous_head, float direction,
                                        float step_factor, CSequenceBaseTrack* track,
                                        CSequence* sequence, int32_t first[2], int32_t last[2]);

// The key of a channel in a keyframe's channel map, or null.
template <typename Key>
Key* Keyframe_FindKey(Keyframe<Key>* keyframe, int32_t channel);
// Puts the key under its channel (replacing one there) with the write
// barrier.
template <typename Key>
void Keyframe_SetKey(Keyframe<Key>* keyframe, int32_t channel, Key* key);

// The first occupied key of the keyframe's channel map in map order, or
// null (a keyframe left without keys counts as absent).
template <typename Key>
Key* Keyframe_GetFirstChannel(Keyframe<Key>* keyframe) {
  CHashMap<int32_t, Key*>* map = keyframe != nullptr ? keyframe->channels : nullptr;
  if (map == nullptr) return nullptr;
  for (int32_t i = 0; i < map->size; ++i) {
    if (map->buckets[i].hash != 0 && map->buckets[i].value != nullptr) return map->buckets[i].value;
  }
  return nullptr;
}

template <typename Key>
Key* Keyframe<Key>::FirstChannelKey() {
  return Keyframe_GetFirstChannel(this);
}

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
  extern template void Keyframe_SetKey<Key>(Keyframe<Key>*, int32_t, Key*);  \
  extern template CHashMap<int32_t, Key*>* KeyChannelMap_New<Key>();        \
  extern template void KeyChannelMap_FreeWithKeys<Key>(CHashMap<int32_t, Key*>*);
SEQUENCE_KEY_CLASSES(SEQUENCE_DECLARE_KEY_CLASS)
#undef SEQUENCE_DECLARE_KEY_CLASS
