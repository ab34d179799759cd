// Making, moving and destroying layers, and adding, moving and removing
// elements.
#include <cmath>

#include "runner/base/memory_manager.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/layer_links.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_tiles.h"
#include "runner/world/rooms/room.h"

namespace {

// Element instance id that no destruction reaches.
constexpr int32_t kNeverDestroyed = -14;

bool IsPresentActiveInstance(const CLayerElement* e) {
  // Used to find the leading run of live instances at the head of a layer, which non-instance
  // elements are inserted after.
  if (e->kind != LAYER_ELEMENT_INSTANCE) return false;
  const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
  return instance != nullptr && !instance->IsDeactivated();
}

CLayer* NewLayerAt(CRoom* room, int32_t depth) {
  // The layer comes from the pool with its pooled values. It is not yet linked or mapped; the
  // caller inserts it.
  CLayer* layer = LayerManager_NewLayer();
  layer->id = LayerManager_NewLayerId();
  layer->depth = depth;
  return layer;
}

void MoveAfter(CRoom* room, CLayer* layer, CLayer* after) {
  // LayerList_InsertAfter expects a layer outside the list, so the layer is unlinked first. A null
  // `after` puts it at the head.
  LayerList_Unlink(&room->layers, layer);
  LayerList_InsertAfter(&room->layers, after, layer);
}

// The moving layer's elements join the end of `into`'s list, keeping their
// ids and map entries; the moving layer goes back to its pool.
void MergeInto(CRoom* room, CLayer* moving, CLayer* into) {
  // Each element and its instance are retargeted before the splice, because the moving list is
  // cleared afterwards.
  for (CLayerElement* e = moving->elements.head; e != nullptr; e = e->next) {
    e->layer = into;
    if (CLayerInstanceElement* i = AsInstanceElement(e)) {
      if (i->instance != nullptr) i->instance->layer = into->id;
    }
  }
  LayerElementList& to = into->elements;
  LayerElementList& from = moving->elements;
  // Splices the whole list onto into's tail in one step. For example, into with 3 elements and
  // moving with 2 gives into 5, and into's tail becomes moving's old tail. The moving list is then
  // emptied so it no longer names elements that now belong to into.
  if (from.head != nullptr) {
    from.head->previous = to.tail;
    (to.tail != nullptr ? to.tail->next : to.head) = from.head;
    to.tail = from.tail;
    to.count += from.count;
    from = LayerElementList{};
  }
  // The spliced elements land after into's own, so deactivated instances may no longer be at the
  // end. This call restores that order.
  into->MoveDeactivatedInstancesToEnd();
  LayerList_Unlink(&room->layers, moving);
  room->layer_map.Remove(moving->id, moving);
  LayerManager_FreeLayer(moving);
}

// The element's own data goes; the record itself is given back by the
// caller.
void FreeElementData(CLayerElement* element) {
  // Only background, legacy tile and tilemap elements own blocks here. Legacy tiles also give back
  // their tile blocks. Other kinds have nothing to free.
  switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
      auto* b = static_cast<CLayerBackgroundElement*>(element);
      MM_Free(b->data);
      b->data = nullptr;
      break;
    }
    case LAYER_ELEMENT_OLD_TILES: {
      auto* t = static_cast<CLayerOldTilesElement*>(element);
      MM_Free(t->tile_data);
      t->tile_data = nullptr;
      LayerManager_FreeOldTileBlocks(nullptr, t);
      break;
    }
    case LAYER_ELEMENT_TILEMAP: {
      auto* t = static_cast<CLayerTilemapElement*>(element);
      MM_Free(t->cells);
      t->cells = nullptr;
      break;
    }
    default: break;
  }
}

}  // namespace

CLayer* LayerManager_CreateLayer(CRoom* room, int32_t depth, const char* name) {
  if (room == nullptr) return nullptr;
  CLayer* layer = NewLayerAt(room, depth);
  layer->SetName(name);
  LayerManager_InsertLayer(room, layer);
  return layer;
}

