// Gesture events: posting, target collection and delivery.
#include "runner/input/devices/gesture_events.h"

#include <cmath>
#include <cstring>

#include "runner/base/hook_tables.h"
#include "runner/base/linked_list.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/os_services.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_list_walk.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_lists.h"

// The recognisers read these at each use, so a setter's change affects gestures already in
// progress.
GestureSettings g_GestureSettings;

namespace {

void DisplayDpi(float* x, float* y) {
  *x = Platform_GetDisplayDpiX();
  *y = Platform_GetDisplayDpiY();
}

// The services at start-up, the default the hook table restores, and what GestureEvents_Reset puts
// back.
constexpr GestureServices kDefaultServices = {Timing_Time, DisplayDpi};

// kind and map of -1 mean none. targets is a block from MM_Alloc that only Gesture_FreeEvents
// frees.
struct GestureEvent {
  int32_t kind = -1;
  int32_t map = -1;
  // The serial of the map the handle named when posted: a handler may
  // destroy the map and a new one take its slot (and address), which must
  // outlive this event. 0: none.
  uint64_t map_serial = 0;
  int32_t* targets = nullptr;
  int32_t target_count = 0;
};

// The posted GestureEvent pointers, in posting order. Dispatch reads them and Gesture_FreeEvents
// empties the list.
SLinkedList g_pending;

struct CollectState {
  int32_t** targets;
  int32_t* count;
  // kept stays at the count the caller passed in, so ids added during the same walk are not
  // checked against each other.
  int32_t kept;  // entries on entry that an append must not repeat
  float room_x;
  float room_y;
};

// An instance is kept when its collision covers the room point and its id is not among the first
// kept entries. Each hit grows the array by one entry. For example, after the pinch-in pass has
// stored 3 ids, a pinch-out walk skips any of those 3 and appends new ones at index 3 onward.
void CollectOne(CInstance* instance, void* data) {
  auto* state = static_cast<CollectState*>(data);
  if (!g_InputServices.collision_point(instance, state->room_x, state->room_y)) return;
  for (int32_t i = 0; i < state->kept; ++i) {
    if ((*state->targets)[i] == instance->id) return;
  }
  const int32_t n = *state->count;
  *state->targets = static_cast<int32_t*>(
      MM_ReAlloc(*state->targets, size_t(n + 1) * sizeof(int32_t)));
  (*state->targets)[n] = instance->id;
  *state->count = n + 1;
}

struct GlobalDelivery {
  int32_t number;
};

// The instance is both self and other, and the number is the global form.
void DeliverGlobal(CInstance* instance, void* data) {
  Event_Perform(instance, instance, EVENT_GESTURE, static_cast<GlobalDelivery*>(data)->number);
}

}  // namespace

GestureServices g_GestureServices = kDefaultServices;
// Registers g_GestureServices under the keys "now" and "dpi", so tests can replace them and the
// defaults can be restored.
const HookTable kGestureServicesHooks("g_GestureServices", g_GestureServices, kDefaultServices,
                                      {"now", "dpi"}, "now dpi",
                                      "the runtime's own clock and the display's DPI; tests "
                                      "time gestures and scale them themselves");

// For example, a flick (kind 5) is event 5, or 69 in its global form.
int32_t Gesture_EventNumber(int32_t kind, bool global) {
  if (kind < 0 || kind >= GESTURE_KINDS) return -1;
  return global ? GESTURE_GLOBAL_OFFSET + kind : kind;
}

// For example, an offset of (30, 40) pixels at 100 DPI on both axes is (0.3, 0.4) inches, which is
// 0.5 inches.
float Gesture_DistanceInches(int32_t dx, int32_t dy) {
  float dpi_x = 0;
  float dpi_y = 0;
  g_GestureServices.dpi(&dpi_x, &dpi_y);
  const float x = float(dx) / dpi_x;
  const float y = float(dy) / dpi_y;
  return std::sqrt(x * x + y * y);
}

