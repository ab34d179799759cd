// Tracks: construction with a fresh id, tags and links, marking, the
// release hook and the storage each track holds.
#include "runner/sequences/tracks/sequence_tracks.h"


#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/gc.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_script.h"

namespace {
// The initial bucket count of a track's tag map, which is made on the first tag.
constexpr int32_t kTagMapSize = 8;
}

TrackTag::~TrackTag() = default;

// The linked track is only forgotten, not deleted.
TagLink::~TagLink() { linkedTrack = nullptr; }

// Null for a track without a tag map or without that tag. The bucket pointer holds only until the
// map changes.
CHashBucket<int32_t, TrackTag*>* TrackTagMap_Find(TrackTagMap* map, int32_t type) {
  if (map == nullptr) return nullptr;
  const int32_t index = CHashMap_FindIndex(map, type);
  return index >= 0 ? &map->buckets[index] : nullptr;
}

void TrackTagMap_Remove(TrackTagMap* map, int32_t type) {
  if (map != nullptr) CHashMap_Remove(map, type);
}

// Each track takes the next id from the global counter and is registered under it, which is how
// TagLink ids are later resolved to tracks.
CSequenceBaseTrack::CSequenceBaseTrack() {
  object_kind = SEQUENCE_KIND_TRACK;
  SequenceScript_Bind(this, SEQUENCE_SCRIPT_TRACK);
  id = SequenceTrackIdCounter++;
  SequenceObjectMap::Insert(id, this);
}

// Frees only the array of owned curve pointers, not the curves. Each tag is deleted, then the
// map's storage and the map itself, then the name.
CSequenceBaseTrack::~CSequenceBaseTrack() {
  MM_Free(ownedCurves);
  if (tags != nullptr) {
    for (int32_t i = 0; i < tags->size; ++i) {
      if (tags->buckets[i].hash != 0) delete tags->buckets[i].value;
    }
    CHashMap_Free(tags);
    delete tags;
  }
  MM_Free(name);
}

// Null for a track that has no store slot.
IKeyframeStore* CSequenceBaseTrack::GetKeyframeStore() {
  IKeyframeStore** address = GetKeyframeStoreAddress();
  return address != nullptr ? *address : nullptr;
}

TagLink* CSequenceBaseTrack::ResolveLink() {
  CHashBucket<int32_t, TrackTag*>* bucket = TrackTagMap_Find(tags, TRACK_TAG_LINK);
  if (bucket == nullptr || bucket->value == nullptr) return nullptr;
  auto* link = static_cast<TagLink*>(bucket->value);
  // The linked track is looked up by id on first use and cached. If none is found, it stays null
  // and is looked up again next time.
  if (link->linkedTrack == nullptr) link->linkedTrack = SequenceObjectMap::Find(link->linkedTrackId);
  return link;
}

IKeyframeStore* CSequenceBaseTrack::ResolveKeyframeStore() {
  CSequenceBaseTrack* track = this;
  // A chain longer than the number of tracks has come round to a track it
  // passed: it ends there.
  for (int32_t steps = SequenceObjectMap::Count(); steps > 0; --steps) {
    TagLink* link = track->ResolveLink();
    if (link == nullptr || link->linkedTrack == nullptr) break;
    track = link->linkedTrack;
  }
  // The store of the last track reached, possibly null.
  return track->GetKeyframeStore();
}

int32_t CSequenceBaseTrack::ResolveKeyframeCount() {
  IKeyframeStore* store = ResolveKeyframeStore();
  return store != nullptr ? store->GetKeyframeCount() : 0;
}

namespace {

bool HasTag(TrackTagMap* tags, int32_t type) { return TrackTagMap_Find(tags, type) != nullptr; }

// Present or absent as asked; the map is made on the first tag.
template <typename Tag>
void SetTag(CSequenceBaseTrack* track, int32_t type, bool present) {
  // Nothing changes when the tag is already present or absent as asked, so repeated calls neither
  // allocate nor delete.
  if (HasTag(track->tags, type) == present) return;
  if (present) {
    track->AddTag(new Tag());
    return;
  }
  CHashBucket<int32_t, TrackTag*>* bucket = TrackTagMap_Find(track->tags, type);
  // The tag is taken out before removal and deleted after it.
  TrackTag* removed = bucket->value;
  TrackTagMap_Remove(track->tags, type);
  delete removed;
}

}  // namespace

void CSequenceBaseTrack::SetEnabled(bool enabled) {
  SetTag<TagDisable>(this, TRACK_TAG_DISABLE, !enabled);
}

