// The particle systems' layer elements: made with a system, moved by depth
// and layer changes, removed with it, and carried across rooms by the name
// of their layer.
#include "runner/particles/particle_layers.h"

#include <cmath>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/particles/particle_system.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

// One text per system slot (or none), from a room's end to the next start.
char** g_pending_names = nullptr;
// This is the length of g_pending_names, which is indexed by system slot.
int32_t g_pending_count = 0;
// Systems whose depth changed, each once.
int32_t* g_depth_queue = nullptr;
int32_t g_depth_queue_count = 0;
// Starts at 0 and doubles from 8 as systems are queued: 8, 16, 32, and so on.
int32_t g_depth_queue_capacity = 0;

// -1 marks an element made before its system has a slot; ParticleLayers_LinkElement sets the real
// slot later.
CLayerParticleSystemElement* NewElement(int32_t system) {
  CLayerParticleSystemElement* element = LayerManager_NewParticleSystemElement();
  element->system_id = system;
  return element;
}

// On the first dynamic layer of the truncated depth (made when missing);
// an element that cannot be placed goes back to its pool.
int32_t PlaceAtDepth(CLayerParticleSystemElement* element, float depth) {
  const int32_t id =
      LayerManager_AddElementAtDepth(g_CurrentRoom, int32_t(depth), element, true, true);
  if (id == -1) LayerManager_FreeElement(element);
  return id;
}

// -1, meaning no element, is ignored, so callers may pass a system's id unchecked.
void RemoveFromCurrentRoom(int32_t element_id) {
  if (element_id != -1) LayerManager_RemoveElementById(g_CurrentRoom, element_id, false, false);
}

// Only grows. If reallocation fails, the old array and count stay, which is why readers check k <
// g_pending_count.
void SizePendingNames(int32_t count) {
  if (count <= g_pending_count) return;
  auto* grown =
      static_cast<char**>(MM_ReAlloc(g_pending_names, uint64_t(count) * sizeof(char*)));
  if (grown == nullptr) return;
  // New slots start null, meaning no name is remembered for that system.
  for (int32_t k = g_pending_count; k < count; ++k) grown[k] = nullptr;
  g_pending_names = grown;
  g_pending_count = count;
}

void FreePendingNames() {
  for (int32_t k = 0; k < g_pending_count; ++k) MM_Free(g_pending_names[k]);
  MM_Free(g_pending_names);
  g_pending_names = nullptr;
  g_pending_count = 0;
}

// Copies the terminator too. A null result simply leaves that system's layer name unremembered.
char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(MM_Alloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

bool ParticleLayers_StartElement(int32_t layer, ParticleElementStart* start) {
  // Layer -1 means no layer: the element goes to depth 0 of the current room. The call succeeds
  // even when placement fails; the element is then null and the id -1, so LinkElement leaves the
  // system without one.
  if (layer == -1) {
    start->element = NewElement(-1);
    start->element_id = PlaceAtDepth(start->element, 0.0f);
    if (start->element_id == -1) start->element = nullptr;
    return true;
  }
  CRoom* target = LayerManager_GetTargetRoom();
  CLayer* found = LayerManager_GetLayerById(target, layer);
  // Returns before anything is allocated, so ParticleSystem_Create gives -1 with no cleanup.
  if (target == nullptr || found == nullptr) return false;
  start->element = NewElement(-1);
  start->has_layer = true;
  // LinkElement later copies this depth into the system.
  start->layer_depth = float(found->depth);
  // A layer in another room cannot hold an element of the current room, so the element goes to
  // depth 0 here instead.
  if (target != g_CurrentRoom) {
    start->element_id = PlaceAtDepth(start->element, 0.0f);
    if (start->element_id == -1) start->element = nullptr;
    return true;
  }
  start->element_id = LayerManager_AddElement(target, found, start->element, true);
  // The failed element is returned to its pool; the false result makes ParticleSystem_Create give
  // -1.
  if (start->element_id == -1) {
    LayerManager_FreeElement(start->element);
    return false;
  }
  return true;
}

void ParticleLayers_LinkElement(int32_t system, const ParticleElementStart& start,
                                bool persistent) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  // The element was made with system -1 before the slot was known.
  if (start.element != nullptr) start.element->system_id = system;
  s->element_id = start.element_id;
  // A system that is not persistent is destroyed by ParticleSystem_OnRoomEnd.
  s->destroy_at_room_end = !persistent;
  if (start.has_layer) s->depth = start.layer_depth;
}

void ParticleLayers_ResetElement(int32_t system, bool remake) {
  CParticleSystem* s = ParticleSystem_Get(system);
  // Rooms without layers hold no elements, and get no layer for one.
  if (s == nullptr || !remake || !g_GameHeaderFlags.newer_runtime) return;
  CLayer* layer = nullptr;
  LayerManager_GetElementById(g_CurrentRoom, s->element_id, &layer);
  // An element already on a depth-0 layer is kept. Otherwise it is replaced by one at depth 0, the
  // depth ParticleSystem_Reset has just set.
  if (layer != nullptr && layer->depth == 0) return;
  RemoveFromCurrentRoom(s->element_id);
  s->element_id = PlaceAtDepth(NewElement(system), 0.0f);
}

void ParticleLayers_RemoveElement(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  RemoveFromCurrentRoom(s->element_id);
  s->element_id = -1;
  // Cleared so a destroyed slot's flag does not carry over.
  s->destroy_at_room_end = false;
}

