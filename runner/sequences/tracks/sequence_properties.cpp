// The script view of sequences, tracks and keyframe stores: their property
// rows, the keyframe-array write and the track-list writes.
#include "runner/base/console.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_script_rows.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace sequence_script {
namespace {

// The index value that stands for the whole property rather than one element: RefuseIndex lets
// only this value through, and ReadKeyframes and ReadTrackList build a whole array for it.
constexpr int32_t kWholeOnly = WHOLE_VALUE_INDEX;

// Every row below does nothing and returns the result unchanged when these lookups yield null.
CSequence* Seq(CInstance* self) { return Self<CSequence>(self, SEQUENCE_KIND_SEQUENCE); }
CSequenceBaseTrack* Track(CInstance* self) {
  return Self<CSequenceBaseTrack>(self, SEQUENCE_KIND_TRACK);
}

// ---- keyframe arrays ----

void ReadKeyframes(RValue& result, IKeyframeStore* store, int32_t index) {
  // With no store, a whole read gives -1. An element read reports an out-of-range index, because
  // IndexInRange(index, 0) fails for every index, and leaves the result as it was.
  if (store == nullptr) {
    if (index == kWholeOnly) {
      SetReal(result, -1.0);
    } else {
      IndexInRange(index, 0);
    }
    return;
  }
  const int32_t count = store->GetKeyframeCount();
  // An out-of-range element index reports and leaves the result unchanged. An index in range gives
  // that keyframe, or -1 when the store holds null there.
  if (index != kWholeOnly) {
    if (IndexInRange(index, count)) SetObjectOrMinusOne(result, store->KeyframeAt(index));
    return;
  }
  // Up to 16 keyframes use the stack buffer. A longer store, say 20, gets a heap buffer, which is
  // freed once SetObjectArray has built the script array from it.
  KKObjectBase* stack[16];
  KKObjectBase** objects = count <= 16 ? stack : new KKObjectBase*[size_t(count)];
  for (int32_t i = 0; i < count; ++i) objects[i] = store->KeyframeAt(i);
  SetObjectArray(result, objects, count);
  if (objects != stack) delete[] objects;
}

// Step 1 (element writes) is the caller's; the store found (or the
// corruption text when none), then the array checked whole before any
// change.
void WriteKeyframes(IKeyframeStore* store, const RValue* value, const char* corrupted) {
  if (store == nullptr) {
    VM_ReportError("%s", corrupted);
    return;
  }
  // A value that is not an array is ignored without a report.
  RefDynamicArrayOfRValue* array = ArrayOf(value);
  if (array == nullptr) return;
  const int32_t length = array->GetLength();
  // A non-empty array with no item storage is refused before the loop reads from it.
  if (length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid value found in keyframe array passed to keyframes property");
    return;
  }
  // A keyframe of another key class would be read as this store's class.
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = array->GetItem(i);
    if (RValue_Kind(item) != KIND_OBJECT || item->obj == nullptr ||
        !store->AcceptsKeyframe(item->obj)) {
      VM_ReportError("Invalid value found in keyframe array passed to keyframes property");
      return;
    }
  }
  // This is reached only after every item has passed, so any refused item leaves the store exactly
  // as it was.
  store->ReplaceKeyframes(array->items, length);
}

// Returns true, after a report, for any element index; only a whole-array write goes on.
bool RefuseKeyframeElementWrite(int32_t index) {
  if (index == kWholeOnly) return false;
  VM_ReportError("Can't currently set an individual element of the keyframes property");
  return true;
}

// ---- track lists ----

int32_t ListCount(CSequenceBaseTrack* head) {
  // Follows next links from head; an empty list gives 0.
  int32_t count = 0;
  for (; head != nullptr; head = head->next) ++count;
  return count;
}

