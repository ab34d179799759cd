// The SEQN readers and Sequence_Prepare.
#include "runner/sequences/tracks/sequence_load.h"


#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/method.h"
#include "runner/data/chunk_walk.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_cursor.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace {

// Five 4-byte fields read by ReadKeyframeHead (frame, length, stretch, disabled, channel count),
// so each keyframe takes at least 20 bytes; ReadKeyframes checks its count against this.
constexpr uint64_t kKeyframeHead = 20;
// The smallest channel record: the 4-byte channel number plus 4 bytes of key fields. A graphic key
// has 4 + 4, and a bool key has 4 + 1 + 3 padding.
constexpr uint64_t kChannelRecordMin = 8;
// Eight 4-byte fields open every track record: type name offset, name offset, sub-type, traits,
// apply-once, tag count, resource count and sub-track count.
constexpr uint64_t kTrackHead = 32;
// An event function record is its 4-byte event kind plus the 4-byte offset of its name.
constexpr uint64_t kEventFunctionRecord = 8;
// Deeper nesting than any editor makes; it bounds the reader's recursion.
constexpr int32_t kMaxTrackDepth = 64;
// Fault text shared by the reads that run off the end of the chunk.
constexpr const char* kPast = "record past the chunk";

// Indexed by the event kind stored in eventFunctions, so the order matters: kind 3 becomes the
// member "event_step".
const char* const kEventMembers[] = {"event_create",     "event_destroy",
                                     "event_clean_up",   "event_step",
                                     "event_step_begin", "event_step_end",
                                     "event_async_system"};
// Must match the length of kEventMembers; PrepareOne skips kinds outside 0..6 with it.
constexpr int32_t kEventKinds = 7;

struct KeyframeHead {
  float frame;
  float length;
  bool stretch;
  bool disabled;
  int32_t channels;
};

// Reads 20 bytes; stretch and disabled count as true for any nonzero value.
bool ReadKeyframeHead(SequenceCursor* c, KeyframeHead* head) {
  head->frame = c->F32(kPast);
  head->length = c->F32(kPast);
  head->stretch = c->I32(kPast) != 0;
  head->disabled = c->I32(kPast) != 0;
  head->channels = c->I32(kPast);
  // The channel count is checked with 8 bytes per record, so a huge or negative count fails here
  // before any key is allocated.
  return c->CountFits(head->channels, kChannelRecordMin, "channel count past the chunk");
}

// A sequence's own keyframes end exactly at its length when they start
// within 0.0002 below it, and last no time.
void SnapToLength(KeyframeHead* head, float length) {
  // With length 10, a frame of 9.9999 becomes 10, while 9.9 and 10 stay as they are.
  if (length > head->frame && head->frame > length - 0.0002f) head->frame = length;
  // The keyframe length is zeroed whether or not the frame moved.
  head->length = 0.0f;
}

