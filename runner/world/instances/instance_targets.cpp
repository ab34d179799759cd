// Targets as the instance world resolves them, for the script runtime.
#include "runner/world/instances/instance_targets.h"

#include <initializer_list>

#include "runner/core/foundation/error_report.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/with_list.h"
#include "runner/data/chunk_handlers.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/instances/variable_targets.h"

namespace {

// Visits each instance the target names relative to self and other, in the iterator's order; a
// visitor that returns false stops the walk there.
void ForEach(int32_t target, CInstance* self, CInstance* other, TargetVisitor visit, void* data) {
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  for (CInstance* i = iterator.Current(); i != nullptr; iterator.Advance(), i = iterator.Current()) {
    if (!visit(i, data)) return;
  }
}

// An id whose instance exists but is not active reads as no instance at all.
CInstance* FindActive(int32_t id) {
  CInstance* instance = Instance_FindByID(id);
  return instance != nullptr && instance->IsActive() ? instance : nullptr;
}

// Without a current room nothing is linked; only the active instances of the room's active list
// join the with list.
void LinkRoom() {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return;
  for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
    if (i->IsActive()) WithList_Link(i);
  }
}

// The object's own live instances, then the pending ones of exactly that
// object.
void LinkObject(const CObjectClass* object) {
  // The walk ends at the end of the chain or at the first node that holds no instance, whichever
  // comes first.
  for (ObjectInstanceNode* node = object->all_instances.head;
       node != nullptr && node->instance != nullptr; node = node->next) {
    if (node->instance->IsActive()) WithList_Link(node->instance);
  }
  for (const DeferredInstanceList* list :
       {&g_DeferredInstanceLists.object_changes, &g_DeferredInstanceLists.activation_changes}) {
    for (int32_t k = 0; k < list->count; ++k) {
      CInstance* instance = list->items[k];
      // Pending instances are matched by object index alone, and they must be active as well.
      if (instance->object_index == object->index && instance->IsActive()) {
        WithList_Link(instance);
      }
    }
  }
}

// The with list is emptied first, so a target that is neither TARGET_ALL nor an object index
// leaves the list empty and returns 0.
int32_t LinkForWith(int32_t target) {
  WithList_Clear();
  if (target == TARGET_ALL) {
    LinkRoom();
  } else if (const CObjectClass* object = Object_FindByIndex(target)) {
    LinkObject(object);
  }
  return WithList_Count();
}

// Only instances can be inactive; any other kind of object counts as live.
bool IsLive(KKObjectBase* object) {
  return object->object_kind != OBJECT_KIND_INSTANCE || static_cast<CInstance*>(object)->IsActive();
}

int32_t InstanceId(KKObjectBase* object) { return static_cast<CInstance*>(object)->id; }

const char* InstanceObjectName(KKObjectBase* object) {
  const CObjectClass* c = static_cast<CInstance*>(object)->object_class;
  return c != nullptr ? c->name : nullptr;
}

// An unnamed class reads as a missing one in reports.
const char* ReportedObjectName(int32_t index) {
  const char* name = Object_GetName(index);
  return name != nullptr ? name : "<undefined>";
}

// Returns -1 when there is no current room, so a missing room is told apart from an empty one,
// which gives 0.
int32_t RoomInstanceCount() {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  return room != nullptr ? room->active.count : -1;
}

// Each row pairs a chunk tag with its table's callbacks. The OBJT row gives no last callback, and
// the PATH row gives null for its third.
constexpr ChunkHandler kChunkRows[] = {
    {"PATH", Path_Reset, Path_Load, nullptr, Path_FreeAll},
    {"TMLN", TimeLine_Init, TimeLine_Load, TimeLine_Prepare, TimeLine_Free},
    {"OBJT", Object_Init, Object_Load, Object_Prepare},
};

}  // namespace

void Instances_InstallServices() {
  g_ErrorServices.object_name = ReportedObjectName;
  g_ErrorServices.timeline_name = TimeLine_GetName;
  ChunkHandlers_Register(kChunkRows);
  // The initialisation is positional, so these entries must keep the order of the service table's
  // fields.
  g_TargetServices = {Instance_FindFirst, ForEach,
                      FindActive,         LinkForWith,
                      IsLive,             Object_GetName,
                      InstanceId,         InstanceObjectName,
                      Variable_GetFromTarget,
                      Variable_SetOnTarget,
                      RoomInstanceCount};
}
