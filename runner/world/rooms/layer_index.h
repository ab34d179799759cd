// The room's index entries of an element: entered when it is linked into
// one of the room's layers, forgotten before it goes back to its pool. An
// entry is only removed when it names this very element, so a record in a
// pool is never reachable from a room's maps or cache.
#pragma once

#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/room.h"

inline CLayerInstanceElement* AsInstanceElement(CLayerElement* e) {
  return e != nullptr && e->kind == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)
                                                           : nullptr;
}

inline CLayerInstanceElement* LayerIndex_InstanceElement(CRoom* room, int32_t instance_id) {
  return static_cast<CLayerInstanceElement*>(room->instance_element_map.Find(instance_id));
}

inline void LayerIndex_ForgetElement(CRoom* room, CLayerElement* e) {
  room->element_map.Remove(e->id, e);
  if (CLayerInstanceElement* i = AsInstanceElement(e)) {
    room->instance_element_map.Remove(i->instance_id, i);
  }
  if (room->last_element == e) room->last_element = nullptr;
}
