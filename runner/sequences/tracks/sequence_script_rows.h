// What the property rows of the sequence classes share: the index the
// accessors receive, the value conventions (reals, -1 for a missing
// object, new strings, snapshot arrays) and the refusals they report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/native_class.h"

class KKObjectBase;

namespace sequence_script {

// One class's rows, in prototype order.
struct ClassRows {
  const NativeClassProperty* rows;
  int32_t count;
};

template <size_t N>
ClassRows Rows(const NativeClassProperty (&rows)[N]) {
  return {rows, int32_t(N)};
}

ClassRows SequenceRows();
ClassRows TrackRows(int32_t script_class);
ClassRows KeyframeRows();
ClassRows KeyRows(int32_t script_class);
ClassRows InstanceRows();
ClassRows EvalNodeRows();
ClassRows CurveRows(int32_t script_class);
// The accessors of a keyframe store's own "keyframes" member.
extern const NativeClassProperty kStoreKeyframes;

// Getters receive the index as their one argument; setters the value and,
// after it, the index.
inline int32_t GetterIndex(int32_t argc, RValue** args) {
  return argc >= 1 ? int32_t(args[0]->i64) : WHOLE_VALUE_INDEX;
}
inline int32_t SetterIndex(RValue** args) { return int32_t(args[1]->i64); }

// The object an accessor runs on when it is of that object kind, else null.
template <typename T>
T* Self(CInstance* self, int32_t kind) {
  KKObjectBase* object = JS_SelfObject(self);
  return object != nullptr && object->object_kind == kind ? static_cast<T*>(object) : nullptr;
}

// An element index on a single-value property: reported, true.
bool RefuseIndex(int32_t index);
void SetReal(RValue& result, double value);
void SetText(RValue& result, const char* text);
// The object, or -1 for none.
void SetObjectOrMinusOne(RValue& result, KKObjectBase* object);
// A new array of the objects, in order.
void SetObjectArray(RValue& result, KKObjectBase* const* objects, int32_t count);
// The text replaces *field (old text released).
void ReplaceText(char** field, const char* text);
// "trying to access index %d from an array with %d elements" unless
// 0 <= index < count.
bool IndexInRange(int32_t index, int32_t count);
// The written value printed as a real in a console line.
double PrintedValue(const RValue* value);
// The array object of a whole-array write, or null (a value that is no
// array, or holds none, is ignored).
RefDynamicArrayOfRValue* ArrayOf(const RValue* value);

// A getter or setter of one plain field, in prototype-table form.
using Accessor = RValue& (*)(CInstance*, CInstance*, RValue&, int32_t, RValue**);

}  // namespace sequence_script
