// The room's instance records added at run time, its legacy tiles, the
// scrolling of its legacy background slots and the per-frame layer update:
// layers move by their speeds, and backgrounds, sprites and tilemaps on
// them animate.
#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/instances/skeleton_services.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room.h"

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object_index) {
  const int32_t count = instance_record_count + 1;
  instance_records = static_cast<RoomInstanceRecord*>(
      MM_ReAlloc(instance_records, uint64_t(count) * sizeof(RoomInstanceRecord)));
  RoomInstanceRecord& record = instance_records[instance_record_count];
  record.x = Room_TruncToInt32(x);
  record.y = Room_TruncToInt32(y);
  record.object_index = object_index;
  record.id = Room_NewInstanceId();
  // Code-table index 0 may hold another instance's creation code.
  record.creation_code = -1;
  record.precreate_code = -1;
  record.xscale = 1.0f;
  record.yscale = 1.0f;
  record.image_speed = 1.0f;
  record.image_index = 0;
  record.colour = 0xFFFFFFFFu;
  record.angle = 0.0f;
  instance_record_count = count;
  return record.id;
}

void CRoom::ClearInstanceRecords() {
  MM_Free(instance_records);
  instance_records = nullptr;
  instance_record_count = 0;
}

void CRoom::ScrollBackgrounds() {
  for (RoomBackground& b : backgrounds) {
    b.x += b.hspeed;
    b.y += b.vspeed;
  }
}

void CRoom::SortTilesByDepth() {
  for (int32_t k = 1; k < tile_count; ++k) {
    const RoomTile moving = tiles[k];
    int32_t at = k;
    for (; at > 0 && tiles[at - 1].depth < moving.depth; --at) tiles[at] = tiles[at - 1];
    tiles[at] = moving;
  }
}

void CRoom::SetTiles(const RoomTile* from, int32_t count) {
  MM_Free(tiles);
  tiles = nullptr;
  tile_count = 0;
  tile_capacity = 0;
  if (count <= 0) return;
  tiles = static_cast<RoomTile*>(MM_Alloc(uint64_t(count) * sizeof(RoomTile)));
  for (int32_t k = 0; k < count; ++k) tiles[k] = from[k];
  tile_count = count;
  tile_capacity = count;
}

void CRoom::SetTilesFromRecords(const RoomTileRecord* records, int32_t count) {
  SetTiles(nullptr, 0);
  if (count <= 0) return;
  tiles = static_cast<RoomTile*>(MM_Alloc(uint64_t(count) * sizeof(RoomTile)));
  for (int32_t k = 0; k < count; ++k) {
    const RoomTileRecord& r = records[k];
    tiles[k] = RoomTile{float(r.x),     float(r.y),        r.background,     r.left,
                        r.top,          r.width,           r.height,         float(r.depth),
                        r.id,           r.xscale,          r.yscale,         r.colour & 0xFFFFFFu,
                        float(r.colour >> 24) / 255.0f,    true};
  }
  tile_count = count;
  tile_capacity = count;
}

namespace {

// Speed type 1 counts frames per game frame, any other frames per second.
// The index wraps once by the sprite's frame count (0 for no sprite; a
// skeletal sprite's first animation).
void AdvanceImage(float* index, float speed, int32_t speed_type, int32_t sprite, double fps) {
  if (speed_type == 1) {
    *index += speed;
  } else if (fps != 0.0) {
    *index += float(double(speed) / fps);
  }
  InstanceSprite s;
  float frames = 0.0f;
  if (g_InstanceSpriteServices.find(sprite, &s) &&
      !g_InstanceSkeletonServices.sprite_frame_count(sprite, &frames)) {
    frames = float(s.frame_count);
  }
  if (*index >= frames) {
    *index -= frames;
  } else if (*index < 0.0f) {
    *index += frames;
  }
}

// The tile-animation clock runs at the tileset's frame time and wraps by
// its frames per tile; a tileset without either does not animate.
void AdvanceTiles(CLayerTilemapElement* e, double fps) {
  int64_t frame_time = 0;
  int32_t frames = 0;
  if (!g_LayerServices.tileset_animation(e->tileset_index, &frame_time, &frames)) return;
  if (frame_time <= 0 || frames <= 0 || fps == 0.0) return;
  e->frame = std::fmod(float(e->frame + (1000000.0 / double(frame_time)) / fps), float(frames));
}

}  // namespace

// Deactivated instances' elements sit at the end of their layer, so the
// first one ends the layer's walk.
void CRoom::UpdateLayers() {
  if (!g_GameHeaderFlags.newer_runtime) return;
  const double fps = FrameTimer_GetFPS(&g_FrameTimer);
  for (CLayer* layer = layers.head; layer != nullptr; layer = layer->next) {
    layer->x_offset += layer->hspeed;
    layer->y_offset += layer->vspeed;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      if (e->kind == LAYER_ELEMENT_BACKGROUND) {
        LayerBackgroundData* b = static_cast<CLayerBackgroundElement*>(e)->data;
        if (b != nullptr) {
          AdvanceImage(&b->image_index, b->image_speed, b->image_speed_type, b->sprite_index, fps);
        }
      } else if (e->kind == LAYER_ELEMENT_SPRITE) {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        if (!g_LayerServices.advance_sprite_sequence(s, fps)) {
          AdvanceImage(&s->image_index, s->image_speed, s->image_speed_type, s->sprite_index, fps);
        }
      } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
        AdvanceTiles(static_cast<CLayerTilemapElement*>(e), fps);
      } else if (e->kind == LAYER_ELEMENT_INSTANCE) {
        const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance != nullptr && instance->IsDeactivated()) break;
      }
    }
  }
}
