// The nine-slice struct: construction, its six native properties with
// their index rules and messages, and the cache's vertex arrays.
#include "runner/graphics/sprites/nine_slice.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/native_class.h"

// Set up by InitNativeClass when a nine-slice struct is constructed, and registered with the GC as
// a permanent root.
KKObjectBase* g_NineSlicePrototype = nullptr;

namespace {

// The nine-slice struct an accessor runs on; null for any other object
// that reaches the prototype's accessors.
CNineSliceData* Data(CInstance* self) {
  KKObjectBase* object = JS_SelfObject(self);
  return object != nullptr && object->object_kind == OBJECT_KIND_NINESLICE
             ? static_cast<CNineSliceData*>(object)
             : nullptr;
}

// Getters receive the index as their one argument; setters the value and,
// after it, the index.
int64_t GetterIndex(int32_t argc, RValue** args) {
  // With no argument, the getter reads the whole property; any index given is checked by the
  // caller.
  return argc >= 1 ? args[0]->i64 : WHOLE_VALUE_INDEX;
}
int64_t SetterIndex(RValue** args) { return args[1]->i64; }

// True, with an error reported, when a plain number property is read or written with an index.
bool RefuseIndex(int64_t index) {
  if (index == WHOLE_VALUE_INDEX) return false;
  VM_ReportError("trying to index a property which is not an array");
  return true;
}

// Only indices 0 to 4, one per part, are accepted.
bool TileModeIndexOk(int64_t index) {
  if (index >= 0 && index < NINESLICE_PARTS) return true;
  VM_ReportError("trying to access index %d from an array with %d elements", int32_t(index),
                 NINESLICE_PARTS);
  return false;
}

// The pointer to member picks the inset, so kProperties gets one getter and setter pair per inset.
// The value is returned as a real.
template <int32_t CNineSliceData::*Inset>
RValue& GetInset(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data != nullptr && !RefuseIndex(GetterIndex(argc, args))) {
    RValue_SetReal(&result, double(data->*Inset));
  }
  return result;
}

template <int32_t CNineSliceData::*Inset>
RValue& SetInset(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data != nullptr && !RefuseIndex(SetterIndex(args))) {
    // The value is cut to int32, and changed is set so the tiled geometry is rebuilt on its next
    // draw.
    data->*Inset = RValue_ToInt32(args[0]);
    data->changed = true;
  }
  return result;
}

RValue& GetEnabled(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data != nullptr && !RefuseIndex(GetterIndex(argc, args))) {
    RValue_SetReal(&result, data->enabled ? 1.0 : 0.0);
  }
  return result;
}

// Writing "enabled" leaves the cache as it is.
RValue& SetEnabled(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data != nullptr && !RefuseIndex(SetterIndex(args))) data->enabled = RValue_ToBool(args[0]);
  return result;
}

RValue& GetTileMode(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data == nullptr) return result;
  const int64_t index = GetterIndex(argc, args);
  if (index != WHOLE_VALUE_INDEX) {
    // An indexed read returns one mode; a bad index reports an error and leaves result untouched.
    if (TileModeIndexOk(index)) RValue_SetReal(&result, double(data->tile_modes[index]));
    return result;
  }
  // A read with no index returns a new five-element array of reals holding the current modes.
  RefDynamicArrayOfRValue* array = Array_New();
  array->items = static_cast<RValue*>(MM_Alloc(NINESLICE_PARTS * sizeof(RValue)));
  array->length = NINESLICE_PARTS;
  for (int32_t i = 0; i < NINESLICE_PARTS; ++i) {
    RValue_SetReal(&array->items[i], double(data->tile_modes[i]));
  }
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
  return result;
}

RValue& SetTileMode(CInstance* self, CInstance*, RValue& result, int32_t, RValue** args) {
  CNineSliceData* data = Data(self);
  if (data == nullptr) return result;
  const int64_t index = SetterIndex(args);
  if (index != WHOLE_VALUE_INDEX) {
    if (!TileModeIndexOk(index)) return result;
    // One mode is stored unchecked; unknown modes draw as blank.
    data->tile_modes[index] = RValue_ToInt32(args[0]);
    data->changed = true;
    return result;
  }
  const RValue* value = args[0];
  // A value that is not an array, or has no array, is ignored without a message.
  if (RValue_Kind(value) != KIND_ARRAY || value->arr == nullptr) return result;
  const RefDynamicArrayOfRValue* array = value->arr;
  if (array->length > 0 && array->items == nullptr) {
    VM_ReportError("Invalid array passed to tilemode property");
    return result;
  }
  // An array that is too small changes nothing. Extra elements past the fifth are ignored.
  if (array->length < NINESLICE_PARTS) {
    VM_ReportError("Array passed to tilemode property is too small - should have %d elements",
                   NINESLICE_PARTS);
    return result;
  }
  for (int32_t i = 0; i < NINESLICE_PARTS; ++i) {
    int32_t mode = RValue_ToInt32(&array->items[i]);
    // Out-of-range modes are printed and become stretch; the others are still stored. For example,
    // {0, 1, 7, 2, 3} stores {0, 1, 0, 2, 3}.
    if (mode < NINESLICE_STRETCH || mode > NINESLICE_HIDE) {
      DebugOutputConsole->Output(
          "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch "
          "mode\n",
          mode);
      mode = NINESLICE_STRETCH;
    }
    data->tile_modes[i] = mode;
  }
  data->changed = true;
  return result;
}

// Six properties, with the count passed to InitNativeClass from the array's size.
const NativeClassProperty kProperties[] = {
    {"left", GetInset<&CNineSliceData::left>, SetInset<&CNineSliceData::left>},
    {"top", GetInset<&CNineSliceData::top>, SetInset<&CNineSliceData::top>},
    {"right", GetInset<&CNineSliceData::right>, SetInset<&CNineSliceData::right>},
    {"bottom", GetInset<&CNineSliceData::bottom>, SetInset<&CNineSliceData::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

// object_kind is set so that Data() accepts this struct. The prototype is registered and
// initialised on every construction, by address.
CNineSliceData::CNineSliceData() : KKObjectBase(0, KIND_UNSET) {
  EnterObjectList();
  object_kind = OBJECT_KIND_NINESLICE;
  GC_AddPermanentObject(&g_NineSlicePrototype);
  InitNativeClass(&g_NineSlicePrototype, "NineSlice", "NineSlicePrototype", kProperties,
                  int32_t(sizeof kProperties / sizeof kProperties[0]));
}

// Frees the geometry cache's vertex arrays.
CNineSliceData::~CNineSliceData() { geometry.Free(); }

void NineSliceGeometry::AddVertex(float x, float y, float u, float v) {
  // Capacity doubles from 1 (1, 2, 4, 8...), and both arrays are resized to hold capacity pairs.
  // For example, the fifth vertex finds count 4 equal to capacity 4, so capacity becomes 8 and
  // each array 16 floats.
  if (count == capacity) {
    capacity = capacity == 0 ? 1 : capacity * 2;
    positions = static_cast<float*>(MM_ReAlloc(positions, uint64_t(capacity) * 2 * sizeof(float)));
    uvs = static_cast<float*>(MM_ReAlloc(uvs, uint64_t(capacity) * 2 * sizeof(float)));
  }
  positions[2 * count] = x;
  positions[2 * count + 1] = y;
  uvs[2 * count] = u;
  uvs[2 * count + 1] = v;
  ++count;
}

// The cache is reset to empty after freeing, so AddVertex can fill it again from capacity 0.
void NineSliceGeometry::Free() {
  MM_Free(positions);
  MM_Free(uvs);
  *this = NineSliceGeometry{};
}
