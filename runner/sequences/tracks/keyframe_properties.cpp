// The script view of keyframes and of their keys (keyframe data): the
// channel map as a sorted array, key values, colours as arrays (alpha
// first), curve and sequence references and message-event names.
#include <cmath>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_script_rows.h"
#include "runner/sequences/tracks/track_keys.h"

namespace sequence_script {
namespace {

// Fetches the script object as a KeyframeBase of kind SEQUENCE_KIND_KEYFRAME through Self; every
// keyframe row below returns result untouched when this yields null.
KeyframeBase* Frame(CInstance* self) { return Self<KeyframeBase>(self, SEQUENCE_KIND_KEYFRAME); }

template <typename K>
K* Key(CInstance* self) {
  // The lookup goes through the common key base first. The dynamic_cast then yields null when the
  // key's actual class is not K or derived from K, and each key getter and setter returns result
  // unchanged in that case.
  CTrackKeyBase* key = Self<CTrackKeyBase>(self, SEQUENCE_KIND_KEY);
  return dynamic_cast<K*>(key);
}

// ---- keyframe rows ----

template <float KeyframeBase::*Field>
RValue& GetFrameReal(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  // Templated on a pointer-to-member so one body serves both the frame and length rows. The value
  // is written only when a keyframe exists and RefuseIndex does not refuse the getter index.
  KeyframeBase* k = Frame(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, k->*Field);
  return result;
}
template <float KeyframeBase::*Field>
RValue& SetFrameReal(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  KeyframeBase* k = Frame(self);
  // The script number arrives as a double and is narrowed to the float field.
  if (k != nullptr && !RefuseIndex(SetterIndex(args))) k->*Field = float(RValue_ToReal(args[0]));
  return result;
}
template <bool KeyframeBase::*Field>
RValue& GetFrameFlag(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  KeyframeBase* k = Frame(self);
  // Flags come back to script as the reals 1 or 0 rather than as booleans.
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, k->*Field ? 1 : 0);
  return result;
}
template <bool KeyframeBase::*Field>
RValue& SetFrameFlag(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  KeyframeBase* k = Frame(self);
  if (k != nullptr && !RefuseIndex(SetterIndex(args))) k->*Field = RValue_ToBool(args[0]);
  return result;
}

// Uses a static_cast, so it relies on every entry of the channel map being a CTrackKeyBase;
// nothing is checked here.
int32_t ChannelOf(KKObjectBase* key) { return static_cast<CTrackKeyBase*>(key)->channel; }

// The whole read sorts by channel with neighbour swaps (equal channels keep
// their order); an element read takes the map's own order.
RValue& GetChannels(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  KeyframeBase* k = Frame(self);
  if (k == nullptr) return result;
  const int32_t count = k->ChannelCount();
  const int32_t index = GetterIndex(argc, args);
  // An element read returns the map entry at that position without sorting. An index that
  // IndexInRange rejects leaves result untouched and reports nothing.
  if (index != WHOLE_VALUE_INDEX) {
    if (IndexInRange(index, count)) SetObjectOrMinusOne(result, k->ChannelAt(index));
    return result;
  }
  // Up to 16 keys are gathered in a stack buffer and larger maps use a heap buffer. For example, a
  // count of 20 takes the new[] branch, which is released after the array is built.
  KKObjectBase* stack[16];
  KKObjectBase** keys = count <= 16 ? stack : new KKObjectBase*[size_t(count)];
  for (int32_t i = 0; i < count; ++i) keys[i] = k->ChannelAt(i);
  // Repeated passes stop once a pass makes no swap. Channels [3,1,1] become [1,3,1] and then
  // [1,1,3] in the first pass, and the second pass swaps nothing. Only a strictly smaller right
  // neighbour is swapped, so equal channels never pass each other.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      if (ChannelOf(keys[i + 1]) < ChannelOf(keys[i])) {
        KKObjectBase* t = keys[i];
        keys[i] = keys[i + 1];
        keys[i + 1] = t;
        swapped = true;
      }
    }
  }
  SetObjectArray(result, keys, count);
  // Only the heap buffer is released; the stack buffer is left alone.
  if (keys != stack) delete[] keys;
  return result;
}
RValue& SetChannels(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  KeyframeBase* k = Frame(self);
  if (k == nullptr) return result;
  // Only the whole map can be written; an indexed write is reported as an error and changes
  // nothing.
  if (SetterIndex(args) != WHOLE_VALUE_INDEX) {
    VM_ReportError("Can't currently set an individual element of the channels property");
    return result;
  }
  // Interpreting the new value is left entirely to KeyframeBase::SetChannels.
  k->SetChannels(args[0]);
  return result;
}

