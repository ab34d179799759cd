// The per-frame layer update of the current room: layers move by their
// speeds, and backgrounds, sprites and tilemaps on them animate.
#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/foundation/game_header_flags.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_sprite_services.h"
#include "runner/rooms/layer.h"
#include "runner/rooms/layer_services.h"
#include "runner/rooms/room.h"

namespace {

// Speed type 1 counts frames per game frame, any other frames per second.
// The index wraps once by the sprite's frame count (0 for no sprite).
void AdvanceImage(float* index, float speed, int32_t speed_type, int32_t sprite, double fps) {
  if (speed_type == 1) {
    *index += speed;
  } else if (fps != 0.0) {
    *index += float(double(speed) / fps);
  }
  InstanceSprite s;
  const float frames = g_InstanceSpriteServices.find(sprite, &s) ? float(s.frame_count) : 0.0f;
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
        AdvanceImage(&s->image_index, s->image_speed, s->image_speed_type, s->sprite_index, fps);
      } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
        AdvanceTiles(static_cast<CLayerTilemapElement*>(e), fps);
      } else if (e->kind == LAYER_ELEMENT_INSTANCE) {
        const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance != nullptr && instance->IsDeactivated()) break;
      }
    }
  }
}
