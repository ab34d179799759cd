// The sequence and animation-curve builtins.
#include "runner/sequences/tracks/builtins_sequence.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_entry.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_track_eval.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace {

// This frees the old contents of the result before storing a real. Every builtin below calls it
// first to set the default it returns on failure.
void Real(RValue& result, double value) {
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

// This frees the old contents of the result, then stores a reference to the object.
void Object(RValue& result, KKObjectBase* object) {
  RValue_Free(&result);
  RValue_SetObject(&result, object);
}

// On a mismatch it reports a runtime error with the builtin's name. The caller then returns with
// its default result.
bool CountIs(int32_t argc, int32_t expected, const char* name) {
  if (argc == expected) return true;
  VM_ReportError("%s() - wrong number of arguments", name);
  return false;
}

// This is true only for a non-null object value whose object_kind matches. Numbers, strings and
// null objects give false.
bool IsKind(const RValue& v, int32_t kind) {
  return RValue_Kind(&v) == KIND_OBJECT && v.obj != nullptr && v.obj->object_kind == kind;
}

// A sequence object, a name, or an index.
CSequence* Sequence_FromValue(const RValue* args, int32_t index) {
  const RValue& v = args[index];
  // An object of the wrong kind gives null. It is not converted to a number.
  if (RValue_Kind(&v) == KIND_OBJECT) {
    return IsKind(v, SEQUENCE_KIND_SEQUENCE) ? static_cast<CSequence*>(v.obj) : nullptr;
  }
  if (RValue_Kind(&v) == KIND_STRING) return Sequence_FindByName(Arg_GetString(args, index));
  // Any value that is neither an object nor a string is converted to an int and used as a sequence
  // index.
  return Sequence_Get(Arg_GetInt32(args, index));
}

// A track object, or a track id.
CSequenceBaseTrack* TrackFromValue(const RValue* args, int32_t index) {
  const RValue& v = args[index];
  if (RValue_Kind(&v) == KIND_OBJECT) {
    return IsKind(v, SEQUENCE_KIND_TRACK) ? static_cast<CSequenceBaseTrack*>(v.obj) : nullptr;
  }
  // A non-object is converted to an int and looked up by id in SequenceObjectMap.
  return SequenceObjectMap::Find(Arg_GetInt32(args, index));
}

// A curve object, or an index in the curve table.
CAnimCurve* CurveFromValue(const RValue* args, int32_t index, bool* wrong_object) {
  const RValue& v = args[index];
  *wrong_object = false;
  // wrong_object separates "an object of the wrong kind or null" from "no curve at that index".
  // Callers that do not need the difference ignore it, and both cases return null.
  if (RValue_Kind(&v) == KIND_OBJECT) {
    if (IsKind(v, SEQUENCE_KIND_CURVE)) return static_cast<CAnimCurve*>(v.obj);
    *wrong_object = true;
    return nullptr;
  }
  return AnimCurve_Get(Arg_GetInt32(args, index));
}

// This builds a new script array of count reals, copied from values, so the caller still frees its
// own buffer. With a count of 0 or less, the array is left empty.
void RealArray(RValue& result, const int32_t* values, int32_t count) {
  RValue_Free(&result);
  RefDynamicArrayOfRValue* array = Array_New();
  if (count > 0) {
    array->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
    array->length = count;
    for (int32_t i = 0; i < count; ++i) RValue_SetReal(&array->items[i], values[i]);
  }
  // The result's fields are set directly, with flags cleared and the kind set to array.
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
}

// The ids of a track list, in list order.
void TrackIds(RValue& result, CSequenceBaseTrack* head) {
  // This makes two passes over the linked list: the first counts, the second fills the buffer. An
  // empty list gives an empty array.
  int32_t count = 0;
  for (CSequenceBaseTrack* t = head; t != nullptr; t = t->next) ++count;
  int32_t* ids = count > 0 ? static_cast<int32_t*>(MM_Alloc(uint64_t(count) * sizeof(int32_t)))
                           : nullptr;
  int32_t i = 0;
  for (CSequenceBaseTrack* t = head; t != nullptr; t = t->next) ids[i++] = t->id;
  RealArray(result, ids, count);
  // The buffer can be freed here because RealArray has already copied the ids into RValues.
  MM_Free(ids);
}

// ---- sequences ----

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Arguments are ignored, since the row declares 0 of them. The result is the new sequence
  // object, or -1 after a report.
  Real(result, -1.0);
  CSequence* sequence = SequenceManager::CreateSequence();
  if (sequence == nullptr) {
    VM_ReportError("sequence_create() - could not create new sequence");
    return;
  }
  Object(result, sequence);
}

