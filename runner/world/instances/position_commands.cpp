// The point commands that act on every instance found at a position:
// change it into another object, or destroy it.
#include "runner/core/foundation/runtime_error.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/motion_commands.h"
#include "runner/world/instances/object_table.h"

namespace {

// Changed and destroyed instances stay in the active list until the purge
// or the deferred step, so the walk is not disturbed by what it does.
template <typename Act>
void ForEachAt(float x, float y, Act act) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return;
  for (CInstance *i = room->active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (i->CollisionPoint(x, y, true)) act(i);
  }
}

}  // namespace

void Command_PositionChange(float x, float y, int32_t object, bool perform_events) {
  if (!Object_Exists(object)) {
    VM_ReportError("Asking to change into non-existing object: %d", object);
    return;
  }
  ForEachAt(x, y, [&](CInstance* i) { Command_InstanceChange(i, object, perform_events); });
}

void Command_PositionDestroy(float x, float y) {
  ForEachAt(x, y, [](CInstance* i) { i->Destroy(); });
}
