// Instances on layers: placing an instance by the layer it records or by
// its depth, taking it off, the place of deactivated instances' elements,
// and the move to another layer when its depth changes.
#include <cmath>

#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/layer_links.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

// Depth gap below which a dynamic layer holding only this instance moves to the new depth, instead
// of the instance changing layers.
constexpr double kDepthFollowLimit = 20.0;

bool OnLayer(const CInstance* instance) {
  return (instance->instance_flags & INSTANCE_FLAG_ON_LAYER) != 0;
}

// Only the instance's flag and layer id change; callers deal with the element themselves.
void LeaveLayer(CInstance* instance) {
  instance->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
  instance->layer = -1;
}

// Reports the mismatch only: neither the instance nor the element changes.
void IntegrityFault(int32_t instance_id, const CLayer* layer) {
  DebugOutputConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n",
                             instance_id, layer->id);
}

// The element leaves the layer and the room's index for its pool; an
// emptied dynamic layer goes too.
void RemoveFromLayer(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
  // The index entries go before the unlink and the free, so no room map names a pooled record. An
  // emptied dynamic layer is destroyed.
  LayerIndex_ForgetElement(room, element);
  ElementList_Unlink(&layer->elements, element);
  LayerManager_FreeElement(element);
  if (layer->dynamic && layer->elements.count == 0) LayerManager_DestroyLayer(room, layer->id);
}

}  // namespace

void LayerManager_AddInstance(CRoom* room, CInstance* instance) {
  if (!g_GameHeaderFlags.newer_runtime || room == nullptr || instance == nullptr ||
      OnLayer(instance)) {
    return;
  }
  // A recorded layer that still exists wins. Otherwise the instance's depth is truncated: for
  // example, 150.7 gives 150.
  CLayer* layer = instance->layer != -1 ? LayerManager_GetLayerById(room, instance->layer) : nullptr;
  if (layer == nullptr) {
    const int32_t depth = Room_TruncToInt32(instance->depth);
    // Layers run in ascending depth, so the search stops past the wanted depth. Only a dynamic
    // layer at exactly that depth is taken; a named layer at 150 is passed over.
    for (CLayer* l = room->layers.head; l != nullptr && l->depth <= depth; l = l->next) {
      if (l->dynamic && l->depth == depth) {
        layer = l;
        break;
      }
    }
    if (layer == nullptr) layer = LayerManager_CreateDynamicLayer(room, depth);
  }
  LayerManager_AddInstanceToLayer(room, layer, instance);
}

void LayerManager_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
  if (room == nullptr || layer == nullptr || instance == nullptr || OnLayer(instance)) return;
  // An indexed element whose instance is already set means a double add: a console line, and
  // nothing changes. An indexed element without an instance is reused.
  CLayerInstanceElement* element = LayerIndex_InstanceElement(room, instance->id);
  const bool existing = element != nullptr;
  if (existing && element->instance != nullptr) {
    DebugOutputConsole->Output("Attempting to add instance %d multiple times to a layer\n",
                               instance->id);
    return;
  }
  if (!existing) {
    element = static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE));
    element->id = LayerManager_NewElementId();
    element->instance_id = instance->id;
  } else if (element->layer != nullptr) {
    // A waiting element keeps its place: the instance joins its layer.
    layer = element->layer;
  }
  element->instance = instance;
  element->resolved = true;
  instance->instance_flags |= INSTANCE_FLAG_ON_LAYER;
  instance->layer = layer->id;
  // The instance takes the layer's depth, so a layer at -300 gives a depth of -300.0.
  instance->depth = float(layer->depth);
  // A new element goes to the tail when the instance sits in the deactivated list. A reused
  // element keeps its place, unless the instance is deactivated.
  if (!existing) {
    const bool at_tail = (instance->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0;
    LayerManager_InsertElement(room, layer, element, at_tail);
  } else if (instance->IsDeactivated()) {
    LayerManager_ReorderInstanceElement(room, instance);
  }
}

void LayerManager_RemoveInstance(CRoom* room, CInstance* instance) {
  // If the recorded layer no longer exists, only the instance's flag and layer id are cleared.
  if (room == nullptr || instance == nullptr || !OnLayer(instance)) return;
  if (CLayer* layer = LayerManager_GetLayerById(room, instance->layer)) {
    LayerManager_RemoveInstanceElement(room, layer, instance);
  } else {
    LeaveLayer(instance);
  }
}

void LayerManager_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance) {
  if (room == nullptr || layer == nullptr || instance == nullptr || !OnLayer(instance)) return;
  CLayerInstanceElement* element = LayerIndex_InstanceElement(room, instance->id);
  // An element on no layer is left as it is, and the instance stays flagged. An element on another
  // layer is an integrity fault, and nothing changes.
  if (element == nullptr || element->layer == nullptr) return;
  if (element->layer != layer) return IntegrityFault(instance->id, layer);
  LeaveLayer(instance);
  RemoveFromLayer(room, layer, element);
}

// Same as above, but by id alone: no instance record is touched.
void LayerManager_RemoveInstanceIdElement(CRoom* room, CLayer* layer, int32_t instance_id) {
  if (room == nullptr || layer == nullptr || instance_id == -1) return;
  CLayerInstanceElement* element = LayerIndex_InstanceElement(room, instance_id);
  if (element == nullptr || element->layer == nullptr) return;
  if (element->layer != layer) return IntegrityFault(instance_id, layer);
  RemoveFromLayer(room, layer, element);
}

void LayerManager_ReorderInstanceElement(CRoom* room, CInstance* instance) {
  if (!g_GameHeaderFlags.newer_runtime || room == nullptr || instance == nullptr ||
      !OnLayer(instance)) {
    return;
  }
  CLayer* layer = LayerManager_GetLayerById(room, instance->layer);
  CLayerInstanceElement* element = LayerIndex_InstanceElement(room, instance->id);
  // An element on another layer than the instance records is not in this
  // list: it stays where it is.
  if (layer == nullptr || element == nullptr || element->layer != layer) return;
  ElementList_Unlink(&layer->elements, element);
  // Elements of deactivated instances go to the tail and all others go to the head.
  if (instance->IsDeactivated()) {
    ElementList_Append(&layer->elements, element);
  } else {
    ElementList_InsertAfter(&layer->elements, nullptr, element);
  }
}

void LayerManager_ApplyInstanceDepth(CRoom* room, CInstance* instance) {
  if (room == nullptr || instance == nullptr || !OnLayer(instance)) return;
  CLayer* layer = LayerManager_GetLayerById(room, instance->layer);
  if (layer == nullptr) return;
  const int32_t depth = Room_TruncToInt32(instance->depth);
  // Depths that truncate to the layer's depth change nothing; for example, 99.6 on a layer at 99.
  if (depth == layer->depth) return;
  // Example: on a dynamic layer at 100 that holds only this instance, a depth of 110.5 moves the
  // layer itself to 110. If the one element belongs to another instance, nothing happens.
  if (std::fabs(double(instance->depth) - double(layer->depth)) < kDepthFollowLimit &&
      layer->dynamic && layer->elements.count == 1) {
    const CLayerInstanceElement* own = AsInstanceElement(layer->elements.head);
    if (own != nullptr && own->instance == instance) {
      LayerManager_SetLayerDepth(room, layer, depth, true);
    }
    return;
  }
  LayerManager_RemoveInstance(room, instance);
  // Clearing the recorded layer makes AddInstance choose the layer by depth, not by the old layer.
  // The removal may already have destroyed the old layer if it was dynamic and became empty.
  instance->layer = -1;
  LayerManager_AddInstance(room, instance);
}
