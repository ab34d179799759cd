// Targets in a runtime without instances: self, other and the global object
// are all there is.
#include "runner/core/script/target_services.h"

#include "runner/base/hook_tables.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/variable_member.h"

namespace {

// Only self, other and the global object resolve; TARGET_ALL, TARGET_NOONE, object indices and
// instance ids all give null.
CInstance* FindFirst(CInstance* self, CInstance* other, int32_t target) {
  switch (target) {
    case TARGET_SELF: return self;
    case TARGET_OTHER: return other;
    case TARGET_GLOBAL: return JS_AsSelf(g_JSGlobalObject);
    default: return nullptr;
  }
}

// Visits at most one instance, so the visitor's return value has nothing left to stop.
void ForEach(int32_t target, CInstance* self, CInstance* other, TargetVisitor visit, void* data) {
  if (CInstance* only = FindFirst(self, other, target)) visit(only, data);
}

CInstance* NoInstance(int32_t) { return nullptr; }
int32_t NoneToLink(int32_t) { return 0; }
// With no instance world, nothing is ever destroyed or deactivated, so every object counts as
// live.
bool Live(KKObjectBase*) { return true; }
const char* NoObjectName(int32_t) { return nullptr; }
int32_t NoInstanceId(KKObjectBase*) { return -1; }
const char* NoInstanceObjectName(KKObjectBase*) { return nullptr; }

bool GetFromNoInstance(int32_t, int32_t, int32_t, RValue* out, bool, bool) {
  // Raising this flag lets the caller's error path tell a missing instance from a bad index; out
  // is left unset.
  g_ArrayIndexError.no_instance = 1;
  VariableValue_SetUnset(out);
  return false;
}

bool SetOnNoInstance(int32_t target, int32_t, int32_t, const RValue*) {
  // Only the room-wide target and object indices or instance ids are reported; TARGET_NOONE and
  // other negative targets fail silently.
  if (target == TARGET_ALL || target >= 0) {
    VM_ReportError("Unable to find any instance for object index '%d'", target);
  }
  return false;
}

int32_t NoRoom() { return -1; }

// Aggregate initialisation is by position, so these entries must follow the field order of
// TargetServices.
constexpr TargetServices kWithoutInstances = {
    FindFirst,    ForEach,
    NoInstance,   NoneToLink,
    Live,         NoObjectName,
    NoInstanceId, NoInstanceObjectName,
    GetFromNoInstance, SetOnNoInstance,
    NoRoom};

}  // namespace

TargetServices g_TargetServices = kWithoutInstances;
// The listed names also follow that field order, one per entry.
const HookTable kTargetServicesHooks("g_TargetServices", g_TargetServices, kWithoutInstances,
                                     {"find_first", "for_each", "find_active", "link_for_with",
                                      "is_live", "object_name", "instance_id",
                                      "instance_object_name", "get_from_target", "set_on_target",
                                      "room_instance_count"});