// Each row pairs a script property name with its getter and setter; KeyframeRows hands this table
// out.
const NativeClassProperty kKeyframeRows[] = {
    {"frame", GetFrameReal<&KeyframeBase::frame>, SetFrameReal<&KeyframeBase::frame>},
    {"length", GetFrameReal<&KeyframeBase::length>, SetFrameReal<&KeyframeBase::length>},
    {"stretch", GetFrameFlag<&KeyframeBase::stretch>, SetFrameFlag<&KeyframeBase::stretch>},
    {"disabled", GetFrameFlag<&KeyframeBase::disabled>, SetFrameFlag<&KeyframeBase::disabled>},
    {"channels", GetChannels, SetChannels},
};

// ---- key rows ----

template <typename K, int32_t K::*Field>
RValue& GetKeyInt(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  // Templated on both the key class and the field, so fields declared on any key subclass share
  // this body; the cast in Key fails for keys of other classes.
  K* k = Key<K>(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, k->*Field);
  return result;
}
template <typename K, int32_t K::*Field>
RValue& SetKeyInt(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  K* k = Key<K>(self);
  // Script values are converted with RValue_ToInt32 before being stored.
  if (k != nullptr && !RefuseIndex(SetterIndex(args))) k->*Field = RValue_ToInt32(args[0]);
  return result;
}

RValue& GetBoolValue(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CBoolTrackKey* k = Key<CBoolTrackKey>(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, k->value ? 1 : 0);
  return result;
}
RValue& SetBoolValue(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CBoolTrackKey* k = Key<CBoolTrackKey>(self);
  if (k != nullptr && !RefuseIndex(SetterIndex(args))) k->value = RValue_ToBool(args[0]);
  return result;
}

// Clears all three curve fields together, so GetCurve then finds no embedded curve and looks up
// index -1 in the curve table.
void DropCurve(CCurveKeyBase* k) {
  k->hasEmbeddedCurve = 0;
  k->embeddedCurve = nullptr;
  k->curveIndex = -1;
}

RValue& GetRealValue(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CRealTrackKey* k = Key<CRealTrackKey>(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, k->value);
  return result;
}
RValue& SetRealValue(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CRealTrackKey* k = Key<CRealTrackKey>(self);
  if (k == nullptr || RefuseIndex(SetterIndex(args))) return result;
  k->value = float(RValue_ToReal(args[0]));
  // Writing a plain value detaches any curve, embedded or indexed, from this key.
  DropCurve(k);
  return result;
}

