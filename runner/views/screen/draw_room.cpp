// The room's content for one view.
#include "runner/views/screen/draw_room.h"

#include <algorithm>

#include "runner/base/profiler.h"
#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/particles/particle_draw.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/draw_sequence.h"
#include "runner/views/screen/draw_tilemap.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/room.h"

namespace {

// Set on an instance, this flag bit keeps Layer_DrawInstance from drawing it.
constexpr uint32_t kNotDrawnByLayers = 0x10000;
// Layer_DrawInstance draws only when, of these four bits, VISIBLE alone is set: a visible instance
// that is also deleted, deactivated or flagged fails the test.
constexpr uint32_t kLayerDrawMask = kNotDrawnByLayers | INSTANCE_FLAG_DELETED |
                                    INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE;
// Rooms without layers cap the draw depth they pass to Layer_SetCurrentDrawDepth at this value: an
// instance at depth 15000 is drawn at 11000.
constexpr float kLegacyDepthLimit = 11000.0f;
// Particle depths at or below it are used up.
constexpr float kNoParticles = -1e8f;

// The rectangle (x, y)-(x + w, y + h) meets the visible one, edges
// included.
bool Touches(const DrawRect& rect, float x, float y, float w, float h) {
  // Taking min and max of each edge pair lets a negative width or height through: x 10 with w -4
  // spans 6 to 10.
  const float x2 = x + w;
  const float y2 = y + h;
  return float(rect.right) >= std::min(x, x2) && float(rect.bottom) >= std::min(y, y2) &&
         std::max(x, x2) >= float(rect.left) && std::max(y, y2) >= float(rect.top);
}

// NaN fails the a >= 0 test and gives 0, as do negatives; values above 255 saturate; 0.5 gives
// 127.5, truncated to 127.
uint32_t AlphaByte(float alpha) {
  const float a = alpha * 255.0f;
  if (!(a >= 0.0f)) return 0;
  return a > 255.0f ? 0xFF : uint32_t(int32_t(a));
}

// The whole current viewport in one colour, whatever the matrices.
void FillViewport(uint32_t colour) {
  // The three matrices are saved and set to identity, so the strip's corners at -1 and 1 in clip
  // space cover the whole viewport.
  Matrix world;
  Matrix view;
  Matrix projection;
  GR_D3D_GetMatrix(MATRIX_WORLD, &world);
  GR_D3D_GetMatrix(MATRIX_VIEW, &view);
  GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_D3D_SetMatrices(&identity, &identity, &identity);
  GPUStateStack_Push(&g_RenderState);
  RenderState_Set(&g_RenderState, RS_CULLMODE, 0);
  // Four vertices of 16 bytes each. If allocation fails, nothing is drawn, but the matrices and
  // states are still put back.
  auto* v = static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 16, 4));
  if (v != nullptr) {
    const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    for (int32_t k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], 1.0f, colour};
  }
  // The flush has to come before the matrices are restored, so that the queued strip is drawn
  // under the identity matrices.
  GR_D3D_FlushVerts();
  GR_D3D_SetMatrices(&world, &view, &projection);
  GPUStateStack_Pop(&g_RenderState);
}

// The room's background slots of one plane, tiled over the visible
// rectangle.
void DrawBackgroundSlots(const DrawRect& rect, const CRoom* room, bool foreground) {
  // Only slots on the asked-for plane and with a background that exists are drawn; each is tiled
  // over the visible rectangle.
  for (const RoomBackground& slot : room->backgrounds) {
    if (!slot.visible || slot.foreground != foreground) continue;
    CBackground* background = Background_Get(slot.index);
    if (background == nullptr) continue;
    background->DrawTiled(slot.x, slot.y, slot.xscale, slot.yscale, slot.htiled, slot.vtiled,
                          float(rect.left), float(rect.top), float(rect.right - rect.left),
                          float(rect.bottom - rect.top), slot.blend, slot.alpha);
  }
}

}  // namespace