// sequence_get's look-up: null (after the report) when not found.
CSequence* FindForGet(const RValue* args, const char* not_valid) {
  const RValue& v = args[0];
  // The order here differs from Sequence_FromValue's, but the outcome is the same. Get and destroy
  // share this lookup and only differ in the message passed in.
  CSequence* sequence = nullptr;
  if (RValue_Kind(&v) == KIND_OBJECT) {
    if (IsKind(v, SEQUENCE_KIND_SEQUENCE)) sequence = static_cast<CSequence*>(v.obj);
  } else if (RValue_Kind(&v) == KIND_STRING) {
    sequence = Sequence_FindByName(Arg_GetString(args, 0));
  } else {
    sequence = Sequence_Get(Arg_GetInt32(args, 0));
  }
  if (sequence == nullptr) VM_ReportError("%s", not_valid);
  return sequence;
}

void F_SequenceGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // Exactly one argument is required. Any other count reports a dedicated message instead of using
  // CountIs.
  if (argc != 1) {
    VM_ReportError("sequence_get() - requires a sequence ID");
    return;
  }
  CSequence* sequence = FindForGet(args, "sequence_get() - specified sequence not valid");
  if (sequence != nullptr) Object(result, sequence);
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc != 1) {
    VM_ReportError("sequence_destroy() - requires a sequence ID or object");
    return;
  }
  CSequence* sequence = FindForGet(args, "sequence_destroy() - specified sequence not valid");
  if (sequence == nullptr) return;
  // Sequences loaded from game data cannot be destroyed. The result stays -1 in that case and also
  // on success.
  if (sequence->fromGameData) {
    VM_ReportError("sequence_destroy() - can't delete a sequence created in the IDE");
    return;
  }
  SequenceManager::RemoveSequence(sequence);
}

// Names are not looked up: a string is read as a number.
void F_SequenceExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (argc != 1) {
    VM_ReportError("sequence_exists() - requires a sequence ID or struct");
    return;
  }
  // For an object, the sequence must still be held by the manager. The object of a destroyed
  // sequence therefore reads 0 while its index lookup also fails.
  if (RValue_Kind(&args[0]) == KIND_OBJECT) {
    Real(result, IsKind(args[0], SEQUENCE_KIND_SEQUENCE) &&
                         SequenceManager::ContainsSequence(args[0].obj)
                     ? 1.0
                     : 0.0);
    return;
  }
  Real(result, Sequence_Get(Arg_GetInt32(args, 0)) != nullptr ? 1.0 : 0.0);
}

// The sequence-argument rows: -1 unless the sequence is found.
#define SEQUENCE_ROW(FN, NAME, COUNT, BODY)                                  \
  void FN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
    Real(result, -1.0);                                                       \
    if (!CountIs(argc, COUNT, NAME)) return;                                  \
    CSequence* s = Sequence_FromValue(args, 0);                                \
    if (s == nullptr) return;                                                 \
    BODY                                                                      \
  }