RValue& GetStringValue(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CStringTrackKey* k = Key<CStringTrackKey>(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetText(result, k->value);
  return result;
}
RValue& SetStringValue(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CStringTrackKey* k = Key<CStringTrackKey>(self);
  // The old text is handed to ReplaceText together with the first string argument.
  if (k != nullptr && !RefuseIndex(SetterIndex(args))) ReplaceText(&k->value, Arg_GetString(args[0], 0));
  return result;
}

// Component bytes wrap instead of clamping: 1.2 gives 306 & 255 = 50.
uint32_t ComponentByte(const RValue* item) {
  // Numbers are read directly and other kinds are converted with RValue_ToReal; the component is
  // then scaled from 0..1 to 0..255.
  const double x = (RValue_Kind(item) == KIND_NUMBER ? item->real : RValue_ToReal(item)) * 255.0;
  // NaN, infinities and magnitudes above 9e15 give 0, which keeps the following int64 conversion
  // within range.
  if (!std::isfinite(x) || std::fabs(x) > 9.0e15) return 0;
  // The conversion truncates toward zero before the mask. For example, -0.2 gives -51, and -51
  // masked to the low byte is 205.
  return uint32_t(int64_t(x)) & 0xFFu;
}

RValue& GetColour(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CColorTrackKey* k = Key<CColorTrackKey>(self);
  if (k == nullptr) return result;
  // The alpha byte is the top byte (bits 24..31). The other three array entries come from bits
  // 0..7, 8..15 and 16..23 in that order. For example, 0x80FF0000 reads as [128/255 ≈ 0.502, 0, 0,
  // 1].
  const uint32_t c = uint32_t(k->colour);
  const double argb[4] = {double((c >> 24) & 0xFF) / 255.0, double(c & 0xFF) / 255.0,
                          double((c >> 8) & 0xFF) / 255.0, double((c >> 16) & 0xFF) / 255.0};
  const int32_t index = GetterIndex(argc, args);
  if (index != WHOLE_VALUE_INDEX) {
    // Unlike the other rows, an index outside 0..3 is reported as an error instead of being passed
    // to RefuseIndex.
    if (index < 0 || index > 3) {
      VM_ReportError("trying to access index %d from an array with 4 elements", index);
      return result;
    }
    SetReal(result, argb[index]);
    return result;
  }
  // The previous contents of result are freed before it is overwritten with the new array.
  RValue_Free(&result);
  RefDynamicArrayOfRValue* array = Array_New();
  // Exactly four RValue slots are allocated, and each is set to a real component.
  array->items = static_cast<RValue*>(MM_Alloc(4 * sizeof(RValue)));
  array->length = 4;
  for (int32_t i = 0; i < 4; ++i) RValue_SetReal(&array->items[i], argb[i]);
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
  return result;
}
RValue& SetColour(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CColorTrackKey* k = Key<CColorTrackKey>(self);
  if (k == nullptr || RefuseIndex(SetterIndex(args))) return result;
  uint32_t packed = 0;
  // An array must hold exactly four items with storage behind them; any other shape is reported
  // and the key is left unchanged.
  if (RValue_Kind(args[0]) == KIND_ARRAY) {
    RefDynamicArrayOfRValue* array = args[0]->arr;
    if (array == nullptr || array->items == nullptr || array->GetLength() != 4) {
      VM_ReportError("Invalid array passed to color property");
      return result;
    }
    // This is the inverse of the getter's layout: item 0 goes to the top byte and items 1, 2 and 3
    // go to bytes 0, 1 and 2. For example, [1,1,0,0] packs to 0xFF0000FF.
    packed = ComponentByte(array->GetItem(1)) | ComponentByte(array->GetItem(2)) << 8 |
             ComponentByte(array->GetItem(3)) << 16 | ComponentByte(array->GetItem(0)) << 24;
  } else {
    // A non-array value is taken as an already packed integer and stored bit for bit.
    packed = uint32_t(RValue_ToInt32(args[0]));
  }
  k->colour = int32_t(packed);
  // As with real keys, an explicit colour write detaches any curve.
  DropCurve(k);
  return result;
}

// Only non-null objects of curve kind are accepted; any other value gives null.
CAnimCurve* CurveObject(const RValue* v) {
  return RValue_Kind(v) == KIND_OBJECT && v->obj != nullptr &&
                 v->obj->object_kind == SEQUENCE_KIND_CURVE
             ? static_cast<CAnimCurve*>(v->obj)
             : nullptr;
}

RValue& GetCurve(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CCurveKeyBase* k = Key<CCurveKeyBase>(self);
  if (k == nullptr || RefuseIndex(GetterIndex(argc, args))) return result;
  // The embedded pointer wins only when both the flag and the pointer are set; otherwise the curve
  // is looked up in the table by curveIndex.
  CAnimCurve* curve = k->hasEmbeddedCurve != 0 && k->embeddedCurve != nullptr
                          ? k->embeddedCurve
                          : AnimCurve_Get(k->curveIndex);
  SetObjectOrMinusOne(result, curve);
  return result;
}
// A curve outside the table is held by the key itself; one in the table by
// its index.
RValue& SetCurve(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CCurveKeyBase* k = Key<CCurveKeyBase>(self);
  if (k == nullptr || RefuseIndex(SetterIndex(args))) return result;
  CAnimCurve* curve = CurveObject(args[0]);
  // Only non-object values are tried as table indices, so an object of another kind is not
  // reinterpreted and falls through to the error.
  if (curve == nullptr && RValue_Kind(args[0]) != KIND_OBJECT) {
    curve = AnimCurve_Get(RValue_ToInt32(args[0]));
  }
  if (curve == nullptr) {
    VM_ReportError("Invalid curve passed to curve property of keyframe channel");
    return result;
  }
  // A curve whose own index is -1 is not in the table and must be kept through the embedded
  // pointer. A curve that is in the table is kept by index only, with the pointer cleared.
  k->curveIndex = curve->index;
  if (curve->index == -1) {
    k->hasEmbeddedCurve = 1;
    k->embeddedCurve = curve;
  } else {
    k->hasEmbeddedCurve = 0;
    k->embeddedCurve = nullptr;
  }
  // Tells the collector that the key now refers to this curve; this is done in both branches.
  GC_WriteBarrier(k, curve);
  return result;
}

RValue& GetKeySequence(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CSequenceTrackKey* k = Key<CSequenceTrackKey>(self);
  if (k != nullptr && !RefuseIndex(GetterIndex(argc, args))) {
    // Only the index is stored, so the sequence object is looked up again on every read.
    SetObjectOrMinusOne(result, Sequence_Get(k->sequenceIndex));
  }
  return result;
}
RValue& SetKeySequence(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CSequenceTrackKey* k = Key<CSequenceTrackKey>(self);
  if (k == nullptr || RefuseIndex(SetterIndex(args))) return result;
  const RValue* v = args[0];
  CSequence* sequence = nullptr;
  // An object argument counts only when it is a non-null sequence; any other value is converted to
  // an integer and looked up with Sequence_Get.
  if (RValue_Kind(v) == KIND_OBJECT) {
    if (v->obj != nullptr && v->obj->object_kind == SEQUENCE_KIND_SEQUENCE) {
      sequence = static_cast<CSequence*>(v->obj);
    }
  } else {
    sequence = Sequence_Get(RValue_ToInt32(v));
  }
  if (sequence == nullptr) {
    VM_ReportError("Invalid sequence passed to sequence property of keyframe channel");
    return result;
  }
  // The key keeps only the sequence's index, not a pointer to it.
  k->sequenceIndex = sequence->index;
  return result;
}

RValue& GetEvents(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CMessageEventKey* k = Key<CMessageEventKey>(self);
  if (k == nullptr) return result;
  const int32_t index = GetterIndex(argc, args);
  if (index != WHOLE_VALUE_INDEX) {
    // An out-of-range element index is reported with the list's actual length and nothing is
    // returned.
    if (index < 0 || index >= k->eventCount) {
      VM_ReportError("Trying to access entry %d in an array with %d elements", index,
                     k->eventCount);
      return result;
    }
    SetText(result, k->events[index]);
    return result;
  }
  RValue_Free(&result);
  RefDynamicArrayOfRValue* array = Array_New();
  // With no events the result is an empty array, and no item storage is allocated.
  if (k->eventCount > 0) {
    array->items = static_cast<RValue*>(MM_Alloc(uint64_t(k->eventCount) * sizeof(RValue)));
    array->length = k->eventCount;
    for (int32_t i = 0; i < k->eventCount; ++i) {
      // Null entries in the stored list come back to script as empty strings.
      RValue_SetString(&array->items[i], k->events[i] != nullptr ? k->events[i] : "");
    }
  }
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
  return result;
}
RValue& SetEvents(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CMessageEventKey* k = Key<CMessageEventKey>(self);
  if (k == nullptr) return result;
  if (SetterIndex(args) != WHOLE_VALUE_INDEX) {
    VM_ReportError("Can't currently set an individual element of the events property");
    return result;
  }
  // A value that ArrayOf does not accept is ignored without an error.
  RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
  if (array == nullptr) return result;
  const int32_t length = array->GetLength();
  if (length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid array passed to events property");
    return result;
  }
  // Every entry is validated before anything is freed, so a bad entry leaves the existing event
  // list intact.
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = array->GetItem(i);
    if (RValue_Kind(item) != KIND_STRING || item->str == nullptr || item->str->text == nullptr) {
      VM_ReportError("Entry %d in array passed to events property is not a string", i);
      return result;
    }
  }
  // The old names and the old pointer array are released only after validation passes.
  for (int32_t i = 0; i < k->eventCount; ++i) MM_Free(k->events[i]);
  MM_Free(k->events);
  k->events = length > 0 ? static_cast<char**>(MM_Alloc(uint64_t(length) * sizeof(char*)))
                         : nullptr;
  for (int32_t i = 0; i < length; ++i) {
    // Each name is copied with String_Duplicate, so the key owns its strings independently of the
    // script array.
    k->events[i] = String_Duplicate(Arg_GetString(array->items, i));
  }
  // The count is updated last so that it matches the newly allocated list.
  k->eventCount = length;
  return result;
}

