// The sequence classes' binding to their shared prototypes, and the value
// conventions their property rows share.
#include "runner/sequences/tracks/sequence_script.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_object.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence_object_array.h"
#include "runner/sequences/tracks/sequence_script_rows.h"

namespace {

using namespace sequence_script;

// kClasses holds one of these per SequenceScriptClass. rows is called with the class number, so
// one row function such as TrackRows can serve several classes.
struct ScriptClass {
  const char* class_name;
  const char* prototype_name;
  ClassRows (*rows)(int32_t script_class);
};

// The order must match the enum, because entry n is used for class n. The lambdas adapt row
// functions that take no class number.
constexpr ScriptClass kClasses[SEQUENCE_SCRIPT_CLASS_COUNT] = {
    {"Sequence", "SequencePrototype", [](int32_t) { return SequenceRows(); }},
    {"SequenceTrack", "SequenceTrackPrototype", TrackRows},
    {"SequenceRealTrack", "SequenceRealTrackPrototype", TrackRows},
    {"SequenceColourTrack", "SequenceColourPrototype", TrackRows},
    {"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", TrackRows},
    {"SequenceKeyframe", "SequenceKeyframePrototype", [](int32_t) { return KeyframeRows(); }},
    {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", KeyRows},
    {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", KeyRows},
    {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", KeyRows},
    {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", KeyRows},
    {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", KeyRows},
    {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", KeyRows},
    {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", KeyRows},
    {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", KeyRows},
    {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", KeyRows},
    {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", KeyRows},
    {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", KeyRows},
    {"SequenceInstance", "SequenceInstancePrototype", [](int32_t) { return InstanceRows(); }},
    {"SequenceEvalNode", "SequenceEvalNodePrototype", [](int32_t) { return EvalNodeRows(); }},
    {"AnimationCurve", "AnimationCurvePrototype", CurveRows},
    {"AnimationCurveChannel", "AnimationCurveChannelPrototype", CurveRows},
    {"CurvePoint", "CurvePointPrototype", CurveRows},
};

// Each slot is handed to InitNativeClass by address when an object of that class is bound.
KKObjectBase* g_prototypes[SEQUENCE_SCRIPT_CLASS_COUNT] = {};

}  // namespace

void SequenceScript_Bind(KKObjectBase* object, SequenceScriptClass script_class) {
  // script_class indexes kClasses and g_prototypes without a check, so it must be below
  // SEQUENCE_SCRIPT_CLASS_COUNT.
  const ScriptClass& c = kClasses[script_class];
  const ClassRows rows = c.rows(script_class);
  object->InitNativeClass(&g_prototypes[script_class], c.class_name, c.prototype_name, rows.rows,
                          rows.count);
}

void SequenceScript_BindStore(IKeyframeStore* store) {
  // There is no shared prototype here. The store gets its own keyframes member, an accessor built
  // by Property_Create around the store and the two functions in kStoreKeyframes.
  Struct_InitObjectPrototype(store);
  store->class_name = "SequenceKeyframeStore";
  KKObjectBase* accessor =
      Property_Create(store, kStoreKeyframes.getter, kStoreKeyframes.setter);
  store->AddObjectMember(kStoreKeyframes.name, accessor, 0);
}

KKObjectBase* SequenceScript_Prototype(SequenceScriptClass script_class) {
  return g_prototypes[script_class];
}

void SequenceScript_InstallPrototypes() {
  // Passes the address of each slot rather than its current value.
  for (KKObjectBase*& slot : g_prototypes) GC_AddPermanentObject(&slot);
}

void SequenceScript_ResetPrototypes() {
  // Only empties the slots; nothing is unregistered or freed here.
  for (KKObjectBase*& slot : g_prototypes) slot = nullptr;
}

namespace sequence_script {

// Returns false for the whole-value index. Any other index reports and returns true, so the caller
// skips the read or write.
bool RefuseIndex(int32_t index) {
  if (index == WHOLE_VALUE_INDEX) return false;
  VM_ReportError("trying to index a property which is not an array");
  return true;
}

void SetReal(RValue& result, double value) {
  // The old contents of result are released before each new value.
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

void SetText(RValue& result, const char* text) {
  RValue_Free(&result);
  // A null text reads as an empty string.
  RValue_SetString(&result, text != nullptr ? text : "");
}

void SetObjectOrMinusOne(RValue& result, KKObjectBase* object) {
  if (object == nullptr) {
    SetReal(result, -1.0);
    return;
  }
  RValue_Free(&result);
  RValue_SetObject(&result, object);
}

void SetObjectArray(RValue& result, KKObjectBase* const* objects, int32_t count) {
  Sequence_MakeObjectArray(&result, objects, count);
}

void ReplaceText(char** field, const char* text) {
  // The copy is made before the old text is freed, so passing the field's own current string
  // works. A null text leaves the field null.
  char* copy = text != nullptr ? String_Duplicate(text) : nullptr;
  MM_Free(*field);
  *field = copy;
}

bool IndexInRange(int32_t index, int32_t count) {
  // A negative index or one at or past count fails, and a count of 0 fails every index.
  if (index >= 0 && index < count) return true;
  VM_ReportError("trying to access index %d from an array with %d elements", index, count);
  return false;
}

double PrintedValue(const RValue* value) {
  // A number is shown as its stored real; any other kind goes through RValue_ToReal.
  return RValue_Kind(value) == KIND_NUMBER ? value->real : RValue_ToReal(value);
}

RefDynamicArrayOfRValue* ArrayOf(const RValue* value) {
  // Anything that is not an array gives null, which the writers take as nothing to do.
  return RValue_Kind(value) == KIND_ARRAY ? value->arr : nullptr;
}

}  // namespace sequence_script