// The fields of one channel record after its channel number.
void ReadKey(SequenceCursor* c, CGraphicTrackKey* key) { key->spriteIndex = c->I32(kPast); }
// Three 4-byte fields, so an audio channel record is 16 bytes with its channel number.
void ReadKey(SequenceCursor* c, CAudioTrackKey* key) {
  key->soundIndex = c->I32(kPast);
  key->emitterIndex = c->I32(kPast);
  key->playbackMode = c->I32(kPast);
}
// Both fields are always read. The embedded curve follows only when the flag is nonzero and the
// cursor has not failed.
void ReadCurveKey(SequenceCursor* c, CCurveKeyBase* key) {
  key->hasEmbeddedCurve = c->I32(kPast);
  key->curveIndex = c->I32(kPast);
  if (key->hasEmbeddedCurve == 0 || c->Failed()) return;
  key->embeddedCurve = AnimCurve_LoadEmbedded(c, false);
  // The key now points at a curve the collector manages, so the barrier records the new reference.
  if (key->embeddedCurve != nullptr) GC_WriteBarrier(key, key->embeddedCurve);
}
void ReadKey(SequenceCursor* c, CRealTrackKey* key) {
  key->value = c->F32(kPast);
  ReadCurveKey(c, key);
}
void ReadKey(SequenceCursor* c, CColorTrackKey* key) {
  // Read unsigned and kept as the same 32 bits in a signed field.
  key->colour = int32_t(c->U32(kPast));
  ReadCurveKey(c, key);
}
// The value byte is kept as it stands (2 stays 2).
void ReadKey(SequenceCursor* c, CBoolTrackKey* key) {
  // Only one byte carries the value; the 3 bytes after it are skipped so the record stays 8 bytes
  // long.
  const uint8_t byte = c->U8(kPast);
  std::memcpy(&key->value, &byte, 1);
  c->Skip(3, kPast);
}
void ReadKey(SequenceCursor* c, CStringTrackKey* key) {
  // The record holds a 4-byte offset; the text at that offset is copied into the key.
  c->CopyText(c->U32(kPast), &key->value, "string key outside the file");
}
void ReadKey(SequenceCursor* c, CSequenceTrackKey* key) { key->sequenceIndex = c->I32(kPast); }
void ReadKey(SequenceCursor* c, CSpriteFramesTrackKey* key) { key->imageIndex = c->I32(kPast); }
void ReadKey(SequenceCursor* c, CInstanceTrackKey* key) { key->objectIndex = c->I32(kPast); }
void ReadKey(SequenceCursor* c, CMessageEventKey* key) {
  // Each message is one 4-byte text offset, hence the 4 bytes per entry in the count check.
  const int32_t count = c->I32(kPast);
  if (!c->CountFits(count, 4, "message count past the chunk")) return;
  key->events = static_cast<char**>(MM_Alloc(uint64_t(count) * sizeof(char*) + 1));
  for (int32_t i = 0; i < count; ++i) {
    char* text = nullptr;
    c->CopyText(c->U32(kPast), &text, "message outside the file");
    key->events[i] = text;
    // Raised after each stored message, so when a later copy fails, eventCount covers exactly the
    // filled entries.
    key->eventCount = i + 1;
    if (c->Failed()) return;
  }
}
void ReadKey(SequenceCursor* c, CMomentEventKey* key) {
  // Four bytes before the name offset are passed over unread.
  c->Skip(4, kPast);
  c->CopyText(c->U32(kPast), &key->eventName, "moment function name outside the file");
}

// The channel records of one keyframe into a new map; null (the map and
// its keys freed) at a fault.
template <typename Key>
CHashMap<int32_t, Key*>* ReadChannels(SequenceCursor* c, int32_t count) {
  CHashMap<int32_t, Key*>* map = KeyChannelMap_New<Key>();
  for (int32_t i = 0; i < count && !c->Failed(); ++i) {
    // Inserted even when its fields failed to read, so the map always owns it and the cleanup at
    // the end frees it.
    auto* key = new Key();
    key->channel = c->I32(kPast);
    ReadKey(c, key);
    // A repeated channel keeps the last key read.
    if (Key** old = CHashMap_Find(map, key->channel)) {
      delete *old;
      *old = key;
    } else {
      CHashMap_Insert(map, key->channel, key);
    }
  }
  // A failure at any channel discards the whole keyframe; the caller then stops reading.
  if (c->Failed()) {
    KeyChannelMap_FreeWithKeys(map);
    return nullptr;
  }
  return map;
}

// The generic overload; an exact match on the real key store selects the overload below instead.
template <typename Key>
bool Insert(CKeyFrameStore<Key>* store, const KeyframeHead& h, CHashMap<int32_t, Key*>* map) {
  return store->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map);
}

// Real keyframes go through AddRealKeyframe rather than the store's own AddKeyframe.
bool Insert(CKeyFrameStore<CRealTrackKey>* store, const KeyframeHead& h,
            CHashMap<int32_t, CRealTrackKey*>* map) {
  return AddRealKeyframe(store, h.frame, h.length, h.stretch, h.disabled, map);
}