void CSequenceBaseTrack::SetVisible(bool visible) {
  SetTag<TagInvisible>(this, TRACK_TAG_INVISIBLE, !visible);
}

// Enabled and visible mean the absence of a tag, so a track without a tag map is both.
bool CSequenceBaseTrack::IsEnabled() { return !HasTag(tags, TRACK_TAG_DISABLE); }

bool CSequenceBaseTrack::IsVisible() { return !HasTag(tags, TRACK_TAG_INVISIBLE); }

namespace {

struct SubTypeName {
  const char* name;
  int32_t sub_type;
};

// The names a track may carry, compared without case, each giving the value stored in subType.
constexpr SubTypeName kSubTypes[] = {
    {"gain", 5},         {"pitch", 6},           {"falloff", 7},     {"rotation", 8},
    {"blend_add", 9},    {"blend_multiply", 10}, {"mask", 12},       {"subject", 13},
    {"position", 14},    {"scale", 15},          {"origin", 16},     {"image_speed", 17},
    {"image_index", 18}, {"image_angle", 19},    {"image_blend", 20},
};

}  // namespace

void CSequenceBaseTrack::UpdateSubTypeFromName() {
  // Reset first, so a track with no name or an unknown name ends with 0.
  subType = 0;
  if (name == nullptr) return;
  for (const SubTypeName& row : kSubTypes) {
    if (UTF8_CompareNoCase(name, row.name) == 0) subType = row.sub_type;
  }
}

// Returns the first owned curve with that curve index, skipping null slots.
CAnimCurve* CSequenceBaseTrack::FindOwnedCurve(int32_t curve_index) {
  for (int32_t i = 0; i < ownedCurveCount; ++i) {
    if (ownedCurves[i] != nullptr && ownedCurves[i]->index == curve_index) return ownedCurves[i];
  }
  return nullptr;
}

void CSequenceBaseTrack::AddTag(TrackTag* tag) {
  if (tags == nullptr) {
    tags = new TrackTagMap();
    CHashMap_Init(tags, kTagMapSize);
  }
  // One tag per type: an earlier tag of the same type is deleted and replaced in its bucket.
  if (CHashBucket<int32_t, TrackTag*>* old = TrackTagMap_Find(tags, tag->tagType)) {
    delete old->value;
    old->value = tag;
    return;
  }
  CHashMap_Insert(tags, tag->tagType, tag);
}

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* curve) {
  if (ownedCurveCount == ownedCurveCapacity) {
    // Capacity doubles through 1, 2, 4 and on, so appends stay cheap on average.
    ownedCurveCapacity = ownedCurveCapacity > 0 ? ownedCurveCapacity * 2 : 1;
    ownedCurves = static_cast<CAnimCurve**>(
        MM_ReAlloc(ownedCurves, uint64_t(ownedCurveCapacity) * sizeof(CAnimCurve*)));
  }
  ownedCurves[ownedCurveCount++] = curve;
  GC_WriteBarrier(this, curve);
}

// The new track goes at the front of the list; lastSubTrack is set only when the list was empty.
// The two barriers cover the links in both directions.
void CSequenceBaseTrack::AddSubTrack(CSequenceBaseTrack* track) {
  track->next = firstSubTrack;
  if (firstSubTrack != nullptr) firstSubTrack->previous = track;
  track->previous = nullptr;
  if (lastSubTrack == nullptr) lastSubTrack = track;
  firstSubTrack = track;
  track->parent = this;
  GC_WriteBarrier(this, track);
  GC_WriteBarrier(track, this);
}

// Siblings and sub-tracks are reached one after another along `next`.
bool CSequenceBaseTrack::Mark(uint32_t* bits, int32_t bit_count) {
  // When the base Mark returns false, this one returns false at once without queueing anything.
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < ownedCurveCount; ++i) QueueChild(ownedCurves[i]);
  QueueChild(parent);
  QueueChild(firstSubTrack);
  QueueChild(next);
  // The resolved store may belong to a linked track, so it is queued here together with that
  // track.
  QueueChild(ResolveKeyframeStore());
  if (TagLink* link = ResolveLink()) QueueChild(link->linkedTrack);
  return true;
}

void CSequenceBaseTrack::DetachWeakRefs() {
  for (int32_t i = 0; i < ownedCurveCount; ++i) SequenceManager::RemoveCurve(ownedCurves[i]);
  SequenceObjectMap::Remove(id);
  KKObjectBase::DetachWeakRefs();
}