void ParticleLayers_QueueDepthChange(int32_t system) {
  // A linear scan keeps each system queued at most once.
  for (int32_t k = 0; k < g_depth_queue_count; ++k) {
    if (g_depth_queue[k] == system) return;
  }
  if (g_depth_queue_count == g_depth_queue_capacity) {
    const int32_t capacity = g_depth_queue_capacity == 0 ? 8 : g_depth_queue_capacity * 2;
    auto* grown =
        static_cast<int32_t*>(MM_ReAlloc(g_depth_queue, uint64_t(capacity) * sizeof(int32_t)));
    // On failure the queue is unchanged and this system is not queued.
    if (grown == nullptr) return;
    g_depth_queue = grown;
    g_depth_queue_capacity = capacity;
  }
  g_depth_queue[g_depth_queue_count++] = system;
}

void ParticleLayers_ApplyDepthChanges() {
  // A rebuild changes no depth, so the queue does not grow meanwhile.
  for (int32_t k = 0; k < g_depth_queue_count; ++k) {
    ParticleSystem_RebuildLayerElement(g_depth_queue[k]);
  }
  // Only the count is reset; the storage is reused by later queues.
  g_depth_queue_count = 0;
}

void ParticleLayers_Free() {
  MM_Free(g_depth_queue);
  g_depth_queue = nullptr;
  g_depth_queue_count = 0;
  g_depth_queue_capacity = 0;
  FreePendingNames();
}

int32_t ParticleSystem_RebuildLayerElement(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  // Returns -1 both here and when placement fails.
  if (s == nullptr || !g_GameHeaderFlags.newer_runtime) return -1;
  RemoveFromCurrentRoom(s->element_id);
  s->element_id = PlaceAtDepth(NewElement(system), s->depth);
  return s->element_id;
}

void ParticleSystem_SetLayer(int32_t system, int32_t layer) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || !g_GameHeaderFlags.newer_runtime) return;
  // The stored id stays: a system that had an element and whose layer is
  // not in the current room is left without one.
  RemoveFromCurrentRoom(s->element_id);
  CLayerParticleSystemElement* element = NewElement(system);
  CRoom* target = LayerManager_GetTargetRoom();
  CLayer* found = LayerManager_GetLayerById(target, layer);
  bool placed = false;
  // Only a layer of the current room takes the element; the system then takes that layer's depth.
  if (found != nullptr && target == g_CurrentRoom) {
    s->element_id = LayerManager_AddElement(target, found, element, true);
    s->depth = float(found->depth);
    placed = s->element_id != -1;
  }
  if (placed) return;
  // -1 here means the system had no element, or the add above failed. In either case the new
  // element goes to the system's own depth.
  if (s->element_id == -1) {
    s->element_id = PlaceAtDepth(element, s->depth);
  } else {
    LayerManager_FreeElement(element);
  }
}

int32_t ParticleSystem_GetLayer(int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || s->element_id == -1) return -1;
  CLayer* layer = nullptr;
  // Gives -1 when the element is no longer in the current room or belongs to no layer.
  if (LayerManager_GetElementById(g_CurrentRoom, s->element_id, &layer) == nullptr ||
      layer == nullptr) {
    return -1;
  }
  return layer->id;
}

void ParticleSystem_OnRoomEnd() {
  // Names left from an earlier room end are dropped before this room's names are remembered.
  FreePendingNames();
  SizePendingNames(ParticleSystem_SlotCount());
  for (int32_t k = 0; k < ParticleSystem_SlotCount(); ++k) {
    CParticleSystem* s = ParticleSystem_Get(k);
    if (s == nullptr) continue;
    CLayer* layer = nullptr;
    if (s->element_id != -1) {
      CLayerElement* element = LayerManager_GetElementById(g_CurrentRoom, s->element_id, &layer);
      if (element != nullptr) LayerManager_RemoveElement(g_CurrentRoom, layer, element, false);
      // The id is cleared even when the element was not found, so
      // ParticleSystem_AttachPendingLayers gives every surviving system a new element.
      s->element_id = -1;
    }
    if (s->destroy_at_room_end) {
      ParticleSystem_Destroy(k);
    } else if (layer != nullptr && !layer->dynamic && layer->name != nullptr &&
               k < g_pending_count) {
      g_pending_names[k] = CopyText(layer->name);
    }
  }
}

void ParticleSystem_AttachPendingLayers() {
  SizePendingNames(ParticleSystem_SlotCount());
  for (int32_t k = 0; k < ParticleSystem_SlotCount(); ++k) {
    CParticleSystem* s = ParticleSystem_Get(k);
    // Systems that already have an element in the new room are left as they are.
    if (s == nullptr || s->element_id != -1) continue;
    CLayerParticleSystemElement* element = NewElement(k);
    if (k < g_pending_count && g_pending_names[k] != nullptr) {
      const char* name = g_pending_names[k];
      CLayer* layer = LayerManager_GetLayerByName(g_CurrentRoom, name);
      // A missing layer is made with the remembered name at the system's truncated depth.
      if (layer == nullptr) layer = LayerManager_CreateLayer(g_CurrentRoom, int32_t(s->depth), name);
      if (layer != nullptr) s->element_id = LayerManager_AddElement(g_CurrentRoom, layer, element, true);
    }
    // With no usable name or layer, the same element goes to the system's depth instead.
    if (s->element_id == -1) s->element_id = PlaceAtDepth(element, s->depth);
  }
  // Names are kept for a single room start only.
  FreePendingNames();
}