// The visible rectangle is stored and the view bounds invalidated before anything else, so culling
// during this view uses this rectangle; this happens even when there is no room.
void View_DrawRoom(const DrawRect& rect) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_DRAW_THE_ROOM);
  ViewState& state = g_ViewState;
  state.visible_left = rect.left;
  state.visible_top = rect.top;
  state.visible_right = rect.right;
  state.visible_bottom = rect.bottom;
  GR_D3D_InvalidateViewBounds();
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  // Depth and stencil are cleared when forced or when the room asks for it. Colour is cleared only
  // when the room shows its background colour, which is made opaque. With neither, there is no
  // clear.
  int32_t flags = g_DrawStates.force_draw_depth || room->clear_display ? CLEAR_DEPTH_STENCIL : 0;
  uint32_t colour = 0;
  if (room->show_background_colour) {
    colour = room->background_colour | 0xFF000000u;
    flags |= CLEAR_COLOUR;
  }
  if (flags != 0) GR_D3D_Clear(colour, 1.0f, 0, flags | 6);
  // Draw Begin runs before any content and Draw End after all of it, in both the layered and the
  // legacy path.
  View_RunDrawEvent(rect, EVENT_DRAW, DRAW_EVENT_BEGIN);
  if (room->layers.count > 0) {
    View_DrawRoomLayers(rect);
  } else {
    // Back background slots are drawn at depth 12000, foreground slots at -12000, and the depth is
    // left at -13000 afterwards.
    Layer_SetCurrentDrawDepth(12000.0f);
    DrawBackgroundSlots(rect, room, false);
    // Any tiles need the full three-way merge. Instances with particles use the merge without
    // tiles. Instances alone use the plain walk. A room with neither still goes through
    // View_DrawLegacyAll, which then draws only particles.
    const bool instances = room->active.head != nullptr;
    if (room->tile_count > 0) {
      View_DrawLegacyAll(rect);
    } else if (instances && ParticleSystem_MaxDepth() > -1e9f) {
      View_DrawLegacyInstancesAndParticles();
    } else if (instances) {
      View_DrawLegacyInstances();
    } else {
      View_DrawLegacyAll(rect);
    }
    Layer_SetCurrentDrawDepth(-12000.0f);
    DrawBackgroundSlots(rect, room, true);
    Layer_SetCurrentDrawDepth(-13000.0f);
  }
  View_RunDrawEvent(rect, EVENT_DRAW, DRAW_EVENT_END);
}

// The next layer is read before this layer's scripts and elements run.
void View_DrawRoomLayers(const DrawRect& rect) {
  CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  // The list runs in ascending depth: the deepest layer is drawn first.
  for (CLayer *layer = room->layers.tail, *previous; layer != nullptr; layer = previous) {
    previous = layer->previous;
    if (!layer->visible) continue;
    // For each layer the order is: depth, shader, begin script, elements head to tail, end script,
    // then shader reset.
    Layer_ApplyDrawDepth(layer);
    Layer_SetShader(layer->shader);
    Layer_RunScript(layer->id, &layer->begin_script, EVENT_DRAW, DRAW_EVENT_DRAW);
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      bool stop = false;
      switch (e->kind) {
        case LAYER_ELEMENT_BACKGROUND: Layer_DrawBackground(rect, layer, e); break;
        case LAYER_ELEMENT_INSTANCE: {
          const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
          // Elements of deactivated instances are kept at the layer's tail.
          if (instance != nullptr && instance->IsDeactivated()) {
            // The first deactivated instance ends this layer's element walk. The end script and
            // shader reset still run.
            stop = true;
          } else {
            Layer_DrawInstance(rect, layer, e);
          }
          break;
        }
        case LAYER_ELEMENT_OLD_TILES: Layer_DrawOldTiles(rect, layer, e); break;
        case LAYER_ELEMENT_SPRITE: Layer_DrawSprite(rect, layer, e); break;
        case LAYER_ELEMENT_TILEMAP:
          // Tilemaps are drawn here with all three extra values at zero.
          View_DrawTilemap(rect, layer, static_cast<const CLayerTilemapElement*>(e), 0.0f, 0.0f,
                           0.0f);
          break;
        case LAYER_ELEMENT_PARTICLE_SYSTEM:
          ParticleSystem_DrawElement(static_cast<const CLayerParticleSystemElement*>(e)->system_id);
          break;
        case LAYER_ELEMENT_TILE: Layer_DrawTile(rect, layer, e); break;
        case LAYER_ELEMENT_SEQUENCE: Layer_DrawSequence(rect, layer, e); break;
        default: break;
      }
      if (stop) break;
    }
    Layer_RunScript(layer->id, &layer->end_script, EVENT_DRAW, DRAW_EVENT_DRAW);
    Layer_ResetShader(layer->shader);
  }
  // A single flush follows all the layers.
  GR_D3D_FlushVerts();
}