// Every key table begins with this channel row, which reads and writes the field shared by all
// keys.
#define KEY_CHANNEL_ROW                                       \
  {"channel", GetKeyInt<CTrackKeyBase, &CTrackKeyBase::channel>, \
   SetKeyInt<CTrackKeyBase, &CTrackKeyBase::channel>}
#define KEY_INT_ROW(NAME, CLASS, FIELD) \
  {NAME, GetKeyInt<CLASS, &CLASS::FIELD>, SetKeyInt<CLASS, &CLASS::FIELD>}

const NativeClassProperty kBaseKeyRows[] = {KEY_CHANNEL_ROW};
const NativeClassProperty kAudioKeyRows[] = {
    KEY_CHANNEL_ROW, KEY_INT_ROW("soundIndex", CAudioTrackKey, soundIndex),
    KEY_INT_ROW("emitterIndex", CAudioTrackKey, emitterIndex),
    KEY_INT_ROW("playbackMode", CAudioTrackKey, playbackMode)};
const NativeClassProperty kBoolKeyRows[] = {KEY_CHANNEL_ROW, {"value", GetBoolValue, SetBoolValue}};
// Both spellings map to the same handlers.
const NativeClassProperty kColourKeyRows[] = {KEY_CHANNEL_ROW,
                                              {"color", GetColour, SetColour},
                                              {"colour", GetColour, SetColour},
                                              {"curve", GetCurve, SetCurve}};
