// Copying a room: a running room is a copy of its template, with its
// layers and the instances and tiles of the template's records made anew.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_object.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"

namespace {

// Null stays null. Otherwise the room owns the new copy, which CopyFrom frees with MM_Free before
// replacing it.
char* CopyOf(const char* text) { return text != nullptr ? String_Duplicate(text) : nullptr; }

template <typename T>
T* CopyArray(const T* from, int32_t count) {
  // A zero or negative count gives null and allocates nothing. For example, 3 elements of a
  // 16-byte type copy 48 bytes.
  if (count <= 0) return nullptr;
  auto* to = static_cast<T*>(MM_Alloc(uint64_t(count) * sizeof(T)));
  std::memcpy(to, from, uint64_t(count) * sizeof(T));
  return to;
}

// The record's colour packs alpha in the top byte and the blend in the low 24 bits. For example,
// 0x80FF0000 gives blend 0xFF0000 and alpha 128/255, about 0.502.
CInstance* CreateFromRecord(const RoomInstanceRecord& r) {
  // The instance keeps the record's id, which is what created_ids and CarryList_HoldsId compare
  // against.
  auto* instance = new CInstance(float(r.x), float(r.y), r.id, r.object_index, true);
  instance->creation_code = Code_GetByIndex(r.creation_code);
  instance->precreate_code = Code_GetByIndex(r.precreate_code);
  instance->SetImageXScale(r.xscale);
  instance->SetImageYScale(r.yscale);
  instance->image_speed = r.image_speed;
  instance->SetImageIndex(float(r.image_index));
  instance->image_blend = r.colour & 0xFFFFFFu;
  instance->image_alpha = float(r.colour >> 24) / 255.0f;
  instance->SetImageAngle(r.angle);
  // This runs last, after scale, index, blend, alpha and angle are all set, so the flag sees their
  // final values.
  instance->UpdateSimpleDrawFlag();
  return instance;
}

}  // namespace

// With reset_first the room is reset even when source is null; otherwise a null source leaves the
// room exactly as it was.
void CRoom::CopyFrom(const CRoom* source, bool reset_first, bool create_instances) {
  if (reset_first) Reset();
  if (source == nullptr) return;

  MM_Free(caption);
  caption = CopyOf(source->caption);
  MM_Free(code_text);
  code_text = CopyOf(source->code_text);
  width = source->width;
  height = source->height;
  speed = source->speed;
  persistent = source->persistent;
  background_colour = source->background_colour;
  show_background_colour = source->show_background_colour;
  creation_code = source->creation_code;
  physics_enabled = source->physics_enabled;
  gravity_x = source->gravity_x;
  gravity_y = source->gravity_y;
  pixels_to_metres = source->pixels_to_metres;
  // The room's existing world is destroyed before the copy, so the room never holds two worlds.
  // With no source world the room ends up with none.
  if (physics_world != nullptr) g_PhysicsServices.destroy_world(physics_world);
  physics_world = nullptr;
  if (source->physics_world != nullptr) {
    physics_world = g_PhysicsServices.copy_world(source->physics_world);
  }
  for (int32_t k = 0; k < ROOM_SLOT_COUNT; ++k) backgrounds[k] = source->backgrounds[k];
  views_enabled = source->views_enabled;
  clear_window_before_views = source->clear_window_before_views;
  clear_display = source->clear_display;
  // Only surface_id and camera survive per slot; every other view field comes from the source.
  for (int32_t k = 0; k < ROOM_SLOT_COUNT; ++k) {
    const int32_t surface = views[k].surface_id;
    // The views keep the copy's own cameras (none in a new room): a duplicate
    // sharing its source's would lose them when the source's cameras go.
    const int32_t camera = views[k].camera;
    views[k] = source->views[k];
    views[k].surface_id = surface;
    views[k].camera = camera;
  }

  LayerManager_CopyRoomLayers(this, source);

  // A room of its own keeps copies of the records; any other room works
  // from its source's instance records.
  has_record = source->has_record;
  record_speed = source->record_speed;
  MM_Free(instance_records);
  // Instance records are always copied. Tile records are copied and turned into tiles only when
  // this room owns its records.
  instance_records = CopyArray(source->instance_records, source->instance_record_count);
  instance_record_count = source->instance_record_count;
  if (owns_record) {
    MM_Free(tile_records);
    tile_records = CopyArray(source->tile_records, source->tile_record_count);
    tile_record_count = source->tile_record_count;
    SetTilesFromRecords(tile_records, tile_record_count);
  }

  // Instances are made only when the source has records. Records with a negative object index, or
  // with an id already in the carry list, are skipped. The carried instances arrive later through
  // BringInCarried.
  if (create_instances && source->has_record) {
    MM_Free(created_ids);
    created_ids = nullptr;
    created_id_count = 0;
    if (source->instance_record_count > 0) {
      // The array is sized for every record, but created_id_count counts only the instances
      // actually made, so it can end up smaller.
      created_ids = static_cast<int32_t*>(
          MM_Alloc(uint64_t(source->instance_record_count) * sizeof(int32_t)));
    }
    for (int32_t k = 0; k < source->instance_record_count; ++k) {
      const RoomInstanceRecord& r = source->instance_records[k];
      if (r.object_index < 0 || CarryList_HoldsId(r.id)) continue;
      CInstance* instance = CreateFromRecord(r);
      CLayer* layer = LayerManager_GetLayerById(this, LayerManager_GetInstanceLayerId(this, r.id));
      LayerManager_AddInstanceToLayer(this, layer, instance);
      // Each new instance becomes a collector root and joins the depth-ordered active list and the
      // id table. It has no create events yet; RunCreationEvents runs them later.
      GC_AddGlobalRoot(instance);
      InstanceDepthList_Insert(&active, instance);
      InstanceTable_Insert(instance);
      created_ids[created_id_count++] = r.id;
    }
    SetTilesFromRecords(source->tile_records, source->tile_record_count);
  } else if (!owns_record) {
    SetTiles(source->tiles, source->tile_count);
  }

  // Live instances of the source are also duplicated. Active ones go into the depth list, while
  // deactivated ones are appended in source order with their list flag set so the room's
  // bookkeeping matches.
  for (const CInstance* from = source->active.head; from != nullptr; from = from->room_next) {
    auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
    copy->CopyFrom(from, true);
    GC_AddGlobalRoot(copy);
    InstanceDepthList_Insert(&active, copy);
    InstanceTable_Insert(copy);
  }
  for (const CInstance* from = source->deactivated.head; from != nullptr; from = from->room_next) {
    auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
    copy->CopyFrom(from, false);
    GC_AddGlobalRoot(copy);
    InstanceList_Append(&deactivated, copy);
    copy->instance_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    InstanceTable_Insert(copy);
  }
}
