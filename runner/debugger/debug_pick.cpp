// Picking an instance with the mouse while a debugger is connected: a
// press of the left button names the first instance under it.
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room.h"

void Debug_PickInstance() {
  DebugLinkState& link = g_DebugLink;
  if (g_DebugInput.left_button == nullptr) return;
  int32_t x = 0;
  int32_t y = 0;
  const bool down = g_DebugInput.left_button(&x, &y);
  if (down == link.lastMouseState) return;
  link.lastMouseState = down;
  if (!down) return;
  link.pickedInstance = -1;
  if (g_CurrentRoom == nullptr) return;
  for (CInstance* instance = g_CurrentRoom->active.head; instance != nullptr;
       instance = instance->room_next) {
    if ((instance->instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) != 0) {
      continue;
    }
    if (instance->CollisionPoint(float(x), float(y), true)) {
      link.pickedInstance = instance->id;
      return;
    }
  }
}