// The sequence builtins share this shape: the sequence comes from args[0], and the result is -1
// when the sequence is not found. A missing name reads as "". The setters leave -1 as the result.
// fps at or below 0 becomes 0. A length below 1 becomes 0, so sequence_length(s, 0) and (s, -5)
// both give 0. The new name is copied before the old one is freed.
SEQUENCE_ROW(F_GetName, "sequence_get_name", 1, {
  RValue_Free(&result);
  RValue_SetString(&result, s->name != nullptr ? s->name : "");
})
SEQUENCE_ROW(F_GetFps, "sequence_get_fps", 1, { Real(result, s->playbackSpeed); })
SEQUENCE_ROW(F_GetLength, "sequence_get_length", 1, { Real(result, s->length); })
SEQUENCE_ROW(F_GetLoopMode, "sequence_get_loopmode", 1, { Real(result, s->loopMode); })
SEQUENCE_ROW(F_GetTracks, "sequence_get_tracks", 1, { TrackIds(result, s->firstTrack); })
SEQUENCE_ROW(F_GetObjects, "sequence_get_objects", 1, {
  int32_t count = 0;
  int32_t* objects = Sequence_GetObjects(s, &count);
  RealArray(result, objects, count);
  MM_Free(objects);
})
SEQUENCE_ROW(F_Name, "sequence_name", 2, {
  char* copy = String_Duplicate(Arg_GetString(args, 1));
  MM_Free(s->name);
  s->name = copy;
})
SEQUENCE_ROW(F_Fps, "sequence_fps", 2, {
  const float fps = Arg_GetFloat(args, 1);
  s->playbackSpeed = fps > 0.0f ? fps : 0.0f;
})
SEQUENCE_ROW(F_Length, "sequence_length", 2, {
  const int32_t length = Arg_GetInt32(args, 1);
  s->length = length >= 1 ? float(length) : 0.0f;
})
SEQUENCE_ROW(F_LoopMode, "sequence_loopmode", 2, { s->loopMode = Arg_GetInt32(args, 1); })
#undef SEQUENCE_ROW

// The active sequence comes off the stack however the override ends.
struct ActiveSequence {
  // The constructor pushes the sequence and the destructor pops it. Every return path after 603
  // therefore leaves the active stack as it found it.
  explicit ActiveSequence(CSequence* sequence) { Sequence_PushActive(sequence); }
  ~ActiveSequence() { Sequence_PopActive(); }
  // Copying is deleted so that each push is matched by exactly one pop.
  ActiveSequence(const ActiveSequence&) = delete;
  ActiveSequence& operator=(const ActiveSequence&) = delete;
};

void F_OverrideObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!CountIs(argc, 3, "sequence_instance_override_object")) return;
  // Only a sequence instance object is accepted. A numeric id is reported as invalid.
  if (!IsKind(args[0], SEQUENCE_KIND_INSTANCE)) {
    VM_ReportError(
        "sequence_instance_override_object() - specified sequence instance is not valid");
    return;
  }
  auto* instance = static_cast<CSequenceInstance*>(args[0].obj);
  CSequence* sequence = Sequence_Get(instance->sequenceIndex);
  // An instance whose sequence index no longer resolves is ignored silently, and the result stays
  // -1.
  if (sequence == nullptr) return;
  const int32_t object = Arg_GetInt32(args, 1);
  const int32_t replacement = Arg_GetInt32(args, 2);
  // The instance's sequence stays active for the whole of the instance creation below.
  ActiveSequence active(sequence);
  // Creation walks the sequence's tracks from firstTrack, with object mapped to replacement.
  SequenceInstance_CreateInstances(instance, sequence->firstTrack, object, replacement, -1);
}

// ---- tracks ----

#define TRACK_ROW(FN, NAME, MISSING, BODY)                                       \
  void FN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {  \
    Real(result, MISSING);                                                       \
    if (!CountIs(argc, 1, NAME)) return;                                         \
    CSequenceBaseTrack* t = TrackFromValue(args, 0);                             \
    if (t == nullptr) return;                                                    \
    BODY                                                                         \
  }