// Keyframe records into the store; a keyframe at a frame the store holds
// already is dropped with its keys. A sequence's own keyframes snap to its
// length (snap >= 0).
template <typename Key>
bool ReadKeyframes(SequenceCursor* c, CKeyFrameStore<Key>* store, int32_t count, float snap) {
  // Keyframe count checked at 20 bytes each before anything is read.
  if (!c->CountFits(count, kKeyframeHead, "keyframe count past the chunk")) return false;
  for (int32_t i = 0; i < count; ++i) {
    KeyframeHead head{};
    if (!ReadKeyframeHead(c, &head)) return false;
    // A negative snap, as track key blocks pass, leaves frame and length as read.
    if (snap >= 0.0f) SnapToLength(&head, snap);
    CHashMap<int32_t, Key*>* map = ReadChannels<Key>(c, head.channels);
    if (map == nullptr) return false;
    // False means the store did not take the map, so the map and its keys are freed here.
    if (!Insert(store, head, map)) KeyChannelMap_FreeWithKeys(map);
  }
  return true;
}

// The key block of a track with keys of that class: into the store the
// track's links resolve to.
template <typename Key>
bool SequenceTrack_LoadKeys(CSequenceBaseTrack* track, SequenceCursor* c) {
  // The key block starts at a 4-byte boundary after the preceding variable-length reads.
  c->Align4();
  // The cast is null when the resolved store holds another key class.
  auto* store = dynamic_cast<CKeyFrameStore<Key>*>(track->ResolveKeyframeStore());
  // Real and colour key blocks carry an interpolation field ahead of the keyframe count; other
  // kinds do not.
  if (track->trackType == TRACK_TYPE_REAL || track->trackType == TRACK_TYPE_COLOUR) {
    static_cast<CSequenceParameterTrack*>(track)->interpolation = c->I32(kPast);
  }
  const int32_t count = c->I32(kPast);
  // Stops before the fallback and the keyframe read once any of the reads has failed.
  if (c->Failed()) return false;
  // A link to a track of another kind has no store of this key class: the
  // keys stay with the track itself.
  if (store == nullptr) store = static_cast<CKeyFrameStore<Key>*>(track->GetKeyframeStore());
  return ReadKeyframes(c, store, count, -1.0f);
}

struct TrackKind {
  const char* name;
  CSequenceBaseTrack* (*create)();
  // Null for kinds whose records have no key block after the sub-tracks.
  bool (*load_keys)(CSequenceBaseTrack*, SequenceCursor*);
};

template <typename T>
CSequenceBaseTrack* Create() {
  return new T();
}

// Matched by name, so the order of entries carries no meaning.
const TrackKind kTrackKinds[] = {
    {"GraphicTrack", Create<CSequenceGraphicTrack>, SequenceTrack_LoadKeys<CGraphicTrackKey>},
    {"AudioTrack", Create<CSequenceAudioTrack>, SequenceTrack_LoadKeys<CAudioTrackKey>},
    {"RealTrack", Create<CSequenceRealTrack>, SequenceTrack_LoadKeys<CRealTrackKey>},
    {"ColourTrack", Create<CSequenceColorTrack>, SequenceTrack_LoadKeys<CColorTrackKey>},
    {"BoolTrack", Create<CSequenceBoolTrack>, SequenceTrack_LoadKeys<CBoolTrackKey>},
    {"StringTrack", Create<CSequenceStringTrack>, SequenceTrack_LoadKeys<CStringTrackKey>},
    {"SequenceTrack", Create<CSequenceSequenceTrack>, SequenceTrack_LoadKeys<CSequenceTrackKey>},
    {"ClipMaskTrack", Create<CSequenceClipMaskTrack>, nullptr},
    {"ClipMask_Mask", Create<CSequenceClipMask_MaskTrack>, nullptr},
    {"ClipMask_Subject", Create<CSequenceClipMask_SubjectTrack>, nullptr},
    {"GroupTrack", Create<CSequenceGroupTrack>, nullptr},
    {"SpriteFramesTrack", Create<CSequenceSpriteFramesTrack>, SequenceTrack_LoadKeys<CSpriteFramesTrackKey>},
    {"InstanceTrack", Create<CSequenceInstanceTrack>, SequenceTrack_LoadKeys<CInstanceTrackKey>},
};

