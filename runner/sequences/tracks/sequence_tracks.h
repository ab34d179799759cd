// Tracks: the tree of a sequence's tracks, each animating one kind of
// thing through the keyframe store it owns (or through a linked track's).
// Every track is registered under a fresh id in the SequenceObjectMap from
// construction until the collector frees it; its owned curves leave the
// curve table at the same time. Tags (link, invisible, disable) are plain
// heap objects owned by the track's tag map.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/chash_map.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/sequence_script.h"

class CAnimCurve;
class CSequenceBaseTrack;

enum TrackType : int32_t {
  TRACK_TYPE_NONE = 0,
  TRACK_TYPE_GRAPHIC = 1,
  TRACK_TYPE_AUDIO = 2,
  TRACK_TYPE_REAL = 3,
  TRACK_TYPE_COLOUR = 4,
  TRACK_TYPE_BOOL = 5,
  TRACK_TYPE_STRING = 6,
  TRACK_TYPE_SEQUENCE = 7,
  TRACK_TYPE_CLIP_MASK = 8,
  TRACK_TYPE_CLIP_MASK_MASK = 9,
  TRACK_TYPE_CLIP_MASK_SUBJECT = 10,
  TRACK_TYPE_GROUP = 11,
  TRACK_TYPE_SPRITE_FRAMES = 13,
  TRACK_TYPE_INSTANCE = 14,
};

enum TrackTagType : int32_t { TRACK_TAG_LINK = 0, TRACK_TAG_INVISIBLE = 1, TRACK_TAG_DISABLE = 2 };

class TrackTag {
 public:
  explicit TrackTag(int32_t type) : tagType(type) {}
  virtual ~TrackTag();

  int32_t tagType;
};

// The track uses the keyframes of the track with that id.
class TagLink : public TrackTag {
 public:
  TagLink() : TrackTag(TRACK_TAG_LINK) {}
  ~TagLink() override;

  int32_t linkedTrackId = -1;
  CSequenceBaseTrack* linkedTrack = nullptr;  // resolved lazily
};

class TagInvisible : public TrackTag {
 public:
  TagInvisible() : TrackTag(TRACK_TAG_INVISIBLE) {}
};

class TagDisable : public TrackTag {
 public:
  TagDisable() : TrackTag(TRACK_TAG_DISABLE) {}
};

using TrackTagMap = CHashMap<int32_t, TrackTag*>;

class CSequenceBaseTrack : public CSequenceBaseClass {
 public:
  // A fresh id, entered in the SequenceObjectMap.
  CSequenceBaseTrack();
  ~CSequenceBaseTrack() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // Owned curves leave the curve table and the id leaves the
  // SequenceObjectMap, then weak references are detached.
  void DetachWeakRefs() override;

  virtual IKeyframeStore** GetKeyframeStoreAddress() { return nullptr; }
  IKeyframeStore* GetKeyframeStore();
  // The store at the end of the track's chain of links (a link that names
  // no live track, or that comes back to a track already passed, ends the
  // chain there).
  IKeyframeStore* ResolveKeyframeStore();
  // The resolved store's keyframe count; 0 without a store.
  int32_t ResolveKeyframeCount();
  // The track's link tag, resolved; null without one.
  TagLink* ResolveLink();
  // A disabled track carries a disable tag, an invisible one an invisible
  // tag; a repeated request changes nothing.
  void SetEnabled(bool enabled);
  void SetVisible(bool visible);
  bool IsEnabled();
  bool IsVisible();
  // "subType" from the name (case-insensitive); 0 for other names.
  void UpdateSubTypeFromName();
  // The first owned curve whose index is that one, or null.
  CAnimCurve* FindOwnedCurve(int32_t curve_index);
  // A new tag replaces one of its type; the map is made on the first tag.
  void AddTag(TrackTag* tag);
  // Appends to the owned curves with the write barrier.
  void AddOwnedCurve(CAnimCurve* curve);
  // Puts a sub-track at the front of this track's list.
  void AddSubTrack(CSequenceBaseTrack* track);

  int32_t id = -1;
  int32_t trackType = TRACK_TYPE_NONE;
  char* name = nullptr;  // owned
  int32_t subType = 0;
  int32_t traits = 0;
  bool applyOnce = false;
  int32_t ownedCurveCount = 0;
  int32_t ownedCurveCapacity = 0;
  CAnimCurve** ownedCurves = nullptr;
  CSequenceBaseTrack* parent = nullptr;
  CSequenceBaseTrack* firstSubTrack = nullptr;
  CSequenceBaseTrack* lastSubTrack = nullptr;
  TrackTagMap* tags = nullptr;
  CSequenceBaseTrack* next = nullptr;
  CSequenceBaseTrack* previous = nullptr;
};

// The tag of that type in the map's bucket, or null.
CHashBucket<int32_t, TrackTag*>* TrackTagMap_Find(TrackTagMap* map, int32_t type);
// Takes the tag of that type out of the map; the tag is the caller's.
void TrackTagMap_Remove(TrackTagMap* map, int32_t type);