CLayer* LayerManager_CreateDynamicLayer(CRoom* room, int32_t depth) {
  if (room == nullptr) return nullptr;
  CLayer* layer = NewLayerAt(room, depth);
  layer->dynamic = true;
  LayerManager_InsertLayer(room, layer);
  return layer;
}

void LayerManager_InsertLayer(CRoom* room, CLayer* layer) {
  if (room == nullptr || layer == nullptr) return;
  CLayer* before = room->layers.head;
  while (before != nullptr && before->depth <= layer->depth) before = before->next;
  LayerList_InsertAfter(&room->layers, before != nullptr ? before->previous : room->layers.tail,
                        layer);
  room->layer_map.Insert(layer->id, layer);
}

void LayerManager_SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
  // An unchanged depth returns at once, so the layer's position is left exactly as it is.
  if (room == nullptr || layer == nullptr || layer->depth == depth) return;
  const bool lowered = depth < layer->depth;
  layer->depth = depth;
  if (lowered) {
    CLayer* after = layer->previous;
    while (after != nullptr && !(after->depth < depth)) after = after->previous;
    if (after != nullptr && after == layer->previous) return;
    MoveAfter(room, layer, after);
    return;
  }
  // Raising walks forward. A layer of equal depth is passed, or merged into when merge is on and
  // both layers are dynamic. The first deeper layer stops the walk.
  for (CLayer* l = layer->next; l != nullptr; l = l->next) {
    if (l->depth > depth) {
      // If the layer already sits directly before that deeper layer, nothing moves.
      if (l->previous != layer) MoveAfter(room, layer, l->previous);
      return;
    }
    if (l->depth == depth && merge && l->dynamic && layer->dynamic) {
      MergeInto(room, layer, l);
      return;
    }
  }
  if (room->layers.tail != layer) MoveAfter(room, layer, room->layers.tail);
}

void LayerManager_DestroyLayer(CRoom* room, int32_t layer_id) {
  CLayer* layer = LayerManager_GetLayerById(room, layer_id);
  if (layer == nullptr || layer->being_destroyed) return;
  // The flag stops re-entry. Destroying instances runs their events, which may ask to destroy this
  // same layer again. The flag stays set until the pool resets the record.
  layer->being_destroyed = true;
  // The head is re-read on each pass, so elements added by events during the loop are removed too.
  while (layer->elements.head != nullptr) {
    LayerManager_RemoveElement(room, layer, layer->elements.head, true);
  }
  LayerList_Unlink(&room->layers, layer);
  room->layer_map.Remove(layer->id, layer);
  LayerManager_FreeLayer(layer);
}

void LayerManager_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool at_tail) {
  if (room == nullptr || layer == nullptr || element == nullptr) return;
  LayerElementList* list = &layer->elements;
  if (at_tail) {
    ElementList_Append(list, element);
  } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
    ElementList_InsertAfter(list, nullptr, element);
  } else {
    // Non-instance elements go after the leading run of live instances. For example, with [A, B,
    // S] where A and B are active instances and S is a sprite, a new sprite goes between B and S.
    CLayerElement* after = nullptr;
    for (CLayerElement* e = list->head; e != nullptr && IsPresentActiveInstance(e); e = e->next) {
      after = e;
    }
    ElementList_InsertAfter(list, after, element);
  }
  element->layer = layer;
  // The element map is keyed by element id and the instance map by instance id. Both must be set
  // before insertion.
  room->element_map.Insert(element->id, element);
  if (CLayerInstanceElement* i = AsInstanceElement(element)) {
    room->instance_element_map.Insert(i->instance_id, i);
  }
}

int32_t LayerManager_AddElement(CRoom* room, CLayer* layer, CLayerElement* element,
                                bool resolve_now) {
  if (room == nullptr || layer == nullptr || element == nullptr) return -1;
  // The id is assigned before insertion because the maps key on it.
  element->id = LayerManager_NewElementId();
  LayerManager_InsertElement(room, layer, element, false);
  if (resolve_now) LayerManager_ResolveElement(room, layer, element);
  return element->id;
}