// The mask and subject tracks are queued only when the track is not linked to another.
bool CSequenceClipMaskTrack::Mark(uint32_t* bits, int32_t bit_count) {
  if (!CSequenceBaseTrack::Mark(bits, bit_count)) return false;
  TagLink* link = ResolveLink();
  if (link == nullptr || link->linkedTrack == nullptr) {
    QueueChild(maskTrack);
    QueueChild(subjectTrack);
  }
  return true;
}

template <typename Key, int32_t Type>
CSequenceStoreTrack<Key, Type>::CSequenceStoreTrack() {
  trackType = Type;
  keyframeStore = new CKeyFrameStore<Key>();
  GC_WriteBarrier(this, keyframeStore);
}

CSequenceParameterTrack::~CSequenceParameterTrack() {
  for (int32_t i = 0; i < channelCount; ++i) MM_Free(channelPoints[i]);
  MM_Free(channelPoints);
  MM_Free(channelPointCount);
  MM_Free(channelPointCapacity);
}

// Grows the three parallel arrays to channel + 1 entries, the new ones empty. It then appends one
// zeroed two-float point to that channel, doubling capacity as needed. Example: channel 2 on a
// track with no channels makes three channels and a one-point buffer for channel 2. The returned
// pointer holds until the next point is added to the same channel.
float* CSequenceParameterTrack::AddChannelPoint(int32_t channel) {
  if (channel >= channelCount) {
    const int32_t count = channel + 1;
    const uint64_t n = uint64_t(count);
    channelPoints = static_cast<float**>(MM_ReAlloc(channelPoints, n * sizeof(float*)));
    channelPointCount = static_cast<int32_t*>(MM_ReAlloc(channelPointCount, n * sizeof(int32_t)));
    channelPointCapacity =
        static_cast<int32_t*>(MM_ReAlloc(channelPointCapacity, n * sizeof(int32_t)));
    for (int32_t i = channelCount; i < count; ++i) {
      channelPoints[i] = nullptr;
      channelPointCount[i] = channelPointCapacity[i] = 0;
    }
    channelCount = count;
  }
  int32_t& used = channelPointCount[channel];
  int32_t& capacity = channelPointCapacity[channel];
  if (used == capacity) {
    capacity = capacity > 0 ? capacity * 2 : 1;
    channelPoints[channel] = static_cast<float*>(
        MM_ReAlloc(channelPoints[channel], uint64_t(capacity) * 2 * sizeof(float)));
  }
  float* pair = channelPoints[channel] + 2 * used++;
  pair[0] = pair[1] = 0.0f;
  return pair;
}

bool CSequenceParameterTrack::HasKeysChangedSince(int32_t stamp) {
  IKeyframeStore* store = GetKeyframeStore();
  return store != nullptr && store->HasChangedSince(stamp);
}

int32_t CSequenceParameterTrack::GetKeysChangeStamp() {
  IKeyframeStore* store = GetKeyframeStore();
  // -1 when the track has no store.
  return store != nullptr ? store->changeStamp : -1;
}

template <typename Key, int32_t Type>
CSequenceParameterStoreTrack<Key, Type>::CSequenceParameterStoreTrack() {
  trackType = Type;
  // The script class follows the template's track type: real tracks get the real-track class, and
  // the other type gets the colour-track class.
  SequenceScript_Bind(this, Type == TRACK_TYPE_REAL ? SEQUENCE_SCRIPT_REAL_TRACK
                                                    : SEQUENCE_SCRIPT_COLOUR_TRACK);
  keyframeStore = new CKeyFrameStore<Key>();
  GC_WriteBarrier(this, keyframeStore);
}

// Explicit instantiations, so the store-track templates defined in this file exist for these key
// types.
template class CSequenceStoreTrack<CGraphicTrackKey, TRACK_TYPE_GRAPHIC>;
template class CSequenceStoreTrack<CAudioTrackKey, TRACK_TYPE_AUDIO>;
template class CSequenceStoreTrack<CBoolTrackKey, TRACK_TYPE_BOOL>;
template class CSequenceStoreTrack<CStringTrackKey, TRACK_TYPE_STRING>;
template class CSequenceStoreTrack<CSequenceTrackKey, TRACK_TYPE_SEQUENCE>;
template class CSequenceStoreTrack<CSpriteFramesTrackKey, TRACK_TYPE_SPRITE_FRAMES>;
template class CSequenceStoreTrack<CInstanceTrackKey, TRACK_TYPE_INSTANCE>;
template class CSequenceParameterStoreTrack<CRealTrackKey, TRACK_TYPE_REAL>;
template class CSequenceParameterStoreTrack<CColorTrackKey, TRACK_TYPE_COLOUR>;