// Each track builtin takes one track object or id. The name, type and anim-curve rows default to
// -1, while the keyframe count and sub-track rows default to 0.
TRACK_ROW(F_TrackGetName, "sequence_track_get_name", -1.0, {
  RValue_Free(&result);
  RValue_SetString(&result, t->name != nullptr ? t->name : "");
})
TRACK_ROW(F_TrackGetType, "sequence_track_get_type", -1.0, { Real(result, t->trackType); })
TRACK_ROW(F_TrackGetAnimCurves, "sequence_track_get_animcurves", -1.0, {
  int32_t* indices = t->ownedCurveCount > 0 ? static_cast<int32_t*>(MM_Alloc(
                                                  uint64_t(t->ownedCurveCount) * sizeof(int32_t)))
                                            : nullptr;
  for (int32_t i = 0; i < t->ownedCurveCount; ++i) {
    // A null curve slot yields -1, so each array position still matches its slot in ownedCurves.
    indices[i] = t->ownedCurves[i] != nullptr ? t->ownedCurves[i]->index : -1;
  }
  RealArray(result, indices, t->ownedCurveCount);
  MM_Free(indices);
})
TRACK_ROW(F_TrackGetNumKeyframes, "sequence_track_get_numkeyframes", 0.0,
          { Real(result, t->ResolveKeyframeCount()); })
TRACK_ROW(F_TrackGetTracks, "sequence_track_get_tracks", 0.0, { TrackIds(result, t->firstSubTrack); })
#undef TRACK_ROW

// The index of the key's curve when that curve exists: one of the track's
// own for an embedded curve, else one of the curve table; -1 otherwise.
int32_t KeyCurveIndex(CSequenceBaseTrack* track, const CRealTrackKey* key) {
  // A curveIndex of -1 means the key has no curve.
  if (key->curveIndex == -1) return -1;
  // The same number is resolved in one of two places. With an embedded curve it is searched among
  // the track's own curves; otherwise it is an index in the curve table.
  CAnimCurve* curve = key->hasEmbeddedCurve != 0 ? track->FindOwnedCurve(key->curveIndex)
                                                 : AnimCurve_Get(key->curveIndex);
  // The result is the curve's own index field, not key->curveIndex. A curve that cannot be found
  // reads -1.
  return curve != nullptr ? curve->index : -1;
}

template <typename Key>
Key* FirstKey(IKeyframeStore* store, int32_t index) {
  // The store's keyframe is cast to the Key type the caller names. The caller's switch must pick
  // the key class that matches the track type. Only the first channel's key is read.
  auto* keyframe = static_cast<Keyframe<Key>*>(store->KeyframeAt(index));
  return keyframe != nullptr ? keyframe->FirstChannelKey() : nullptr;
}