const TrackKind* FindKind(const char* type_name) {
  // The first two characters of the type name are never compared, so a name shorter than two
  // characters matches nothing.
  if (type_name == nullptr || type_name[0] == '\0' || type_name[1] == '\0') return nullptr;
  for (const TrackKind& kind : kTrackKinds) {
    if (std::strcmp(type_name + 2, kind.name) == 0) return &kind;
  }
  return nullptr;
}

// SequenceTrack_Load starts at depth 0, so depth 64 is still read and depth 65 is refused.
CSequenceBaseTrack* LoadTrack(SequenceCursor* c, int32_t depth) {
  if (depth > kMaxTrackDepth) {
    c->fault = "tracks nested too deep";
    return nullptr;
  }
  // All 32 head bytes must be present before any of them is read.
  if (!c->Need(kTrackHead, "track record past the chunk")) return nullptr;
  const char* type_name = c->Text(c->U32(kPast), "track type name outside the file");
  const uint32_t name = c->U32(kPast);
  const int32_t sub_type = c->I32(kPast);
  const int32_t traits = c->I32(kPast);
  const bool apply_once = c->I32(kPast) != 0;
  const int32_t tag_count = c->I32(kPast);
  const int32_t resource_count = c->I32(kPast);
  const int32_t sub_track_count = c->I32(kPast);
  if (c->Failed()) return nullptr;
  // The record cannot be read past its head without knowing its kind.
  const TrackKind* kind = FindKind(type_name);
  if (kind == nullptr) {
    c->fault = "unknown track type";
    return nullptr;
  }
  CSequenceBaseTrack* track = kind->create();
  if (!c->CopyText(name, &track->name, "track name outside the file")) return nullptr;
  track->subType = sub_type;
  track->traits = traits;
  track->applyOnce = apply_once;

  // Each tag takes 4 bytes; a link tag reads 4 more for the linked track id, and unknown tag
  // values are passed over.
  if (!c->CountFits(tag_count, 4, "tag count past the chunk")) return nullptr;
  for (int32_t i = 0; i < tag_count && !c->Failed(); ++i) {
    const int32_t tag = c->I32(kPast);
    if (tag == TRACK_TAG_LINK) {
      auto* link = new TagLink();
      link->linkedTrackId = c->I32(kPast);
      track->AddTag(link);
    } else if (tag == TRACK_TAG_INVISIBLE) {
      track->AddTag(new TagInvisible());
    } else if (tag == TRACK_TAG_DISABLE) {
      track->AddTag(new TagDisable());
    }
  }

  // Only resources named "BLAnimCurve" have a curve read after them; for any other name only its
  // 4-byte offset is consumed.
  if (!c->CountFits(resource_count, 4, "resource count past the chunk")) return nullptr;
  for (int32_t i = 0; i < resource_count && !c->Failed(); ++i) {
    const char* resource = c->Text(c->U32(kPast), "resource type outside the file");
    if (resource == nullptr || std::strcmp(resource, "BLAnimCurve") != 0) continue;
    if (CAnimCurve* curve = AnimCurve_LoadEmbedded(c, true)) track->AddOwnedCurve(curve);
  }

  // Each sub-track needs at least a full track head. A failed sub-track fails the whole track, and
  // the recursion is bounded by depth.
  if (!c->CountFits(sub_track_count, kTrackHead, "sub-track count past the chunk")) return nullptr;
  for (int32_t i = 0; i < sub_track_count; ++i) {
    CSequenceBaseTrack* sub = LoadTrack(c, depth + 1);
    if (sub == nullptr) return nullptr;
    track->AddSubTrack(sub);
  }
  // For kinds with keys, the key block follows the sub-tracks, so it is read only after every
  // sub-track.
  if (kind->load_keys != nullptr && !kind->load_keys(track, c)) return nullptr;
  return c->Failed() ? nullptr : track;
}

