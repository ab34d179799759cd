// The layers across the room's life: resolving elements when the room
// starts (instances tied to their elements, legacy tile lists expanded,
// sequences started), releasing them when it ends, emptying a room of its
// layers, and copying one room's layers into another.
#include <cstdint>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/layer_links.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/layer_tiles.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr int32_t kSequenceCreate = 0;
constexpr int32_t kSequenceCleanUp = 12;

// An instance held in a deactivated list is on a layer of this room
// through its element, or belongs to a kept room it stays with.
void OfferInstance(CInstance* instance, void* room) {
  if ((instance->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0) return;
  LayerManager_AddInstance(static_cast<CRoom*>(room), instance);
}

// The first instance element on a layer of that id that holds the instance
// goes back to its pool; the room's instance-element map then names the
// element that takes the instance over.
void DropOlderElement(CRoom* room, CInstance* instance) {
  for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
    if (layer->id != instance->layer) continue;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      CLayerInstanceElement* i = AsInstanceElement(e);
      if (i == nullptr || i->instance != instance) continue;
      LayerIndex_ForgetElement(room, i);
      ElementList_Unlink(&layer->elements, i);
      LayerManager_FreeElement(i);
      return;
    }
  }
}

void ResolveInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
  CInstance* instance = Instance_FindByID(element->instance_id);
  if (instance == nullptr) return;
  if ((instance->instance_flags & INSTANCE_FLAG_ON_LAYER) != 0 && instance->layer != -1) {
    DropOlderElement(room, instance);
    room->instance_element_map.Insert(element->instance_id, element);
  }
  element->instance = instance;
  element->resolved = true;
  instance->instance_flags |= INSTANCE_FLAG_ON_LAYER;
  instance->layer = layer->id;
}

const char* SharedOrCopied(const char* name, bool owned) {
  return owned ? String_Duplicate(name) : name;
}

template <typename T>
T* NewLike(const T* source) {
  auto* copy = static_cast<T*>(LayerManager_NewElement(source->kind));
  copy->id = source->id;
  copy->name = source->name != nullptr ? SharedOrCopied(source->name, source->owns_name) : nullptr;
  copy->owns_name = source->owns_name && source->name != nullptr;
  return copy;
}

template <typename T>
T* CopyBlock(const T* from, int64_t count) {
  if (from == nullptr || count <= 0) return nullptr;
  auto* to = static_cast<T*>(MM_Alloc(uint64_t(count) * sizeof(T)));
  std::memcpy(to, from, uint64_t(count) * sizeof(T));
  return to;
}

// A copy of the element, or null for a kind that copies to nothing.
CLayerElement* CopyElement(const CLayerElement* source) {
  switch (source->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
      const auto* s = static_cast<const CLayerBackgroundElement*>(source);
      if (s->data == nullptr) return nullptr;
      CLayerBackgroundElement* c = NewLike(s);
      c->data = CopyBlock(s->data, 1);
      return c;
    }
    case LAYER_ELEMENT_INSTANCE: {
      const auto* s = static_cast<const CLayerInstanceElement*>(source);
      CLayerInstanceElement* c = NewLike(s);
      c->instance_id = s->instance_id;
      return c;
    }
    case LAYER_ELEMENT_OLD_TILES: {
      const auto* s = static_cast<const CLayerOldTilesElement*>(source);
      if (s->tile_data == nullptr && s->blocks.head == nullptr) return nullptr;
      CLayerOldTilesElement* c = NewLike(s);
      c->tile_data = CopyBlock(s->tile_data, s->tile_data_count);
      c->tile_data_count = c->tile_data != nullptr ? s->tile_data_count : 0;
      c->entry_count = s->entry_count;
      for (const OldTileBlock* from = s->blocks.head; from != nullptr; from = from->next) {
        OldTileBlock* block = LayerManager_NewOldTileBlock();
        std::memcpy(block->entries, from->entries, sizeof block->entries);
        block->used = from->used;
        block->previous = c->blocks.tail;
        (c->blocks.tail != nullptr ? c->blocks.tail->next : c->blocks.head) = block;
        c->blocks.tail = block;
        ++c->blocks.count;
      }
      c->resolved = true;
      return c;
    }
    case LAYER_ELEMENT_SPRITE: {
      const auto* s = static_cast<const CLayerSpriteElement*>(source);
      CLayerSpriteElement* c = NewLike(s);
      c->sprite_index = s->sprite_index;
      c->image_index = s->image_index;
      c->image_speed = s->image_speed;
      c->image_speed_type = s->image_speed_type;
      c->xscale = s->xscale;
      c->yscale = s->yscale;
      c->angle = s->angle;
      c->blend = s->blend;
      c->alpha = s->alpha;
      c->x = s->x;
      c->y = s->y;
      c->playhead = s->image_index;
      c->playhead_direction = 1.0f;
      return c;
    }
    case LAYER_ELEMENT_TILEMAP: {
      const auto* s = static_cast<const CLayerTilemapElement*>(source);
      CLayerTilemapElement* c = NewLike(s);
      c->tileset_index = s->tileset_index;
      c->x = s->x;
      c->y = s->y;
      c->frame = s->frame;
      c->width = s->width;
      c->height = s->height;
      c->cells = CopyBlock(s->cells, int64_t(s->width) * int64_t(s->height));
      return c;
    }
    case LAYER_ELEMENT_PARTICLE_SYSTEM: {
      const auto* s = static_cast<const CLayerParticleSystemElement*>(source);
      CLayerParticleSystemElement* c = NewLike(s);
      c->system_id = s->system_id;
      return c;
    }
    case LAYER_ELEMENT_TILE: {
      const auto* s = static_cast<const CLayerTileElement*>(source);
      CLayerTileElement* c = NewLike(s);
      c->visible = s->visible;
      c->sprite_index = s->sprite_index;
      c->x = s->x;
      c->y = s->y;
      c->width = s->width;
      c->height = s->height;
      c->xscale = s->xscale;
      c->yscale = s->yscale;
      c->reserved = s->reserved;
      c->blend = s->blend;
      c->alpha = s->alpha;
      c->left = s->left;
      c->top = s->top;
      return c;
    }
    case LAYER_ELEMENT_SEQUENCE: {
      const auto* s = static_cast<const CLayerSequenceElement*>(source);
      CLayerSequenceElement* c = NewLike(s);
      c->sequence_index = s->sequence_index;
      c->instance_index = s->instance_index;
      c->speed_scale = s->speed_scale;
      c->speed_type = s->speed_type;
      c->xscale = s->xscale;
      c->yscale = s->yscale;
      c->angle = s->angle;
      c->blend = s->blend;
      c->alpha = s->alpha;
      c->x = s->x;
      c->y = s->y;
      c->head_position = s->head_position;
      return c;
    }
    default: return nullptr;
  }
}

}  // namespace

