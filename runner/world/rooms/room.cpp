// The room object: construction, destruction, the reset to its defaults,
// its name, an owned record, and the sequence element ids; and setting the
// current room, whose instance part only the room can give.
#include "runner/world/rooms/room.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room_lifecycle.h"

namespace {

constexpr int32_t kOwnRecordSpeed = 30;

// The view defaults of a reset: everything but the surface, and the camera
// only in the layer mode.
void ResetView(RoomView* view) {
  const int32_t surface = view->surface_id;
  const int32_t camera = view->camera;
  *view = RoomView{};
  view->surface_id = surface;
  if (!g_GameHeaderFlags.newer_runtime) view->camera = camera;
}

}  // namespace

CurrentRoomPointer& CurrentRoomPointer::operator=(CRoom* room) {
  room_ = room;
  instance_room_ = room;
  return *this;
}

CRoom::CRoom() { Reset(); }

CRoom::~CRoom() {
  CRoom* previous = g_CurrentRoom;
  g_CurrentRoom = this;
  if (g_GameHeaderFlags.newer_runtime && Event_MayRun(EVENT_CLEANUP, 0, active.count)) {
    constexpr uint32_t kSkipped =
        INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT;
    for (CInstance *i = active.head, *next; i != nullptr; i = next) {
      next = i->room_next;
      if ((i->instance_flags & kSkipped) == 0) Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
  }
  CarryList_LeaveRoom(this);
  Reset();
  MM_Free(name);
  MM_Free(sequence_element_ids);
  // A room that goes while current leaves no room current.
  g_CurrentRoom = previous != this ? previous : nullptr;
}

void CRoom::Reset() {
  // The world goes while it is still the room's: the current room's world
  // releases its instances' bodies as it goes.
  if (physics_world != nullptr) g_PhysicsServices.destroy_world(physics_world);
  physics_world = nullptr;
  last_tile_index = -1;
  MM_Free(caption);
  caption = nullptr;
  speed = 30;
  width = 640;
  height = 480;
  persistent = false;
  background_colour = 0xC0C0C0;
  show_background_colour = true;
  for (RoomBackground& b : backgrounds) b = RoomBackground{};
  views_enabled = false;
  clear_window_before_views = false;
  clear_display = false;
  for (RoomView& v : views) ResetView(&v);
  MM_Free(code_text);
  code_text = nullptr;
  creation_code = nullptr;
  physics_enabled = false;
  gravity_x = 0;
  gravity_y = 0;
  pixels_to_metres = 0.0f;
  has_record = false;
  record_speed = 0;
  // The tree is built again below. Only a started sequence's clean-up, as
  // the layers go, could look at it before then; without one the instances
  // leave a dropped tree rather than each taking its entry out.
  if (sequence_element_count == 0) CollisionTree_Drop();
  DestroyAllInstances();
  FreeRecordsAndTiles();
  LayerManager_RemoveAllLayers(this);
  sequence_element_count = 0;
  CollisionTree_Rebuild(true);
  g_CollisionTreeHoldsAll = false;
}

void CRoom::CreatePhysicsWorld(int32_t update_speed) {
  physics_world = g_PhysicsServices.create_world(pixels_to_metres, update_speed, float(gravity_x),
                                                 float(gravity_y));
}

void CRoom::FreeRecordsAndTiles() {
  MM_Free(created_ids);
  created_ids = nullptr;
  created_id_count = 0;
  MM_Free(instance_records);
  instance_records = nullptr;
  instance_record_count = 0;
  MM_Free(tile_records);
  tile_records = nullptr;
  tile_record_count = 0;
  MM_Free(sequence_list);
  sequence_list = nullptr;
  sequence_list_count = 0;
  MM_Free(tiles);
  tiles = nullptr;
  tile_count = 0;
  tile_capacity = 0;
}

void CRoom::SetName(const char* text) {
  MM_Free(name);
  name = text != nullptr ? String_Duplicate(text) : nullptr;
}

void CRoom::CreateOwnRecord() {
  MM_Free(instance_records);
  instance_records = nullptr;
  instance_record_count = 0;
  MM_Free(tile_records);
  tile_records = nullptr;
  tile_record_count = 0;
  has_record = true;
  owns_record = true;
  record_speed = kOwnRecordSpeed;
}

void CRoom::AddSequenceElementId(int32_t id) {
  if (sequence_element_count == sequence_element_capacity) {
    sequence_element_capacity = sequence_element_capacity > 0 ? sequence_element_capacity * 2 : 1;
    sequence_element_ids = static_cast<int32_t*>(
        MM_ReAlloc(sequence_element_ids, uint64_t(sequence_element_capacity) * sizeof(int32_t)));
  }
  sequence_element_ids[sequence_element_count++] = id;
}

void CRoom::RemoveSequenceElementId(int32_t id) {
  for (int32_t k = 0; k < sequence_element_count; ++k) {
    if (sequence_element_ids[k] == id) {
      sequence_element_ids[k] = sequence_element_ids[--sequence_element_count];
      return;
    }
  }
}