const char* LoadOne(CSequence* s, SequenceCursor* c) {
  if (!c->CopyText(c->U32(kPast), &s->name, "sequence name outside the file")) return c->fault;
  s->loopMode = c->I32(kPast);
  s->playbackSpeed = c->F32(kPast);
  s->playbackSpeedType = c->I32(kPast);
  s->length = c->F32(kPast);
  // The origin is stored as integers and kept as floats.
  s->xOrigin = float(c->I32(kPast));
  s->yOrigin = float(c->I32(kPast));
  s->volume = c->F32(kPast);
  // Message keyframes snap to the sequence length; a fault here ends the record.
  if (!ReadKeyframes(c, s->messageEventKeyframes, c->I32(kPast), s->length)) return c->fault;

  const int32_t tracks = c->I32(kPast);
  if (!c->CountFits(tracks, kTrackHead, "track count past the chunk")) return c->fault;
  for (int32_t i = 0; i < tracks; ++i) {
    CSequenceBaseTrack* track = SequenceTrack_Load(c);
    if (track == nullptr) return c->fault;
    s->AddTrack(track);
  }

  const int32_t functions = c->I32(kPast);
  if (!c->CountFits(functions, kEventFunctionRecord, "event function count past the chunk")) {
    return c->fault;
  }
  for (int32_t i = 0; i < functions; ++i) {
    const int32_t event_kind = c->I32(kPast);
    const char* name = c->Text(c->U32(kPast), "event function name outside the file");
    if (c->Failed()) return c->fault;
    // Functions with empty names are neither counted nor bound.
    if (name == nullptr || name[0] == '\0') continue;
    // The count includes names that do not resolve to a function and kind -1 entries, which are
    // never inserted.
    ++s->eventFunctionCount;
    int32_t index = -1;
    // Only a kind other than -1 whose name resolves to a function index enters the map.
    if (event_kind != -1 && Code_Function_Find(name, &index)) {
      CHashMap_Insert(&s->eventFunctions, event_kind, index);
    }
  }

  // Moment keyframes are the last part of the record and also snap to the length.
  if (!ReadKeyframes(c, s->momentKeyframes, c->I32(kPast), s->length)) return c->fault;
  return nullptr;
}

// A method value of the function with no bound instance in *value; false
// when the function gives none.
bool MethodFor(int32_t function, RValue* value) {
  Method_CreateForIndex(value, function, nullptr);
  // Only a non-null object counts as a method; anything else is released and false returned.
  if (RValue_Kind(value) == KIND_OBJECT && value->obj != nullptr) return true;
  RValue_Free(value);
  return false;
}

void PrepareOne(CSequence* s) {
  for (int32_t i = 0; i < s->eventFunctions.size; ++i) {
    const CHashBucket<int32_t, int32_t>& bucket = s->eventFunctions.buckets[i];
    // A bucket hash of 0 marks an empty bucket; keys outside the kEventMembers range are skipped.
    if (bucket.hash == 0 || bucket.key < 0 || bucket.key >= kEventKinds) continue;
    RValue method{};
    if (!MethodFor(bucket.value, &method)) continue;
    s->AddValueMember(kEventMembers[bucket.key], &method, 0);
    RValue_Free(&method);
  }
  CKeyFrameStore<CMomentEventKey>* moments = s->momentKeyframes;
  for (int32_t k = 0; k < moments->keyframeCount; ++k) {
    CHashMap<int32_t, CMomentEventKey*>* map = moments->keyframeArray[k]->channels;
    CMomentEventKey* key = nullptr;
    // Only the first occupied bucket's key is bound, so one moment function per keyframe.
    for (int32_t i = 0; i < map->size && key == nullptr; ++i) {
      if (map->buckets[i].hash != 0) key = map->buckets[i].value;
    }
    if (key == nullptr || key->eventName == nullptr) continue;
    int32_t function = -1;
    RValue method{};
    if (Code_Function_Find(key->eventName, &function) && MethodFor(function, &method)) {
      key->AddValueMember("event", &method, 0);
      GC_WriteBarrier(key, method.obj);
      RValue_Free(&method);
    }
    // The name is freed whether or not it was bound, so a later pass finds null names and skips
    // these keys.
    MM_Free(key->eventName);
    key->eventName = nullptr;
  }
}

}  // namespace