void LayerManager_ResolveRoomLayers(CRoom* room) {
  if (!g_GameHeaderFlags.newer_runtime || room == nullptr) return;
  for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
    for (CLayerElement* e = layer->elements.head; e != nullptr;) {
      if (e->resolved) {
        e = e->next;
        continue;
      }
      LayerManager_ResolveElement(room, layer, e);
      // A sequence's create event may take the element away: start the
      // layer again (resolved elements are passed over).
      e = e->layer == layer ? e->next : layer->elements.head;
    }
  }
  InstanceTable_ForEach(OfferInstance, room);
  for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
    layer->MoveDeactivatedInstancesToEnd();
  }
}

void LayerManager_ResolveElement(CRoom* room, CLayer* layer, CLayerElement* element) {
  if (room == nullptr || layer == nullptr || element == nullptr || element->resolved) return;
  switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
      return ResolveInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
    case LAYER_ELEMENT_OLD_TILES:
      return LayerManager_BuildOldTileBlocks(room, layer,
                                             static_cast<CLayerOldTilesElement*>(element));
    case LAYER_ELEMENT_SEQUENCE:
      return LayerManager_StartSequenceElement(room, layer,
                                               static_cast<CLayerSequenceElement*>(element));
    default: element->resolved = true;
  }
}

void LayerManager_ReleaseElementState(CRoom* room, CLayerElement* element) {
  if (element == nullptr || !element->resolved) return;
  switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
      LayerManager_DetachInstanceElement(room, static_cast<CLayerInstanceElement*>(element));
      break;
    case LAYER_ELEMENT_OLD_TILES:
      LayerManager_FreeOldTileBlocks(room, static_cast<CLayerOldTilesElement*>(element));
      break;
    case LAYER_ELEMENT_SEQUENCE:
      LayerManager_StopSequenceElement(room, static_cast<CLayerSequenceElement*>(element));
      break;
    default: break;
  }
  element->resolved = false;
}

void LayerManager_DetachInstanceElement(CRoom*, CLayerInstanceElement* element) {
  if (CInstance* instance = Instance_FindByID(element->instance_id)) {
    instance->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->layer = -1;
  }
  element->instance = nullptr;
}

void LayerManager_StartSequenceElement(CRoom* room, CLayer*, CLayerSequenceElement* element) {
  const int32_t index = g_LayerServices.create_sequence_instance(element);
  if (index < 0) {
    DebugOutputConsole->Output("Couldn't create new sequence instance for layer element\n");
    return;
  }
  room->AddSequenceElementId(element->id);
  element->instance_index = index;
  g_LayerServices.sequence_lifecycle_event(index, kSequenceCreate);
  element->resolved = true;
}

void LayerManager_StopSequenceElement(CRoom* room, CLayerSequenceElement* element) {
  if (room != nullptr) room->RemoveSequenceElementId(element->id);
  g_LayerServices.sequence_lifecycle_event(element->instance_index, kSequenceCleanUp);
  g_LayerServices.remove_sequence_instance(element->instance_index);
}

