// CInstance: construction with its defaults, the shared instance prototype,
// native accessor members, collector operations and destruction.
#include "runner/world/instances/instance.h"

#include "runner/base/hook_tables.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/legacy_variables.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/instances/skeleton_services.h"

KKObjectBase* g_InstancePrototype = nullptr;
uint32_t g_InstanceFlagsHeld = 0;

namespace {

// Instances are enumerable through their native accessors.
constexpr uint32_t kNativeAccessorFlags = JS_PROPERTY_ENUMERABLE;

// A global root until shutdown drops the roots; the name is forgotten with
// them, so the next game of the restart loop makes its own.
KKObjectBase* InstancePrototype() {
  if (g_InstancePrototype == nullptr) {
    GC_AddPermanentObject(&g_InstancePrototype);
    g_InstancePrototype = StaticObject_Create();
    g_InstancePrototype->class_name = "[[Instance]]";
  }
  return g_InstancePrototype;
}

// Struct code reads and writes builtin instance variables of an instance
// through these members; the legacy names stay reachable only as variables.
void AddNativeAccessors(CInstance* instance) {
  for (int32_t row = 0; row < g_BuiltinVariableCount; ++row) {
    const BuiltinVariableEntry& entry = g_BuiltinVariables[row];
    if (entry.name == nullptr || IsLegacyVariableName(entry.name)) continue;
    instance->AddObjectMember(entry.name, JS_NewNativeAccessor(entry.getter, entry.setter),
                              kNativeAccessorFlags);
  }
}

}  // namespace

// Instances have the game's instance-variable count as slot count, but no
// slot array: their variables live in the member map.
CInstance::CInstance(float x0, float y0, int32_t instance_id, int32_t index, bool add_to_class)
    : KKObjectBase(g_InstanceVariableCount, KIND_UNSET),
      object_index(index),
      id(instance_id),
      stage_stamp(CreationStamp_Current()),
      x(x0),
      y(y0),
      xstart(x0),
      ystart(y0),
      xprevious(x0),
      yprevious(y0) {
  for (int32_t& a : alarm) a = -1;
  SetObjectIndex(index, add_to_class);
  EnterObjectList();
  if (g_GameHeaderFlags.object_runtime) AddNativeAccessors(this);
  object_kind = OBJECT_KIND_INSTANCE;
  prototype = InstancePrototype();
}

namespace {
// Until the skeletal sprites install theirs: no state is ever made, so no
// test beyond the state's is reached.
void ReleaseNothing(CInstance*) {}
CSkeletonInstance* NoState(CInstance*) { return nullptr; }
void CopyNothing(CInstance*, const CInstance*) {}
bool NotSkeletal(CInstance*, float*) { return false; }
void ScaleNothing(CInstance*, float) {}
bool NotSkeletalSprite(int32_t, float*) { return false; }
bool NoBox(CInstance*, int32_t*) { return false; }
bool NoPoint(CInstance*, float, float) { return false; }
bool NoSegment(CInstance*, float, float, float, float) { return false; }
bool NoEllipse(CInstance*, int32_t, int32_t, int32_t, int32_t) { return false; }
bool NoOther(CInstance*, CInstance*) { return false; }
}  // namespace

constexpr InstanceSkeletonServices kInstanceSkeletonServicesDefaults = {
    ReleaseNothing,    NoState, CopyNothing, NotSkeletal, ScaleNothing,
    NotSkeletalSprite, NoBox,   NoPoint,     NoSegment,   NoSegment,
    NoEllipse,         NoOther, NoOther};
InstanceSkeletonServices g_InstanceSkeletonServices = kInstanceSkeletonServicesDefaults;
const HookTable kInstanceSkeletonServicesHooks(
    "g_InstanceSkeletonServices", g_InstanceSkeletonServices, kInstanceSkeletonServicesDefaults,
    {"release", "state", "copy", "frame_count", "scale_frame", "sprite_frame_count", "bounding_box",
     "point", "line", "rectangle", "ellipse", "skeleton", "mask"});

CInstance::~CInstance() {
  if (physics_body != nullptr) g_PhysicsServices.release_body(this);
  if (skeleton != nullptr) g_InstanceSkeletonServices.release(this);
  Detach();
  ObjectClass_UnlistInstance(this);
  delete path_timeline;
  path_timeline = nullptr;
  sequence_instance = nullptr;
  RemoveFromIDMap();
}

// Freeing unlinks the instance from lists whose links lie all over it; the
// destructor then looks its id up once more.
void CInstance::PrefetchForFreeing(bool links) const {
  if (links) {
    InstanceTable_PrefetchEntry(id);
  } else {
    Instance_Prefetch(this);
  }
}

bool CInstance::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  if (sequence_instance != nullptr) GC_QueueObject(sequence_instance, false);
  return true;
}

void CInstance::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  delete this;
}

void CInstance::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  // The destructor unlinks the instance from lists the main thread owns, so
  // on the collector thread it is handed back to the main thread to delete.
  if (context != nullptr) {
    context->AddFreedObject(this);
  } else {
    delete this;
  }
}

void CInstance::DetachWeakRefs() {
  Detach();
  KKObjectBase::DetachWeakRefs();
}