// "key", "length", "stretch" and "disabled", then the track type's keys;
// -1 for other track types or a keyframe without keys.
int32_t KeyframeMap(CSequenceBaseTrack* track, IKeyframeStore* store, int32_t index) {
  // An index that gives no keyframe yields -1, the same as an unsupported type.
  auto* frame = static_cast<KeyframeBase*>(store->KeyframeAt(index));
  if (frame == nullptr) return -1;
  const double k = frame->frame;
  const double length = frame->length;
  // The flags are stored as numbers: 1 for set, 0 for clear.
  const double stretch = frame->stretch ? 1 : 0;
  const double disabled = frame->disabled ? 1 : 0;
  // none fills the string slot of every numeric pair.
  const char* none = nullptr;
// The pairs are passed as (name, number, string) triples, and COUNT includes the four shared
// pairs. A graphic key gives 4 + 1 = 5 pairs, a real key 4 + 2 = 6, and an audio key 4 + 3 = 7.
#define KEYFRAME_MAP(COUNT, ...)                                                           \
  DsMap_CreateWithPairs(COUNT, "key", k, none, "length", length, none, "stretch", stretch, \
                        none, "disabled", disabled, none, __VA_ARGS__)
  switch (track->trackType) {
    case TRACK_TYPE_GRAPHIC:
      if (auto* key = FirstKey<CGraphicTrackKey>(store, index)) {
        return KEYFRAME_MAP(5, "sprite_index", double(key->spriteIndex), none);
      }
      break;
    case TRACK_TYPE_AUDIO:
      if (auto* key = FirstKey<CAudioTrackKey>(store, index)) {
        return KEYFRAME_MAP(7, "sound_index", double(key->soundIndex), none, "emitter_index",
                            double(key->emitterIndex), none, "mode", double(key->playbackMode),
                            none);
      }
      break;
    case TRACK_TYPE_REAL:
      if (auto* key = FirstKey<CRealTrackKey>(store, index)) {
        return KEYFRAME_MAP(6, "value", double(key->value), none, "curve_index",
                            double(KeyCurveIndex(track, key)), none);
      }
      break;
    case TRACK_TYPE_COLOUR:
      if (auto* key = FirstKey<CColorTrackKey>(store, index)) {
        // The colour goes through uint32_t, so the map holds it as a non-negative number.
        return KEYFRAME_MAP(5, "value", double(uint32_t(key->colour)), none);
      }
      break;
    case TRACK_TYPE_BOOL:
      if (auto* key = FirstKey<CBoolTrackKey>(store, index)) {
        return KEYFRAME_MAP(5, "value", key->value ? 1.0 : 0.0, none);
      }
      break;
    case TRACK_TYPE_STRING:
      if (auto* key = FirstKey<CStringTrackKey>(store, index)) {
        // A string key stores 0 as the number, and the text, or "", as the string.
        return KEYFRAME_MAP(5, "value", 0.0, key->value != nullptr ? key->value : "");
      }
      break;
    case TRACK_TYPE_SEQUENCE:
      if (auto* key = FirstKey<CSequenceTrackKey>(store, index)) {
        return KEYFRAME_MAP(5, "sequence_index", double(key->sequenceIndex), none);
      }
      break;
    case TRACK_TYPE_INSTANCE:
      if (auto* key = FirstKey<CInstanceTrackKey>(store, index)) {
        return KEYFRAME_MAP(5, "object_index", double(key->objectIndex), none);
      }
      break;
    default:
      break;
  }
#undef KEYFRAME_MAP
  // This covers clip-mask, group, sprite-frames and any other types not handled above, and
  // keyframes whose first key is missing.
  return -1;
}

void F_TrackGetKeyframe(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!CountIs(argc, 2, "sequence_track_get_keyframe")) return;
  CSequenceBaseTrack* track = TrackFromValue(args, 0);
  const int32_t index = Arg_GetInt32(args, 1);
  // A missing track or a negative index keeps -1.
  if (track == nullptr || index < 0) return;
  IKeyframeStore* store = track->ResolveKeyframeStore();
  // Indices at or past the store's keyframe count are refused the same way.
  if (store == nullptr || index >= store->GetKeyframeCount()) return;
  // The id returned by KeyframeMap is the result, as a real; it is -1 when no map was made.
  Real(result, KeyframeMap(track, store, index));
}

// ---- new objects ----