void Gesture_CollectTargets(int32_t type, int32_t number, float x, float y, int32_t** targets,
                            int32_t* count, bool append) {
  if (targets == nullptr || count == nullptr) return;
  // Without append the old array is freed and emptied before the type and number are checked. A
  // rejected type therefore still leaves the caller with no targets.
  if (!append) {
    MM_Free(*targets);
    *targets = nullptr;
    *count = 0;
  }
  if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= EVENT_LIST_NUMBERS) return;
  int32_t room_x = 0;
  int32_t room_y = 0;
  // The window point is cut to whole pixels before the room conversion.
  IO_WindowToRoom(int32_t(x), int32_t(y), &room_x, &room_y);
  CollectState state{targets, count, append ? *count : 0, float(room_x), float(room_y)};
  EventList_Walk(type, number, CreationStamp_Take(), false, CollectOne, &state);
}

void Gesture_PostEvent(int32_t kind, int32_t map, const int32_t* targets, int32_t count) {
  auto* event = new GestureEvent;
  event->kind = kind;
  event->map = map;
  {
    DsLock lock;
    // The serial is read under the lock. A map handle that names no map leaves the serial at 0.
    if (const CDS_Map* object = DsMap_Get(map)) event->map_serial = object->serial;
  }
  // With no targets the event still reaches instances that handle the global form.
  if (targets != nullptr && count > 0) {
    event->targets = static_cast<int32_t*>(MM_Alloc(size_t(count) * sizeof(int32_t)));
    std::memcpy(event->targets, targets, size_t(count) * sizeof(int32_t));
    event->target_count = count;
  }
  g_pending.Append(event);
}

void Gesture_DispatchEvents() {
  for (SLinkedListNode* node = g_pending.head; node != nullptr; node = node->next) {
    const auto* event = static_cast<const GestureEvent*>(node->item);
    // Each event takes its own stamp. Instances made after it, including by handlers of earlier
    // events in this pass, do not receive it.
    const int64_t stamp = CreationStamp_Take();
    g_EventData = event->map;
    // A kind outside 0..12 delivers nothing, but g_EventData is still reset afterwards.
    const int32_t number = Gesture_EventNumber(event->kind, false);
    if (number >= 0) {
      for (int32_t i = 0; i < event->target_count; ++i) {
        // Targets are looked up by id at delivery, so instances destroyed or deactivated since
        // posting are passed over.
        CInstance* instance = Instance_FindByID(event->targets[i]);
        if (instance == nullptr || !instance->IsActive() || instance->stage_stamp > stamp) continue;
        if (instance->object_class == nullptr ||
            !instance->object_class->HasEvent(EVENT_GESTURE, number)) {
          continue;
        }
        Event_Perform(instance, instance, EVENT_GESTURE, number);
      }
      GlobalDelivery global{Gesture_EventNumber(event->kind, true)};
      // The global walk runs after the targeted delivery with the same stamp. An instance that
      // handles both forms gets the event twice.
      EventList_Walk(EVENT_GESTURE, global.number, stamp, false, DeliverGlobal, &global);
    }
    g_EventData = -1;
  }
}

void Gesture_FreeEvents() {
  while (g_pending.head != nullptr) {
    auto* event = static_cast<GestureEvent*>(g_pending.head->item);
    if (event->map >= 0) {
      DsLock lock;
      const CDS_Map* object = DsMap_Get(event->map);
      // A map whose slot now holds a map with a different serial was destroyed by a handler and
      // replaced, so it is left alone.
      if (object != nullptr && object->serial == event->map_serial) DsMap_DestroyIndex(event->map);
    }
    MM_Free(event->targets);
    delete event;
    // The head is removed on each round until the list is empty.
    g_pending.Remove(g_pending.head);
  }
}

void GestureEvents_Reset() {
  // Events are freed first, while the ds_map layer is still used to destroy their maps.
  Gesture_FreeEvents();
  g_GestureSettings = GestureSettings{};
  g_GestureServices = kDefaultServices;
  g_EventData = -1;
}