namespace {

// The elements a pool hands out one after another lie a fixed distance
// apart, and a layer lists them newest first: in a large room a walk along
// a layer would wait on each. The element `steps` of those distances ahead
// in memory is asked for on the way. The last element's null link is far
// more than a page away.
constexpr uintptr_t kWalkFetchSteps = 16;

void FetchAlongWalk(const CLayerElement* e, uintptr_t steps) {
  const auto at = reinterpret_cast<uintptr_t>(e);
  const uintptr_t step = reinterpret_cast<uintptr_t>(e->next) - at;
  if (step + 4096 < 8192) __builtin_prefetch(reinterpret_cast<const void*>(at + step * steps));
}

// Releasing an instance element looks its id up in the instance table and
// writes to the instance, all far from the cache in a large room (a layer
// of this many elements on). The elements are asked for this many ahead,
// the instance half as many. Not the table's entry: asked for too, it cost
// the walk more than it saved.
constexpr int32_t kReleaseFetchFrom = 4096;
constexpr int32_t kReleaseFetchAhead = 64;

CLayerElement* Ahead(CLayerElement* e, int32_t count) {
  for (; count > 0 && e != nullptr; --count) e = e->next;
  return e;
}

const CLayerInstanceElement* ResolvedInstanceElement(const CLayerElement* e) {
  return e->resolved && e->kind == LAYER_ELEMENT_INSTANCE
             ? static_cast<const CLayerInstanceElement*>(e)
             : nullptr;
}

}  // namespace

void LayerManager_EndRoomLayers(CRoom* room) {
  if (room != nullptr) {
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
      const bool fetch = layer->elements.count >= kReleaseFetchFrom;
      CLayerElement* far = fetch ? Ahead(layer->elements.head, kReleaseFetchAhead) : nullptr;
      CLayerElement* near = fetch ? Ahead(layer->elements.head, kReleaseFetchAhead / 2) : nullptr;
      for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (far != nullptr) {
          FetchAlongWalk(far, kWalkFetchSteps);
          far = far->next;
        }
        if (near != nullptr) {
          const CLayerInstanceElement* i = ResolvedInstanceElement(near);
          if (i != nullptr && i->instance != nullptr) __builtin_prefetch(&i->instance->layer, 1);
          near = near->next;
        }
        const bool calls_out = e->resolved && e->kind == LAYER_ELEMENT_SEQUENCE;
        LayerManager_ReleaseElementState(room, e);
        // A sequence's clean-up may take other elements away: the elements
        // ahead are found again from this one.
        if (calls_out && fetch) {
          far = Ahead(e->next, kReleaseFetchAhead);
          near = Ahead(e->next, kReleaseFetchAhead / 2);
        }
      }
    }
  }
  LayerScript_ForgetInstance();
}

namespace {

void ForgetAllElements(CRoom* room) {
  room->element_map.Clear();
  room->instance_element_map.Clear();
  room->last_element = nullptr;
}

}  // namespace

void LayerManager_RemoveAllLayers(CRoom* room) {
  if (room == nullptr) return;
  // Only a started sequence calls out as its element leaves, and every
  // started one holds its id in the room's list. Without one nothing looks
  // the elements up while they go, so their index can go first in one
  // sweep: a room of many elements then ends without a scattered lookup per
  // element, and without a walk to find out.
  if (room->sequence_element_count == 0) ForgetAllElements(room);
  while (CLayer* layer = room->layers.head) {
    while (CLayerElement* e = layer->elements.head) {
      FetchAlongWalk(e, kWalkFetchSteps);
      LayerManager_RemoveElement(room, layer, e, false);
    }
    LayerList_Unlink(&room->layers, layer);
    LayerManager_FreeLayer(layer);
  }
  room->layer_map.Clear();
  ForgetAllElements(room);
}

void LayerManager_CopyRoomLayers(CRoom* room, const CRoom* source) {
  if (room == nullptr || source == nullptr) return;
  LayerManager_RemoveAllLayers(room);
  for (const CLayer* from = source->layers.head; from != nullptr; from = from->next) {
    CLayer* layer = LayerManager_NewLayer();
    layer->id = from->id;
    layer->depth = from->depth;
    layer->x_offset = from->x_offset;
    layer->y_offset = from->y_offset;
    layer->hspeed = from->hspeed;
    layer->vspeed = from->vspeed;
    layer->visible = from->visible;
    layer->SetBeginScript(&from->begin_script);
    layer->SetEndScript(&from->end_script);
    layer->shader = from->shader;
    if (layer->HasBeginScript() || layer->HasEndScript()) LayerScript_EnsureInstance();
    if (from->owns_name) {
      layer->SetName(from->name);
    } else {
      layer->name = from->name;
    }
    for (const CLayerElement* e = from->elements.head; e != nullptr; e = e->next) {
      if (CLayerElement* copy = CopyElement(e)) LayerManager_InsertElement(room, layer, copy, false);
    }
    LayerList_InsertAfter(&room->layers, room->layers.tail, layer);
    room->layer_map.Insert(layer->id, layer);
  }
}