KKObjectBase* NewTrack(int32_t type) {
  // This supports more track types than ForKeyType has keys for: clip-mask, the mask and subject
  // tracks, and group tracks. An unknown type gives null, which NewObject reports.
  switch (type) {
    case TRACK_TYPE_GRAPHIC: return new CSequenceGraphicTrack();
    case TRACK_TYPE_AUDIO: return new CSequenceAudioTrack();
    case TRACK_TYPE_REAL: return new CSequenceRealTrack();
    case TRACK_TYPE_COLOUR: return new CSequenceColorTrack();
    case TRACK_TYPE_BOOL: return new CSequenceBoolTrack();
    case TRACK_TYPE_STRING: return new CSequenceStringTrack();
    case TRACK_TYPE_SEQUENCE: return new CSequenceSequenceTrack();
    case TRACK_TYPE_CLIP_MASK: return new CSequenceClipMaskTrack();
    case TRACK_TYPE_CLIP_MASK_MASK: return new CSequenceClipMask_MaskTrack();
    case TRACK_TYPE_CLIP_MASK_SUBJECT: return new CSequenceClipMask_SubjectTrack();
    case TRACK_TYPE_GROUP: return new CSequenceGroupTrack();
    case TRACK_TYPE_SPRITE_FRAMES: return new CSequenceSpriteFramesTrack();
    case TRACK_TYPE_INSTANCE: return new CSequenceInstanceTrack();
    default: return nullptr;
  }
}

// The keyframe types beyond the tracks': message and moment events.
constexpr int32_t kMessageEventType = 15;
constexpr int32_t kMomentEventType = 16;

// make.template operator()<Key>() for the key class of the type; null for
// an unsupported type.
template <typename Make>
KKObjectBase* ForKeyType(int32_t type, Make make) {
  // This dispatches to the functor's member template for each key class. Clip-mask and group
  // tracks have no entry here. The two event types extend the list, and anything else gives null.
  switch (type) {
    case TRACK_TYPE_GRAPHIC: return make.template operator()<CGraphicTrackKey>();
    case TRACK_TYPE_AUDIO: return make.template operator()<CAudioTrackKey>();
    case TRACK_TYPE_REAL: return make.template operator()<CRealTrackKey>();
    case TRACK_TYPE_COLOUR: return make.template operator()<CColorTrackKey>();
    case TRACK_TYPE_BOOL: return make.template operator()<CBoolTrackKey>();
    case TRACK_TYPE_STRING: return make.template operator()<CStringTrackKey>();
    case TRACK_TYPE_SEQUENCE: return make.template operator()<CSequenceTrackKey>();
    case TRACK_TYPE_SPRITE_FRAMES: return make.template operator()<CSpriteFramesTrackKey>();
    case TRACK_TYPE_INSTANCE: return make.template operator()<CInstanceTrackKey>();
    case kMessageEventType: return make.template operator()<CMessageEventKey>();
    case kMomentEventType: return make.template operator()<CMomentEventKey>();
    default: return nullptr;
  }
}

struct MakeKeyframe {
  // Creates the key type wrapped in a Keyframe.
  template <typename Key>
  KKObjectBase* operator()() const { return new Keyframe<Key>(); }
};
struct MakeKey {
  // Creates the bare key with no keyframe around it.
  template <typename Key>
  KKObjectBase* operator()() const { return new Key(); }
};

// This is shared by the three constructor builtins. The result stays -1 on a wrong count or when
// make returns null for the type.
void NewObject(RValue& result, int32_t argc, RValue* args, const char* count_error,
               const char* type_error, KKObjectBase* (*make)(int32_t type)) {
  Real(result, -1.0);
  if (argc != 1) {
    VM_ReportError("%s", count_error);
    return;
  }
  KKObjectBase* object = make(Arg_GetInt32(args, 0));
  if (object == nullptr) {
    VM_ReportError("%s", type_error);
    return;
  }
  Object(result, object);
}

void F_TrackNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewObject(result, argc, args, "sequencetrack_new() - requires a type parameter",
            "Unsupported track type", NewTrack);
}
// The captureless lambda converts to the function pointer that NewObject expects. It asks
// ForKeyType for a keyframe of the given type; 805 does the same for a bare key.
void F_KeyframeNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewObject(result, argc, args, "sequencekeyframe_new() - requires a type parameter",
            "Unsupported keyframe type", [](int32_t type) { return ForKeyType(type, MakeKeyframe{}); });
}
void F_KeyframeDataNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewObject(result, argc, args, "sequencekeyframedata_new() - requires a type parameter",
            "Unsupported keyframe type", [](int32_t type) { return ForKeyType(type, MakeKey{}); });
}

