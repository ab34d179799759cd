// The script view of animation curves, their channels and points. Writes
// here give change stamps (or empty a channel's cache), so the next
// evaluation notices what a script changed.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_script_rows.h"

namespace sequence_script {
namespace {

// Every row handler below starts from one of these three helpers. When the helper gives null, the
// handler returns result as it came in, with nothing read or written.
CAnimCurve* Curve(CInstance* self) { return Self<CAnimCurve>(self, SEQUENCE_KIND_CURVE); }
CAnimCurveChannel* Channel(CInstance* self) {
  return Self<CAnimCurveChannel>(self, SEQUENCE_KIND_CHANNEL);
}
CCurvePoint* Point(CInstance* self) { return Self<CCurvePoint>(self, SEQUENCE_KIND_POINT); }

// The curve brought up to date, then stamped as changed now.
void RestampCurve(CAnimCurve* c) {
  // The value HasChangedSince returns is not used. It runs with the curve's own stamp before
  // MarkChanged, so the mark set by MarkChanged is the last one the curve holds.
  c->HasChangedSince(c->changeStamp);
  c->MarkChanged();
}

// Whole array, or element i ("Trying to access entry ..." outside).
template <typename T>
void ReadOwnedArray(RValue& result, T* const* items, int32_t count, int32_t index) {
  // Outside the range, nothing is written to result. For example, with count 3, index 2 gives the
  // third object and index 3 reports the error.
  if (index != WHOLE_VALUE_INDEX) {
    if (index < 0 || index >= count) {
      VM_ReportError("Trying to access entry %d in an array with %d elements", index, count);
      return;
    }
    SetObjectOrMinusOne(result, items[index]);
    return;
  }
  KKObjectBase* stack[16];
  // Up to 16 objects are gathered on the stack. For 17 or more, a heap array is used and deleted
  // once SetObjectArray has built the result.
  KKObjectBase** objects = count <= 16 ? stack : new KKObjectBase*[size_t(count)];
  for (int32_t i = 0; i < count; ++i) objects[i] = items[i];
  SetObjectArray(result, objects, count);
  if (objects != stack) delete[] objects;
}

// The array of an owned-array write checked whole; null when nothing may
// change (a value that is no array is ignored).
RefDynamicArrayOfRValue* CheckOwnedArray(const RValue* value, int32_t index, const char* property,
                                         int32_t kind, const char* what) {
  // Only the whole property can be replaced; an indexed write is reported and changes nothing.
  if (index != WHOLE_VALUE_INDEX) {
    VM_ReportError("Can't currently set an individual element of the %s property", property);
    return nullptr;
  }
  RefDynamicArrayOfRValue* array = ArrayOf(value);
  // A value that is not an array returns null with no report, so the property keeps its old array.
  if (array == nullptr) return nullptr;
  const int32_t length = array->GetLength();
  if (length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid array passed to %s property", property);
    return nullptr;
  }
  // Every entry is checked before anything changes, so one bad entry leaves the old array in
  // place. For example, a channel followed by the number 5 reports entry 1, and nothing is
  // replaced.
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = array->GetItem(i);
    if (RValue_Kind(item) != KIND_OBJECT || item->obj == nullptr || item->obj->object_kind != kind) {
      VM_ReportError("Entry %d in array passed to %s property is not %s", i, property, what);
      return nullptr;
    }
  }
  return array;
}

// A new owned array of exactly the array's objects.
template <typename T>
void ReplaceOwnedArray(KKObjectBase* owner, T*** items, int32_t* count,
                       RefDynamicArrayOfRValue* array) {
  // An empty array leaves items null and count 0. Each stored object goes through GC_WriteBarrier
  // because the owner now refers to it. The old pointer array is freed only after the new one is
  // filled, and the objects it listed are not freed here.
  const int32_t length = array->GetLength();
  T** fresh = length > 0 ? static_cast<T**>(MM_Alloc(uint64_t(length) * sizeof(T*))) : nullptr;
  for (int32_t i = 0; i < length; ++i) {
    fresh[i] = static_cast<T*>(array->GetItem(i)->obj);
    GC_WriteBarrier(owner, fresh[i]);
  }
  MM_Free(*items);
  *items = fresh;
  *count = length;
}

// ---- curve rows ----

RValue& GetCurveName(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CAnimCurve* c = Curve(self);
  // When RefuseIndex returns true for the index, result is left as passed in.
  if (c != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetText(result, c->name);
  return result;
}
RValue& SetCurveName(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CAnimCurve* c = Curve(self);
  if (c == nullptr || RefuseIndex(SetterIndex(args))) return result;
  ReplaceText(&c->name, Arg_GetString(args[0], 0));
  // The curve is restamped after the name changes, so later change checks see the write.
  RestampCurve(c);
  return result;
}
RValue& GetCurveChannels(CInstance* self, CInstance*, RValue& result, int32_t argc,
                         RValue** args) {
  CAnimCurve* c = Curve(self);
  if (c != nullptr) ReadOwnedArray(result, c->channels, c->channelCount, GetterIndex(argc, args));
  return result;
}
RValue& SetCurveChannels(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CAnimCurve* c = Curve(self);
  if (c == nullptr) return result;
  // A null array means nothing changed, so the channels stay as they were and the curve is not
  // restamped.
  RefDynamicArrayOfRValue* array = CheckOwnedArray(args[0], SetterIndex(args), "channels",
                                                   SEQUENCE_KIND_CHANNEL, "an animation curve channel");
  if (array == nullptr) return result;
  ReplaceOwnedArray(c, &c->channels, &c->channelCount, array);
  RestampCurve(c);
  return result;
}

// ---- channel rows ----

RValue& GetChannelName(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetText(result, c->name);
  return result;
}
RValue& SetChannelName(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c == nullptr || RefuseIndex(SetterIndex(args))) return result;
  ReplaceText(&c->name, Arg_GetString(args[0], 0));
  // A rename rebuilds the points only when NeedsRebuild says so. It does not empty the sample
  // cache, unlike the type, iterations and points writes.
  if (c->NeedsRebuild()) c->RebuildPoints();
  c->MarkChanged();
  return result;
}
// One getter and one setter are stamped out per int field through the member pointer. The rows
// below use them for curveType and iterations.
template <int32_t CAnimCurveChannel::*Field>
RValue& GetChannelInt(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, c->*Field);
  return result;
}
// The cache emptied: the next evaluation samples the channel again.
template <int32_t CAnimCurveChannel::*Field>
RValue& SetChannelInt(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c == nullptr || RefuseIndex(SetterIndex(args))) return result;
  // The value is converted with RValue_ToInt32 and stored with no range check.
  c->*Field = RValue_ToInt32(args[0]);
  c->cacheCount = 0;
  c->MarkChanged();
  return result;
}
RValue& GetPoints(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c != nullptr) ReadOwnedArray(result, c->points, c->pointCount, GetterIndex(argc, args));
  return result;
}
RValue& SetPoints(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CAnimCurveChannel* c = Channel(self);
  if (c == nullptr) return result;
  RefDynamicArrayOfRValue* array =
      CheckOwnedArray(args[0], SetterIndex(args), "points", SEQUENCE_KIND_POINT, "a point");
  if (array == nullptr) return result;
  ReplaceOwnedArray(c, &c->points, &c->pointCount, array);
  // The new points list makes every cached sample stale, so the cache count goes to zero before
  // the channel is marked.
  c->cacheCount = 0;
  c->MarkChanged();
  return result;
}