// With no sprite, the layer is a solid fill. For example, blend 0x00FF00 at alpha 0.5 fills with
// 0x7F00FF00.
void Layer_DrawBackground(const DrawRect& rect, const CLayer* layer, const CLayerElement* element) {
  const LayerBackgroundData* data = static_cast<const CLayerBackgroundElement*>(element)->data;
  if (data == nullptr || !data->visible) return;
  CSprite* sprite = Sprite_Get(data->sprite_index);
  if (sprite == nullptr) {
    FillViewport((uint32_t(data->blend) & 0xFFFFFFu) | AlphaByte(data->alpha) << 24);
    return;
  }
  float xscale = data->xscale;
  float yscale = data->yscale;
  const CRoom* room = g_CurrentRoom;
  // Stretching scales the sprite to the room's size, guarded against zero-sized sprites: a
  // 1024-wide room over a 256-wide sprite gives xscale 4.
  if (data->stretch && room != nullptr && sprite->width > 0 && sprite->height > 0) {
    xscale = float(room->width) / float(sprite->width);
    yscale = float(room->height) / float(sprite->height);
  }
  // The origin is zeroed for the tiled draw, so tiling starts at the layer's offset. It is put
  // back straight after.
  const int32_t x_origin = sprite->x_origin;
  const int32_t y_origin = sprite->y_origin;
  sprite->x_origin = 0;
  sprite->y_origin = 0;
  sprite->DrawTiled(int32_t(data->image_index), layer->x_offset, layer->y_offset, xscale, yscale,
                    data->htiled, data->vtiled, float(rect.left), float(rect.top),
                    float(rect.right - rect.left), float(rect.bottom - rect.top),
                    uint32_t(data->blend), data->alpha);
  sprite->x_origin = x_origin;
  sprite->y_origin = y_origin;
}

// The instance must exist, pass kLayerDrawMask and have an object before the default draw runs.
void Layer_DrawInstance(const DrawRect&, const CLayer*, const CLayerElement* element) {
  CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
  if (instance == nullptr || (instance->instance_flags & kLayerDrawMask) != INSTANCE_FLAG_VISIBLE ||
      instance->object_class == nullptr) {
    return;
  }
  View_DefaultDraw(instance);
}

// Old tiles sit in linked blocks. Each block holds used entries, capped at OLD_TILE_BLOCK_SIZE.
// Invisible tiles, tiles with no sprite and tiles outside the visible rectangle are skipped.
void Layer_DrawOldTiles(const DrawRect& rect, const CLayer* layer, const CLayerElement* element) {
  const auto* tiles = static_cast<const CLayerOldTilesElement*>(element);
  for (const OldTileBlock* block = tiles->blocks.head; block != nullptr; block = block->next) {
    for (int32_t k = 0; k < block->used && k < OLD_TILE_BLOCK_SIZE; ++k) {
      const OldTileEntry& t = block->entries[k];
      if (!t.visible) continue;
      CSprite* sprite = Sprite_Get(t.background);
      if (sprite == nullptr ||
          !Touches(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale)) {
        continue;
      }
      // Frame 0 of the sprite is drawn. The tile's left, top, width and height pick the source
      // part, which is drawn at the layer offset plus the tile's position.
      sprite->DrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height),
                       layer->x_offset + t.x, layer->y_offset + t.y, t.xscale, t.yscale,
                       uint32_t(t.blend), t.alpha);
    }
  }
}

// Sprite elements are drawn with no culling and no visibility test here.
void Layer_DrawSprite(const DrawRect&, const CLayer* layer, const CLayerElement* element) {
  const auto* e = static_cast<const CLayerSpriteElement*>(element);
  CSprite* sprite = Sprite_Get(e->sprite_index);
  if (sprite == nullptr) return;
  sprite->DrawExt(e->image_index, layer->x_offset + e->x, layer->y_offset + e->y, e->xscale,
                  e->yscale, e->angle, uint32_t(e->blend), e->alpha);
}