// ---- animation curves ----

void F_CurveCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Arguments are ignored. The result is the new curve object, or -1 after a report.
  Real(result, -1.0);
  CAnimCurve* curve = SequenceManager::CreateCurve();
  if (curve == nullptr) {
    VM_ReportError("animcurve_create() - could not create new curve");
    return;
  }
  Object(result, curve);
}

void F_CurveDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc != 1) {
    VM_ReportError("animcurve_destroy() - requires a curve ID or object");
    return;
  }
  bool wrong = false;
  // wrong is not checked here, so a wrong-kind object and a missing index both lead to the same
  // "not valid" report.
  CAnimCurve* curve = CurveFromValue(args, 0, &wrong);
  if (curve == nullptr) {
    VM_ReportError("animcurve_destroy() - specified curve not valid");
    return;
  }
  // Curves loaded from game data cannot be destroyed, and the result stays -1.
  if (curve->fromGameData) {
    VM_ReportError("animcurve_destroy() - can't delete a curve created in the IDE");
    return;
  }
  SequenceManager::RemoveCurve(curve);
}

void F_CurveExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (argc != 1) {
    VM_ReportError("animcurve_exists() - requires an animcurve ID or struct");
    return;
  }
  if (RValue_Kind(&args[0]) == KIND_OBJECT) {
    // For an object, the curve must also still be held by the manager. The object of a destroyed
    // curve therefore reads 0.
    Real(result,
         IsKind(args[0], SEQUENCE_KIND_CURVE) && SequenceManager::ContainsCurve(args[0].obj) ? 1.0
                                                                                             : 0.0);
    return;
  }
  Real(result, AnimCurve_Get(Arg_GetInt32(args, 0)) != nullptr ? 1.0 : 0.0);
}

void F_CurveGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc != 1) {
    VM_ReportError("animcurve_get() - requires a curve ID");
    return;
  }
  bool wrong = false;
  CAnimCurve* curve = CurveFromValue(args, 0, &wrong);
  if (curve == nullptr) {
    VM_ReportError("animcurve_get() - specified curve not valid");
    return;
  }
  Object(result, curve);
}

// The first channel of exactly that name, or -1.
int32_t ChannelIndexByName(const CAnimCurve* curve, const char* name) {
  // Null channels and unnamed channels are skipped. Only an exact strcmp match counts.
  for (int32_t i = 0; i < curve->channelCount; ++i) {
    const CAnimCurveChannel* channel = curve->channels[i];
    if (channel != nullptr && channel->name != nullptr && std::strcmp(channel->name, name) == 0) {
      return i;
    }
  }
  return -1;
}

void F_CurveGetChannel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!CountIs(argc, 2, "animcurve_get_channel")) return;
  bool wrong = false;
  CAnimCurve* curve = CurveFromValue(args, 0, &wrong);
  // Only a wrong-kind or null object is reported. An index with no curve returns -1 silently at
  // 893.
  if (wrong) {
    VM_ReportError(
        "animcurve_get_channel() - invalid object specified as curve object (either null or "
        "wrong type)");
    return;
  }
  if (curve == nullptr) return;
  // A channel name that is not found returns -1 without a report.
  if (RValue_Kind(&args[1]) == KIND_STRING) {
    const int32_t index = ChannelIndexByName(curve, Arg_GetString(args, 1));
    if (index >= 0) Object(result, curve->channels[index]);
    return;
  }
  const int32_t index = Arg_GetInt32(args, 1);
  // A numeric index outside 0..channelCount-1 is reported, and so is a null slot at 904.
  if (index < 0 || index >= curve->channelCount) {
    VM_ReportError("animcurve_get_channel() - specified channel index out of range");
    return;
  }
  if (curve->channels[index] == nullptr) {
    VM_ReportError("animcurve_get_channel() - specified channel is invalid");
    return;
  }
  Object(result, curve->channels[index]);
}