// A whole read of an empty list gives an empty array, not -1 as an absent keyframe store does. The
// buffer is chosen as in ReadKeyframes: the stack for up to 16 entries, the heap beyond that.
void ReadTrackList(RValue& result, CSequenceBaseTrack* head, int32_t index) {
  const int32_t count = ListCount(head);
  if (index != kWholeOnly) {
    // An out-of-range index reports and leaves the result unchanged. Otherwise the walk steps next
    // links index times, so index 2 of A, B, C gives C.
    if (!IndexInRange(index, count)) return;
    while (index-- > 0) head = head->next;
    SetObjectOrMinusOne(result, head);
    return;
  }
  KKObjectBase* stack[16];
  KKObjectBase** objects = count <= 16 ? stack : new KKObjectBase*[size_t(count)];
  int32_t i = 0;
  for (CSequenceBaseTrack* t = head; t != nullptr; t = t->next) objects[i++] = t;
  SetObjectArray(result, objects, count);
  if (objects != stack) delete[] objects;
}

// Walks parent links up from `of`. With C under B under A, IsAncestorOrSelf(A, C) and
// IsAncestorOrSelf(C, C) are true, while IsAncestorOrSelf(C, A) is false.
bool IsAncestorOrSelf(const CSequenceBaseTrack* track, const CSequenceBaseTrack* of) {
  for (const CSequenceBaseTrack* t = of; t != nullptr; t = t->parent) {
    if (t == track) return true;
  }
  return false;
}

// The array of a track-list write checked whole: null (after the report,
// or for a value that is no array) when nothing may change. A track has
// one pair of list links, so a track named twice, one under another
// parent, or the owner itself or one of its ancestors would make a list or
// the track tree circular.
RefDynamicArrayOfRValue* CheckTrackArray(const RValue* value, int32_t index,
                                         CSequenceBaseTrack* owner) {
  // Element writes are refused with their own report, so the caller's RefuseIndex is not needed.
  if (index != kWholeOnly) {
    VM_ReportError("Can't currently set an individual element of the tracks property");
    return nullptr;
  }
  RefDynamicArrayOfRValue* array = ArrayOf(value);
  // A value that is not an array is ignored without a report.
  if (array == nullptr) return nullptr;
  const int32_t length = array->GetLength();
  if (length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid array passed to tracks property");
    return nullptr;
  }
  // First pass: every entry must be a track object. The report gives the position of the first
  // entry that is not one.
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = array->GetItem(i);
    if (RValue_Kind(item) != KIND_OBJECT || item->obj == nullptr ||
        item->obj->object_kind != SEQUENCE_KIND_TRACK) {
      VM_ReportError("Entry %d in array passed to tracks property is not a track", i);
      return nullptr;
    }
  }
  // Second pass. With a null owner (the sequence's own list), any track that already has a parent
  // is refused. With an owner, tracks parented elsewhere are refused, as are the owner and its
  // ancestors. The inner scan refuses a repeat, so [T1, T2, T1] fails at entry 2. This scan
  // compares each entry with all earlier ones, so its cost grows with the square of the length.
  for (int32_t i = 0; i < length; ++i) {
    auto* track = static_cast<CSequenceBaseTrack*>(array->GetItem(i)->obj);
    bool refused = (track->parent != nullptr && track->parent != owner) ||
                   (owner != nullptr && IsAncestorOrSelf(track, owner));
    for (int32_t j = 0; j < i && !refused; ++j) refused = array->GetItem(j)->obj == track;
    if (refused) {
      VM_ReportError("Entry %d in array passed to tracks property is already in a track list", i);
      return nullptr;
    }
  }
  return array;
}

// Sets *tail only when the list was empty, so the first track pushed stays the tail. The track's
// old next and previous links are overwritten, not unlinked from whatever list held them.
void PushFront(CSequenceBaseTrack** head, CSequenceBaseTrack** tail, CSequenceBaseTrack* track) {
  track->next = *head;
  if (*head != nullptr) (*head)->previous = track;
  track->previous = nullptr;
  if (*tail == nullptr) *tail = track;
  *head = track;
}

// ---- sequence rows ----