// Same rules as one old tile: hidden, missing or off-view tiles are skipped.
void Layer_DrawTile(const DrawRect& rect, const CLayer* layer, const CLayerElement* element) {
  const auto* e = static_cast<const CLayerTileElement*>(element);
  if (!e->visible) return;
  CSprite* sprite = Sprite_Get(e->sprite_index);
  if (sprite == nullptr ||
      !Touches(rect, e->x, e->y, float(e->width) * e->xscale, float(e->height) * e->yscale)) {
    return;
  }
  sprite->DrawPart(0, float(e->left), float(e->top), float(e->width), float(e->height),
                   layer->x_offset + e->x, layer->y_offset + e->y, e->xscale, e->yscale,
                   uint32_t(e->blend), e->alpha);
}

// Three streams are merged: instances from the list tail backwards through room_previous, tiles by
// index, and particle depths stepped down through ParticleSystem_NextDepthBelow. The loop ends
// only when all three are used up.
void View_DrawLegacyAll(const DrawRect& rect) {
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  // The streams run deepest first; at equal depths an instance goes before
  // particles and a tile, particles before a tile.
  CInstance* instance = room->active.tail;
  int32_t tile = 0;
  float particles = ParticleSystem_MaxDepth();
  for (;;) {
    while (instance != nullptr && !View_InstanceDrawable(instance)) {
      instance = instance->room_previous;
    }
    while (tile < room->tile_count && !room->tiles[tile].visible) ++tile;
    if (instance == nullptr && tile >= room->tile_count && particles <= kNoParticles) break;
    // Particles win only when strictly deeper than the instance and at least as deep as the tile.
    // At instance, particles and tile all at depth 100, the instance goes first, then the
    // particles, then the tile.
    if (particles > kNoParticles && (instance == nullptr || particles > instance->depth) &&
        (tile >= room->tile_count || particles >= room->tiles[tile].depth)) {
      Layer_SetCurrentDrawDepth(std::min(kLegacyDepthLimit, particles));
      ParticleSystem_DrawAtDepth(particles);
      particles = ParticleSystem_NextDepthBelow(particles);
      continue;
    }
    if (instance != nullptr &&
        (tile >= room->tile_count || room->tiles[tile].depth <= instance->depth)) {
      // The previous instance is read before the draw event runs.
      CInstance* previous = instance->room_previous;
      Layer_SetCurrentDrawDepth(std::min(instance->depth, kLegacyDepthLimit));
      View_DefaultDraw(instance);
      instance = previous;
      continue;
    }
    // The tile index advances even when the tile is culled or its background is missing.
    const RoomTile& t = room->tiles[tile++];
    Layer_SetCurrentDrawDepth(std::min(kLegacyDepthLimit, t.depth));
    CBackground* background = Background_Get(t.background);
    if (background != nullptr &&
        Touches(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale)) {
      background->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y,
                           t.xscale, t.yscale, t.blend, t.alpha);
    }
  }
  GR_D3D_FlushVerts();
}

// Two-way merge of instances and particles, with the same tie rule as View_DrawLegacyAll: on equal
// depths the instance goes first.
void View_DrawLegacyInstancesAndParticles() {
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  CInstance* instance = room->active.tail;
  float particles = ParticleSystem_MaxDepth();
  for (;;) {
    while (instance != nullptr && !View_InstanceDrawable(instance)) {
      instance = instance->room_previous;
    }
    if (instance == nullptr && particles <= kNoParticles) break;
    if (particles > kNoParticles && (instance == nullptr || particles > instance->depth)) {
      if (g_DrawStates.force_draw_depth) {
        Layer_SetCurrentDrawDepth(std::min(kLegacyDepthLimit, particles));
      }
      ParticleSystem_DrawAtDepth(particles);
      particles = ParticleSystem_NextDepthBelow(particles);
      continue;
    }
    CInstance* previous = instance->room_previous;
    if (g_DrawStates.force_draw_depth) {
      Layer_SetCurrentDrawDepth(std::min(instance->depth, kLegacyDepthLimit));
    }
    View_DefaultDraw(instance);
    instance = previous;
  }
}

void View_DrawLegacyInstances() {
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  // The previous instance is read before the instance is drawn.
  for (CInstance *i = room->active.tail, *previous; i != nullptr; i = previous) {
    previous = i->room_previous;
    if (!View_InstanceDrawable(i)) continue;
    if (g_DrawStates.force_draw_depth) {
      Layer_SetCurrentDrawDepth(std::min(i->depth, kLegacyDepthLimit));
    }
    View_DefaultDraw(i);
  }
}