// The top-level track starts the depth count at 0.
CSequenceBaseTrack* SequenceTrack_Load(SequenceCursor* cursor) { return LoadTrack(cursor, 0); }

const char* Sequence_LoadOne(CSequence* sequence, const DataImage& image, uint64_t record,
                             uint64_t end) {
  // Returns no fault, so the sequence stays as it was.
  if (sequence == nullptr || record == 0) return nullptr;
  SequenceCursor cursor = SequenceCursor_At(image, record, end);
  if (cursor.Failed()) return "sequence record outside the chunk";
  return LoadOne(sequence, &cursor);
}

CSequence* Sequence_LoadEmbedded(const DataImage& image, uint64_t record, float* x_origin,
                                 float* y_origin, const char** fault) {
  *fault = nullptr;
  // Built outside the sequence manager, so it takes no table slot.
  auto* sequence = new CSequence();
  *fault = Sequence_LoadOne(sequence, image, record, image.size);
  if (*fault != nullptr) {
    // Not rooted yet: what it already holds is unreachable and collected.
    delete sequence;
    return nullptr;
  }
  *x_origin = sequence->xOrigin;
  *y_origin = sequence->yOrigin;
  return sequence;
}

bool Sequence_Load(const DataImage& image, uint64_t body, uint64_t length) {
  // Chunk layout: 4 skipped bytes, the sequence count, then one 4-byte record offset per sequence.
  SequenceCursor head = SequenceCursor_At(image, body, body + length);
  head.Skip(4, "chunk too short");
  const int32_t count = head.I32("chunk too short");
  if (!head.CountFits(count, 4, "sequence count past the chunk")) {
    return DataFile_Reject("SEQN", "%s", head.fault);
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = head.U32(kPast);
    // A slot is taken for every entry, even a zero offset, which leaves that sequence empty
    // through Sequence_LoadOne.
    CSequence* sequence = SequenceManager::CreateSequence();
    if (sequence == nullptr) return DataFile_Reject("SEQN", "no slot for sequence %d", i);
    // The index is the entry's position in the chunk.
    sequence->index = i;
    sequence->fromGameData = true;
    // A nonzero offset must not start before the chunk body; Sequence_LoadOne keeps reads below
    // the chunk's end.
    if (record != 0 && record < body) {
      return DataFile_Reject("SEQN", "sequence %d: record outside the chunk", i);
    }
    if (const char* fault = Sequence_LoadOne(sequence, image, record, body + length)) {
      return DataFile_Reject("SEQN", "sequence %d: %s", i, fault);
    }
  }
  return true;
}

bool Sequence_Prepare() {
  // Sequence_Get may give null for a slot, which is skipped.
  for (int32_t i = 0; i < g_SequenceManager.sequences.slotCount; ++i) {
    if (CSequence* sequence = Sequence_Get(i)) PrepareOne(sequence);
  }
  // The rooms were read before the sequences: their lists are placed now,
  // once.
  for (int32_t i = 0; i < Room_Count(); ++i) {
    CRoom* room = Room_Get(i);
    if (room == nullptr || room->sequence_list_count == 0) continue;
    // The list is then freed and its count zeroed, so a repeated call adds no room sequences
    // twice.
    SequenceManager::AddRoomSequences(room, room->sequence_list, room->sequence_list_count);
    MM_Free(room->sequence_list);
    room->sequence_list = nullptr;
    room->sequence_list_count = 0;
  }
  return true;
}