RValue& GetSeqName(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  // A null name reads as an empty string through SetText.
  CSequence* s = Seq(self);
  if (s != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetText(result, s->name);
  return result;
}
RValue& SetSeqName(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  // ReplaceText copies the new text before it frees the old name.
  if (s != nullptr && !RefuseIndex(SetterIndex(args))) ReplaceText(&s->name, Arg_GetString(args[0], 0));
  return result;
}

// Reads any numeric field through the member pointer, widened to double, so int fields such as
// loopMode read as reals.
template <typename T, T CSequence::*Field>
RValue& GetSeqField(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequence* s = Seq(self);
  if (s != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, double(s->*Field));
  return result;
}

// Only modes 0 to 2 are stored. Any other value prints a console line rather than a script error,
// keeps the old mode, and shows the value as given via PrintedValue.
RValue& SetLoopMode(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const int32_t mode = RValue_ToInt32(args[0]);
  if (mode < 0 || mode > 2) {
    DebugOutputConsole->Output(
        "Trying to set loopmode property of sequence to out-of-bounds value %f\n",
        PrintedValue(args[0]));
    return result;
  }
  s->loopMode = mode;
  return result;
}
// Only 0 and 1 are stored; any other value prints to the console and keeps the old type.
RValue& SetSpeedType(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const int32_t type = RValue_ToInt32(args[0]);
  if (type < 0 || type > 1) {
    DebugOutputConsole->Output(
        "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n",
        PrintedValue(args[0]));
    return result;
  }
  s->playbackSpeedType = type;
  return result;
}

// Reals: stored as given, or with a floor of 0 (a value not above 0 is 0).
template <float CSequence::*Field, bool kFloorZero>
RValue& SetSeqReal(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  if (s == nullptr || RefuseIndex(SetterIndex(args))) return result;
  float v = float(RValue_ToReal(args[0]));
  // !(v > 0) also catches NaN, so with the floor -3 and NaN both become 0, while 2.5 stays 2.5.
  if (kFloorZero && !(v > 0.0f)) v = 0.0f;
  s->*Field = v;
  return result;
}

// Whole reads only: an element index is refused before ReadKeyframes runs, so these rows never
// return a single keyframe. A null store reads as -1.
template <typename Key, CKeyFrameStore<Key>* CSequence::*Store>
RValue& GetSeqKeyframes(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequence* s = Seq(self);
  if (s == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  ReadKeyframes(result, s->*Store, kWholeOnly);
  return result;
}
template <typename Key, CKeyFrameStore<Key>* CSequence::*Store>
RValue& SetSeqKeyframes(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  // Element writes are refused before the store is looked at. A missing store reports the
  // sequence's corruption text.
  if (s == nullptr || RefuseKeyframeElementWrite(SetterIndex(args))) return result;
  WriteKeyframes(s->*Store, args[0], "Sequence data is corrupted");
  return result;
}

// The index is not refused here: it goes on to ReadTrackList, so an element read returns one
// track.
RValue& GetSeqTracks(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequence* s = Seq(self);
  if (s != nullptr) ReadTrackList(result, s->firstTrack, GetterIndex(argc, args));
  return result;
}
// The array's tracks go to the front one by one: the list holds them
// reversed, as the game-data reader links them.
RValue& SetSeqTracks(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequence* s = Seq(self);
  if (s == nullptr) return result;
  // The null owner means any track that already has a parent is refused.
  RefDynamicArrayOfRValue* array = CheckTrackArray(args[0], SetterIndex(args), nullptr);
  if (array == nullptr) return result;
  // The list heads are cleared only after CheckTrackArray has passed the whole array. Tracks left
  // out of the new array keep their own links.
  s->firstTrack = s->lastTrack = nullptr;
  // For the array [A, B, C], A is pushed, then B, then C, so the list reads C, B, A and A is
  // lastTrack.
  for (int32_t i = 0; i < array->GetLength(); ++i) {
    auto* track = static_cast<CSequenceBaseTrack*>(array->GetItem(i)->obj);
    PushFront(&s->firstTrack, &s->lastTrack, track);
    // Each link the sequence now holds to a track is reported to the collector.
    GC_WriteBarrier(s, track);
  }
  return result;
}

// Each entry is a name, a getter and a setter. loopmode and playbackSpeedType share the generic
// getter but keep their range-checked setters. length and volume have a floor of 0, while
// playbackSpeed and the origins take any real.
const NativeClassProperty kSequenceRows[] = {
    {"name", GetSeqName, SetSeqName},
    {"loopmode", GetSeqField<int32_t, &CSequence::loopMode>, SetLoopMode},
    {"playbackSpeed", GetSeqField<float, &CSequence::playbackSpeed>,
     SetSeqReal<&CSequence::playbackSpeed, false>},
    {"playbackSpeedType", GetSeqField<int32_t, &CSequence::playbackSpeedType>, SetSpeedType},
    {"length", GetSeqField<float, &CSequence::length>, SetSeqReal<&CSequence::length, true>},
    {"xorigin", GetSeqField<float, &CSequence::xOrigin>, SetSeqReal<&CSequence::xOrigin, false>},
    {"yorigin", GetSeqField<float, &CSequence::yOrigin>, SetSeqReal<&CSequence::yOrigin, false>},
    {"volume", GetSeqField<float, &CSequence::volume>, SetSeqReal<&CSequence::volume, true>},
    {"messageEventKeyframes",
     GetSeqKeyframes<CMessageEventKey, &CSequence::messageEventKeyframes>,
     SetSeqKeyframes<CMessageEventKey, &CSequence::messageEventKeyframes>},
    {"momentKeyframes", GetSeqKeyframes<CMomentEventKey, &CSequence::momentKeyframes>,
     SetSeqKeyframes<CMomentEventKey, &CSequence::momentKeyframes>},
    {"tracks", GetSeqTracks, SetSeqTracks},
};

// ---- track rows ----

RValue& GetTrackType(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  // This row has no setter, so the type is read-only from script.
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, t->trackType);
  return result;
}
RValue& GetTrackName(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetText(result, t->name);
  return result;
}
RValue& SetTrackName(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t == nullptr || RefuseIndex(SetterIndex(args))) return result;
  ReplaceText(&t->name, Arg_GetString(args[0], 0));
  // Runs on every successful name write; the subType row has no setter of its own.
  t->UpdateSubTypeFromName();
  return result;
}
RValue& GetSubType(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, t->subType);
  return result;
}
RValue& GetTraits(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) {
    // The value is stored as an int32, whereas the other numeric rows store doubles through
    // SetReal.
    RValue_Free(&result);
    RValue_SetInt32(&result, t->traits);
  }
  return result;
}
RValue& SetTraits(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(SetterIndex(args))) t->traits = RValue_ToInt32(args[0]);
  return result;
}
RValue& GetSubTracks(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  // As with the sequence's tracks row, the index is passed on, so an element read returns one
  // subtrack.
  if (t != nullptr) ReadTrackList(result, t->firstSubTrack, GetterIndex(argc, args));
  return result;
}
// Walked from the last element: the list holds the array's order. Tracks
// the write drops leave this parent, so a parent always lists its tracks.
RValue& SetSubTracks(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t == nullptr) return result;
  // With t as the owner, t itself, its ancestors and tracks under another parent are all refused.
  RefDynamicArrayOfRValue* array = CheckTrackArray(args[0], SetterIndex(args), t);
  if (array == nullptr) return result;
  // The old list is walked before its heads are cleared. Only tracks still parented to t are
  // detached, and tracks kept in the new array get t back below.
  for (CSequenceBaseTrack* old = t->firstSubTrack; old != nullptr; old = old->next) {
    if (old->parent == t) old->parent = nullptr;
  }
  t->firstSubTrack = t->lastSubTrack = nullptr;
  // The array is walked from its end because of the push to the front. For [A, B, C], C, B and A
  // are pushed in turn, so the list reads A, B, C with C as lastSubTrack.
  for (int32_t i = array->GetLength() - 1; i >= 0; --i) {
    auto* track = static_cast<CSequenceBaseTrack*>(array->GetItem(i)->obj);
    PushFront(&t->firstSubTrack, &t->lastSubTrack, track);
    // Each entry of the new list gets t as its parent, which later writes check through
    // CheckTrackArray.
    track->parent = t;
    GC_WriteBarrier(t, track);
  }
  return result;
}
RValue& GetVisible(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, t->IsVisible() ? 1 : 0);
  return result;
}
RValue& SetVisible(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(SetterIndex(args))) t->SetVisible(RValue_ToBool(args[0]));
  return result;
}
RValue& GetEnabled(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, t->IsEnabled() ? 1 : 0);
  return result;
}
RValue& SetEnabled(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(SetterIndex(args))) t->SetEnabled(RValue_ToBool(args[0]));
  return result;
}
// Null when the track resolves no link or when the link holds no track. The linked and linkedTrack
// rows both read through this.
CSequenceBaseTrack* LinkedTrack(CSequenceBaseTrack* t) {
  TagLink* link = t->ResolveLink();
  return link != nullptr ? link->linkedTrack : nullptr;
}
RValue& GetLinked(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) {
    SetReal(result, LinkedTrack(t) != nullptr ? 1 : 0);
  }
  return result;
}
RValue& GetLinkedTrack(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  // Gives -1 when there is no linked track.
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetObjectOrMinusOne(result, LinkedTrack(t));
  return result;
}
RValue& GetTrackKeyframes(CInstance* self, CInstance*, RValue& result, int32_t argc,
                          RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  // Unlike the sequence's keyframe rows, the index goes on here, so an element read is allowed. A
  // track without a store gives -1 for a whole read and an out-of-range report for an element
  // read.
  if (t != nullptr) ReadKeyframes(result, t->ResolveKeyframeStore(), GetterIndex(argc, args));
  return result;
}
RValue& SetTrackKeyframes(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceBaseTrack* t = Track(self);
  if (t == nullptr || RefuseKeyframeElementWrite(SetterIndex(args))) return result;
  // A track whose store does not resolve reports the track's corruption text.
  WriteKeyframes(t->ResolveKeyframeStore(), args[0], "Track data is corrupted");
  return result;
}
// Only real and colour tracks qualify. For any other track type the interpolation row leaves the
// result unchanged and ignores writes without a report.
CSequenceParameterTrack* ParameterTrack(CInstance* self) {
  CSequenceBaseTrack* t = Track(self);
  return t != nullptr && (t->trackType == TRACK_TYPE_REAL || t->trackType == TRACK_TYPE_COLOUR)
             ? static_cast<CSequenceParameterTrack*>(t)
             : nullptr;
}
RValue& GetInterpolation(CInstance* self, CInstance*, RValue& result, int32_t argc,
                         RValue** args) {
  CSequenceParameterTrack* t = ParameterTrack(self);
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, t->interpolation);
  return result;
}
RValue& SetInterpolation(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceParameterTrack* t = ParameterTrack(self);
  if (t == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const int32_t mode = RValue_ToInt32(args[0]);
  // Only 0 and 1 are stored; any other value prints to the console and keeps the old mode.
  if (mode < 0 || mode > 1) {
    DebugOutputConsole->Output(
        "Trying to set interpolation property of track to out-of-bounds value %f\n",
        PrintedValue(args[0]));
    return result;
  }
  t->interpolation = mode;
  return result;
}
// Only clip-mask tracks qualify; for other types the mask and subject rows do nothing.
CSequenceClipMaskTrack* ClipMask(CInstance* self) {
  CSequenceBaseTrack* t = Track(self);
  return t != nullptr && t->trackType == TRACK_TYPE_CLIP_MASK
             ? static_cast<CSequenceClipMaskTrack*>(t)
             : nullptr;
}
template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Field>
RValue& GetClipPart(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceClipMaskTrack* t = ClipMask(self);
  // An unset part reads as -1.
  if (t != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetObjectOrMinusOne(result, t->*Field);
  return result;
}
// kKind is the track type the part must have: mask takes only mask tracks and subject only subject
// tracks. Any other value, including a non-object, reports the matching error and keeps the old
// part. Unlike the list writes, the part's parent and links are neither checked nor changed.
template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Field, int32_t kKind>
RValue& SetClipPart(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceClipMaskTrack* t = ClipMask(self);
  if (t == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const RValue* v = args[0];
  CSequenceBaseTrack* part =
      RValue_Kind(v) == KIND_OBJECT && v->obj != nullptr && v->obj->object_kind == SEQUENCE_KIND_TRACK
          ? static_cast<CSequenceBaseTrack*>(v->obj)
          : nullptr;
  if (part == nullptr || part->trackType != kKind) {
    VM_ReportError(kKind == TRACK_TYPE_CLIP_MASK_MASK
                       ? "Attempting to set mask track to an invalid value"
                       : "Attempting to set subject track to an invalid value");
    return result;
  }
  t->*Field = part;
  // The clip-mask track now refers to the part, so the link is reported to the collector.
  GC_WriteBarrier(t, part);
  return result;
}

// The rows shared by every track class. type, subType, linked and linkedTrack have a null setter.
#define SEQUENCE_COMMON_TRACK_ROWS                                                   \
  {"type", GetTrackType, nullptr}, {"name", GetTrackName, SetTrackName},             \
      {"subType", GetSubType, nullptr}, {"traits", GetTraits, SetTraits},            \
      {"tracks", GetSubTracks, SetSubTracks}, {"visible", GetVisible, SetVisible},   \
      {"enabled", GetEnabled, SetEnabled}, {"linked", GetLinked, nullptr},           \
      {"linkedTrack", GetLinkedTrack, nullptr},                                      \
      {"keyframes", GetTrackKeyframes, SetTrackKeyframes}

const NativeClassProperty kTrackRows[] = {SEQUENCE_COMMON_TRACK_ROWS};
// Real and colour track classes get the common rows plus interpolation.
const NativeClassProperty kParameterTrackRows[] = {
    SEQUENCE_COMMON_TRACK_ROWS, {"interpolation", GetInterpolation, SetInterpolation}};
// The clip-mask track class gets the common rows plus mask and subject.
const NativeClassProperty kClipMaskTrackRows[] = {
    SEQUENCE_COMMON_TRACK_ROWS,
    {"mask", GetClipPart<&CSequenceClipMaskTrack::maskTrack>,
     SetClipPart<&CSequenceClipMaskTrack::maskTrack, TRACK_TYPE_CLIP_MASK_MASK>},
    {"subject", GetClipPart<&CSequenceClipMaskTrack::subjectTrack>,
     SetClipPart<&CSequenceClipMaskTrack::subjectTrack, TRACK_TYPE_CLIP_MASK_SUBJECT>}};
#undef SEQUENCE_COMMON_TRACK_ROWS

// ---- a store's own "keyframes" ----

IKeyframeStore* Store(CInstance* self) {
  // The store is reached as a script object in its own right, through the accessor that
  // SequenceScript_BindStore attaches.
  return Self<IKeyframeStore>(self, SEQUENCE_KIND_KEYFRAME_STORE);
}
RValue& GetStoreKeyframes(CInstance* self, CInstance*, RValue& result, int32_t argc,
                          RValue** args) {
  IKeyframeStore* s = Store(self);
  // Element reads are allowed here, just as for a track's keyframes.
  if (s != nullptr) ReadKeyframes(result, s, GetterIndex(argc, args));
  return result;
}
RValue& SetStoreKeyframes(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  IKeyframeStore* s = Store(self);
  if (s != nullptr && !RefuseKeyframeElementWrite(SetterIndex(args))) {
    // s is non-null here, so the corruption report in WriteKeyframes does not apply to this call.
    WriteKeyframes(s, args[0], "Track data is corrupted");
  }
  return result;
}

}  // namespace

// Defined outside the unnamed namespace so that SequenceScript_BindStore can build its accessor
// from it.
const NativeClassProperty kStoreKeyframes = {"keyframes", GetStoreKeyframes, SetStoreKeyframes};

ClassRows SequenceRows() { return Rows(kSequenceRows); }

// Real and colour track classes share the parameter rows, and clip-mask gets its own. Every other
// class number falls back to the common track rows.
ClassRows TrackRows(int32_t script_class) {
  switch (script_class) {
    case SEQUENCE_SCRIPT_REAL_TRACK:
    case SEQUENCE_SCRIPT_COLOUR_TRACK:
      return Rows(kParameterTrackRows);
    case SEQUENCE_SCRIPT_CLIP_MASK_TRACK:
      return Rows(kClipMaskTrackRows);
    default:
      return Rows(kTrackRows);
  }
}

}  // namespace sequence_script