// A track owning a keyframe store of one key class.
template <typename Key, int32_t Type>
class CSequenceStoreTrack : public CSequenceBaseTrack {
 public:
  CSequenceStoreTrack();
  IKeyframeStore** GetKeyframeStoreAddress() override { return &keyframeStore; }
  CKeyFrameStore<Key>* Store() { return static_cast<CKeyFrameStore<Key>*>(keyframeStore); }

  IKeyframeStore* keyframeStore = nullptr;
};

class CSequenceGraphicTrack : public CSequenceStoreTrack<CGraphicTrackKey, TRACK_TYPE_GRAPHIC> {};
class CSequenceAudioTrack : public CSequenceStoreTrack<CAudioTrackKey, TRACK_TYPE_AUDIO> {};
class CSequenceBoolTrack : public CSequenceStoreTrack<CBoolTrackKey, TRACK_TYPE_BOOL> {};
class CSequenceStringTrack : public CSequenceStoreTrack<CStringTrackKey, TRACK_TYPE_STRING> {};
class CSequenceSequenceTrack : public CSequenceStoreTrack<CSequenceTrackKey, TRACK_TYPE_SEQUENCE> {};
class CSequenceSpriteFramesTrack
    : public CSequenceStoreTrack<CSpriteFramesTrackKey, TRACK_TYPE_SPRITE_FRAMES> {
 public:
  // The image index at time t in frames, interpolated towards the next
  // keyframe's (or over the last one's span); -1 where no keyframe covers t.
  float EvaluateFrame(float t);
};
class CSequenceInstanceTrack : public CSequenceStoreTrack<CInstanceTrackKey, TRACK_TYPE_INSTANCE> {};

// Real and colour tracks: per-channel point lists built from their keys.
class CSequenceParameterTrack : public CSequenceBaseTrack {
 public:
  ~CSequenceParameterTrack() override;

  // The own store's change after the stamp; false without a store.
  bool HasKeysChangedSince(int32_t stamp);
  // The own store's stamp; -1 without a store.
  int32_t GetKeysChangeStamp();
  // A new (x, y) pair, both 0, at the end of the channel's point list (the
  // channel lists grow to reach it).
  float* AddChannelPoint(int32_t channel);
  // The channel's point list built again from the keys (sequence length
  // `length`).
  virtual void BuildChannelPoints(int32_t channel, float length) = 0;
  // The channel's value at the head from its point list (built or rebuilt
  // first when out of date); false when the list has no points.
  bool EvaluateChannel(int32_t channel, float head, float length, float* out);

  int32_t interpolation = 0;
  int32_t channelCount = 0;
  int32_t* channelPointCount = nullptr;
  int32_t* channelPointCapacity = nullptr;
  float** channelPoints = nullptr;
};

template <typename Key, int32_t Type>
class CSequenceParameterStoreTrack : public CSequenceParameterTrack {
 public:
  CSequenceParameterStoreTrack();
  IKeyframeStore** GetKeyframeStoreAddress() override { return &keyframeStore; }
  CKeyFrameStore<Key>* Store() { return static_cast<CKeyFrameStore<Key>*>(keyframeStore); }

  IKeyframeStore* keyframeStore = nullptr;
};

class CSequenceRealTrack : public CSequenceParameterStoreTrack<CRealTrackKey, TRACK_TYPE_REAL> {
 public:
  // False when disabled or without keys.
  bool Evaluate(int32_t channel, float head, float length, float* out);
  void BuildChannelPoints(int32_t channel, float length) override;
};
class CSequenceColorTrack
    : public CSequenceParameterStoreTrack<CColorTrackKey, TRACK_TYPE_COLOUR> {
 public:
  // The packed colour (red in the low byte) of channels 0 to 3 (alpha,
  // red, green, blue); the channel asked for is ignored. False when
  // disabled, without keys or when a channel yields nothing.
  bool Evaluate(int32_t channel, float head, float length, uint32_t* out);
  void BuildChannelPoints(int32_t channel, float length) override;
};

class CSequenceClipMaskTrack : public CSequenceBaseTrack {
 public:
  CSequenceClipMaskTrack() {
    trackType = TRACK_TYPE_CLIP_MASK;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_CLIP_MASK_TRACK);
  }

  // Mask and subject too, unless a resolvable link stands for them.
  bool Mark(uint32_t* bits, int32_t bit_count) override;

  CSequenceBaseTrack* maskTrack = nullptr;
  CSequenceBaseTrack* subjectTrack = nullptr;
};

class CSequenceClipMask_MaskTrack : public CSequenceBaseTrack {
 public:
  CSequenceClipMask_MaskTrack() { trackType = TRACK_TYPE_CLIP_MASK_MASK; }
};

class CSequenceClipMask_SubjectTrack : public CSequenceBaseTrack {
 public:
  CSequenceClipMask_SubjectTrack() { trackType = TRACK_TYPE_CLIP_MASK_SUBJECT; }
};

class CSequenceGroupTrack : public CSequenceBaseTrack {
 public:
  CSequenceGroupTrack() { trackType = TRACK_TYPE_GROUP; }
};