int32_t LayerManager_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element,
                                       bool resolve_now, bool dynamic_only) {
  if (room == nullptr || element == nullptr) return -1;
  CLayer* layer = nullptr;
  // Layers are kept in ascending depth, so the walk stops at the first deeper layer.
  for (CLayer* l = room->layers.head; l != nullptr && l->depth <= depth; l = l->next) {
    if (l->depth == depth && (!dynamic_only || l->dynamic)) {
      layer = l;
      break;
    }
  }
  if (layer == nullptr) {
    // On this path the element is neither inserted nor given an id; it stays with the caller.
    if (!dynamic_only) return -1;
    layer = LayerManager_CreateDynamicLayer(room, depth);
  }
  return LayerManager_AddElement(room, layer, element, resolve_now);
}

void LayerManager_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element,
                                bool destroy_instances) {
  if (room == nullptr || layer == nullptr || element == nullptr) return;
  // The element is forgotten by the index first. Run-time state is released only for resolved
  // elements.
  LayerIndex_ForgetElement(room, element);
  if (element->resolved) LayerManager_ReleaseElementState(room, element);
  int32_t destroyed_id = -1;
  if (CLayerInstanceElement* i = AsInstanceElement(element)) {
    if (i->instance != nullptr) {
      i->instance->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
      i->instance->layer = -1;
    }
    // destroyed_id stays -1 unless instances are to be destroyed and the id is not the reserved
    // one.
    if (destroy_instances && i->instance_id != kNeverDestroyed) destroyed_id = i->instance_id;
  }
  FreeElementData(element);
  // The element is unlinked from its recorded layer, not from the `layer` argument.
  if (element->layer != nullptr) ElementList_Unlink(&element->layer->elements, element);
  LayerManager_FreeElement(element);
  // Only once the element is gone: the Destroy and Clean-up events may
  // change the layer.
  if (CInstance* instance = Instance_FindByID(destroyed_id)) {
    // Only an instance that is still active is destroyed.
    if (instance->IsActive()) instance->Destroy();
  }
}

void LayerManager_RemoveElementById(CRoom* room, int32_t element_id, bool destroy_empty_dynamic,
                                    bool destroy_instances) {
  CLayer* layer = nullptr;
  CLayerElement* element = LayerManager_GetElementById(room, element_id, &layer);
  if (element == nullptr) return;
  // The layer id is kept because the destroyed instance's events may free the layer. Looking it up
  // again by id avoids using a stale pointer.
  const int32_t layer_id = layer != nullptr ? layer->id : -1;
  LayerManager_RemoveElement(room, layer, element, destroy_instances);
  layer = LayerManager_GetLayerById(room, layer_id);
  if (destroy_empty_dynamic && layer != nullptr && layer->dynamic && layer->elements.count == 0) {
    LayerManager_DestroyLayer(room, layer->id);
  }
}

void LayerManager_MoveElement(CRoom* room, CLayerElement* element, CLayer* target) {
  if (room == nullptr || element == nullptr || target == nullptr || element->layer == target) {
    return;
  }
  // The element is unlinked here and relinked by LayerManager_InsertElement, which also re-enters
  // it in the maps under its unchanged id.
  if (element->layer != nullptr) ElementList_Unlink(&element->layer->elements, element);
  CLayerInstanceElement* i = AsInstanceElement(element);
  if (i != nullptr && i->instance != nullptr) {
    i->instance->layer = target->id;
    i->instance->instance_flags |= INSTANCE_FLAG_ON_LAYER;
  }
  LayerManager_InsertElement(room, target, element, false);
  // LayerManager_InsertElement puts instance elements at the head, so the reorder then sends a
  // deactivated instance's element to the tail.
  if (i != nullptr) LayerManager_ReorderInstanceElement(room, i->instance);
}
