// Look-ups of layers and elements by id and by name, and the layer
// builtins' target room.
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace {

// Only the letters A to Z are folded. Every other byte, including bytes above 127, is compared
// unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameNameNoCase(const char* a, const char* b) {
  // Characters are compared before the terminator is checked, so a name that is a prefix of the
  // other fails. For example, "Bg" against "BG1" matches 'b' and 'g', then '\0' against '1'
  // differs and gives false. Only strings ending together reach true.
  for (;; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace

CLayer* LayerManager_GetLayerById(CRoom* room, int32_t id) {
  if (room == nullptr) return nullptr;
  return static_cast<CLayer*>(room->layer_map.Find(id));
}

CLayer* LayerManager_GetLayerByName(CRoom* room, const char* name) {
  if (room == nullptr || name == nullptr) return nullptr;
  for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
    if (layer->name != nullptr && SameNameNoCase(layer->name, name)) return layer;
  }
  return nullptr;
}

CLayerElement* LayerManager_GetElementById(CRoom* room, int32_t id, CLayer** layer) {
  if (room == nullptr) return nullptr;
  CLayerElement* element = room->last_element;
  // A hit on the cached element skips the map look-up entirely.
  if (element == nullptr || element->id != id) {
    element = static_cast<CLayerElement*>(room->element_map.Find(id));
    if (element == nullptr) return nullptr;
    // Only a map hit replaces the cache, so a miss leaves the previous cached element in place.
    room->last_element = element;
  }
  // On any miss *layer is left untouched, so callers must set it beforehand.
  if (layer != nullptr) *layer = element->layer;
  return element;
}

CLayerElement* LayerManager_FindElementByName(CLayer* layer, const char* name) {
  if (layer == nullptr || name == nullptr) return nullptr;
  for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    if (e->name != nullptr && SameNameNoCase(e->name, name)) return e;
  }
  return nullptr;
}

int32_t LayerManager_GetInstanceLayerId(CRoom* room, int32_t instance_id) {
  if (room == nullptr) return -1;
  const auto* element = static_cast<CLayerElement*>(room->instance_element_map.Find(instance_id));
  // Gives -1 both when no element is registered for the id and when the element has no layer.
  return element != nullptr && element->layer != nullptr ? element->layer->id : -1;
}

CRoom* LayerManager_GetTargetRoom() {
  const int32_t index = g_LayerSystem.target_room;
  CRoom* room = index != -1 ? Room_Get(index) : nullptr;
  // The result can still be null if there is no current room.
  return room != nullptr ? room : g_CurrentRoom;
}