const NativeClassProperty kGraphicKeyRows[] = {
    KEY_CHANNEL_ROW, KEY_INT_ROW("spriteIndex", CGraphicTrackKey, spriteIndex)};
const NativeClassProperty kInstanceKeyRows[] = {
    KEY_CHANNEL_ROW, KEY_INT_ROW("objectIndex", CInstanceTrackKey, objectIndex)};
const NativeClassProperty kMessageKeyRows[] = {KEY_CHANNEL_ROW, {"events", GetEvents, SetEvents}};
const NativeClassProperty kRealKeyRows[] = {
    KEY_CHANNEL_ROW, {"value", GetRealValue, SetRealValue}, {"curve", GetCurve, SetCurve}};
const NativeClassProperty kSequenceKeyRows[] = {KEY_CHANNEL_ROW,
                                                {"sequence", GetKeySequence, SetKeySequence}};
const NativeClassProperty kSpriteFramesKeyRows[] = {
    KEY_CHANNEL_ROW, KEY_INT_ROW("imageIndex", CSpriteFramesTrackKey, imageIndex)};
const NativeClassProperty kStringKeyRows[] = {KEY_CHANNEL_ROW,
                                              {"value", GetStringValue, SetStringValue}};
#undef KEY_CHANNEL_ROW
#undef KEY_INT_ROW

}  // namespace

ClassRows KeyframeRows() { return Rows(kKeyframeRows); }

// Chooses the property table for a key's script class; any class not listed gets only the channel
// row.
ClassRows KeyRows(int32_t script_class) {
  switch (script_class) {
    case SEQUENCE_SCRIPT_AUDIO_KEY: return Rows(kAudioKeyRows);
    case SEQUENCE_SCRIPT_BOOL_KEY: return Rows(kBoolKeyRows);
    case SEQUENCE_SCRIPT_COLOUR_KEY: return Rows(kColourKeyRows);
    case SEQUENCE_SCRIPT_GRAPHIC_KEY: return Rows(kGraphicKeyRows);
    case SEQUENCE_SCRIPT_INSTANCE_KEY: return Rows(kInstanceKeyRows);
    case SEQUENCE_SCRIPT_MESSAGE_EVENT_KEY: return Rows(kMessageKeyRows);
    case SEQUENCE_SCRIPT_REAL_KEY: return Rows(kRealKeyRows);
    case SEQUENCE_SCRIPT_SEQUENCE_KEY: return Rows(kSequenceKeyRows);
    case SEQUENCE_SCRIPT_SPRITE_FRAMES_KEY: return Rows(kSpriteFramesKeyRows);
    case SEQUENCE_SCRIPT_STRING_KEY: return Rows(kStringKeyRows);
    default: return Rows(kBaseKeyRows);
  }
}

}  // namespace sequence_script