// ---- point rows ----

template <float CCurvePoint::*Field>
RValue& GetPointReal(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CCurvePoint* p = Point(self);
  if (p != nullptr && !RefuseIndex(GetterIndex(argc, args))) SetReal(result, p->*Field);
  return result;
}
// The new stamp tells the owning channel to rebuild its cache.
template <float CCurvePoint::*Field>
RValue& SetPointReal(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CCurvePoint* p = Point(self);
  if (p == nullptr || RefuseIndex(SetterIndex(args))) return result;
  // Script reals are doubles, but the field keeps only float precision, so a value such as 0.1 is
  // stored as the nearest float.
  p->*Field = float(RValue_ToReal(args[0]));
  p->MarkChanged();
  return result;
}

const NativeClassProperty kCurveRows[] = {
    {"name", GetCurveName, SetCurveName},
    {"channels", GetCurveChannels, SetCurveChannels},
};
// The script name "type" reads and writes curveType; the other row names match their fields.
const NativeClassProperty kChannelRows[] = {
    {"name", GetChannelName, SetChannelName},
    {"type", GetChannelInt<&CAnimCurveChannel::curveType>,
     SetChannelInt<&CAnimCurveChannel::curveType>},
    {"iterations", GetChannelInt<&CAnimCurveChannel::iterations>,
     SetChannelInt<&CAnimCurveChannel::iterations>},
    {"points", GetPoints, SetPoints},
};
const NativeClassProperty kPointRows[] = {
    {"posx", GetPointReal<&CCurvePoint::posX>, SetPointReal<&CCurvePoint::posX>},
    {"value", GetPointReal<&CCurvePoint::value>, SetPointReal<&CCurvePoint::value>},
};

}  // namespace

// Channel and point classes get their own rows. Every other class value, unknown ones included,
// gets the curve rows.
ClassRows CurveRows(int32_t script_class) {
  switch (script_class) {
    case SEQUENCE_SCRIPT_CHANNEL: return Rows(kChannelRows);
    case SEQUENCE_SCRIPT_POINT: return Rows(kPointRows);
    default: return Rows(kCurveRows);
  }
}

}  // namespace sequence_script