void F_CurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!CountIs(argc, 2, "animcurve_get_channel_index")) return;
  bool wrong = false;
  CAnimCurve* curve = CurveFromValue(args, 0, &wrong);
  if (curve == nullptr) {
    VM_ReportError("animcurve_get() - specified curve not valid");
    return;
  }
  if (RValue_Kind(&args[1]) != KIND_STRING) {
    VM_ReportError("animcurve_get_channel() - second parameter must be channel name");
    return;
  }
  // The result is the channel's position, or -1 when no channel has that name.
  Real(result, ChannelIndexByName(curve, Arg_GetString(args, 1)));
}

void F_ChannelEvaluate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Unlike the other builtins, the default here is 0, which is also Evaluate's result for a
  // channel with no cached pairs.
  Real(result, 0.0);
  if (argc != 2) {
    VM_ReportError("animcurvechannel_evaluate() - wrong number of arguments");
    return;
  }
  // Only a channel object is accepted. Curve indices are not resolved here.
  if (!IsKind(args[0], SEQUENCE_KIND_CHANNEL)) {
    VM_ReportError(
        "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    return;
  }
  Real(result, static_cast<CAnimCurveChannel*>(args[0].obj)->Evaluate(Arg_GetFloat(args, 1)));
}

void F_ChannelNew(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The new channel is free-standing and not added to any curve. Arguments are ignored; 946 does
  // the same for a new point.
  Object(result, new CAnimCurveChannel());
}

void F_PointNew(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Object(result, new CCurvePoint());
}

}  // namespace

void Sequence_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"sequence_length", F_Length, 2},
      {"sequence_fps", F_Fps, 2},
      {"sequence_loopmode", F_LoopMode, 2},
      {"sequence_name", F_Name, 2},
      {"sequence_get_length", F_GetLength, 1},
      {"sequence_get_fps", F_GetFps, 1},
      {"sequence_get_loopmode", F_GetLoopMode, 1},
      {"sequence_get_name", F_GetName, 1},
      {"sequence_get_tracks", F_GetTracks, 1},
      {"sequence_track_get_name", F_TrackGetName, 1},
      {"sequence_track_get_type", F_TrackGetType, 1},
      {"sequence_track_get_animcurves", F_TrackGetAnimCurves, 1},
      {"sequence_track_get_numkeyframes", F_TrackGetNumKeyframes, 1},
      {"sequence_track_get_keyframe", F_TrackGetKeyframe, 2},
      {"sequence_track_get_tracks", F_TrackGetTracks, 1},
      {"animcurve_get", F_CurveGet, 1},
      {"animcurve_get_channel", F_CurveGetChannel, 2},
      {"animcurve_get_channel_index", F_CurveGetChannelIndex, 2},
      {"animcurve_channel_evaluate", F_ChannelEvaluate, 2},
      {"sequence_create", F_SequenceCreate, 0},
      {"sequence_destroy", F_SequenceDestroy, 1},
      {"sequence_get", F_SequenceGet, 1},
      {"sequence_exists", F_SequenceExists, 1},
      {"animcurve_create", F_CurveCreate, 0},
      {"animcurve_destroy", F_CurveDestroy, 1},
      {"animcurve_exists", F_CurveExists, 1},
      {"animcurve_channel_new", F_ChannelNew, 0},
      {"animcurve_point_new", F_PointNew, 0},
      {"sequence_keyframe_new", F_KeyframeNew, 1},
      {"sequence_keyframedata_new", F_KeyframeDataNew, 1},
      {"sequence_track_new", F_TrackNew, 1},
      {"sequence_get_objects", F_GetObjects, 1},
      {"sequence_instance_override_object", F_OverrideObject, 3},
  };
  // This registers every row, each with the script name, the function and its argument count.
  BuiltinRows_Register(kRows);
}
