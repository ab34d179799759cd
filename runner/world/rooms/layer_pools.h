// The layer system's global state: the pools that layers, elements and
// legacy tile blocks come from (they never run dry: an empty pool grows by
// its grow count, which then doubles), the element and layer id counters,
// the tilemap global mask and the room the layer builtins work on.
#pragma once

#include <cstdint>

#include "runner/world/rooms/layer.h"

class CRoom;

struct LayerSystemState {
  // Every new element takes it, then it advances; never reused.
  int32_t next_element_id = 0;
  int32_t last_layer_id = 0;
  // Raised to the highest id the data file gives a layer.
  int32_t layer_id_floor = 0;
  bool pools_initialised = false;
  uint32_t tilemap_global_mask = TILEMAP_DEFAULT_MASK;
  // A room index; -1 the current room.
  int32_t target_room = -1;
};
extern LayerSystemState g_LayerSystem;

// Fills each pool with its initial records (layers 32, backgrounds 32,
// instances 256, legacy tile lists 32, sprites 64, tilemaps 32, particle
// systems 32, tiles 1024, sequences 32, tile blocks 32) once, forgetting
// the layer-script instance; on every call the tilemap global mask goes
// back to 0x7FFFFFFF.
void LayerManager_InitPools();
// Every pooled record freed, the counters and settings back to their start.
void LayerManager_FreePools();

// The next element id; the counter advances.
int32_t LayerManager_NewElementId();
// max(last layer id, floor) + 1, which becomes the last layer id.
int32_t LayerManager_NewLayerId();
void LayerManager_SetLayerIdFloor(int32_t id);

// Takes and gives back: a record taken has its pooled values; a record
// given back is reset to them (a layer through CLayer::Release, an element
// losing the name it owns).
CLayer* LayerManager_NewLayer();
void LayerManager_FreeLayer(CLayer* layer);
CLayerElement* LayerManager_NewElement(int32_t kind);
CLayerParticleSystemElement* LayerManager_NewParticleSystemElement();
CLayerSequenceElement* LayerManager_NewSequenceElement();
void LayerManager_FreeElement(CLayerElement* element);
// A run of many instance elements given back: while one is open they wait,
// and when the outermost closes they join their pool together, to be taken
// again in address order however scattered they were given back.
void LayerManager_OpenElementRun();
void LayerManager_CloseElementRun();
OldTileBlock* LayerManager_NewOldTileBlock();
void LayerManager_FreeOldTileBlock(OldTileBlock* block);
// Records waiting in the pool of a kind (element kinds 1..8, 0 layers,
// -1 tile blocks).
int32_t LayerManager_PoolFreeCount(int32_t kind);
