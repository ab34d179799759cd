// The pools of layers, elements and legacy tile blocks, and the layer
// system's counters. Records are allocated one by one and never given back
// to the memory manager while the game runs.
#include "runner/world/rooms/layer_pools.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "runner/base/address_sort.h"
#include "runner/base/memory_manager.h"
#include "runner/world/rooms/layer_draw_depth.h"

LayerSystemState g_LayerSystem;

namespace {

// A free list linked through the records' own next and previous links.
template <typename T>
struct Pool {
  explicit constexpr Pool(int32_t size) : initial(size), grow_count(size) {}

  const int32_t initial;
  int32_t grow_count;
  T* head = nullptr;
  T* tail = nullptr;
  int32_t free_count = 0;
};

Pool<CLayer> g_layers(32);
Pool<CLayerBackgroundElement> g_backgrounds(32);
Pool<CLayerInstanceElement> g_instances(256);
Pool<CLayerOldTilesElement> g_old_tiles(32);
Pool<CLayerSpriteElement> g_sprites(64);
Pool<CLayerTilemapElement> g_tilemaps(32);
Pool<CLayerParticleSystemElement> g_particle_systems(32);
Pool<CLayerTileElement> g_tiles(1024);
Pool<CLayerSequenceElement> g_sequences(32);
Pool<OldTileBlock> g_blocks(32);

// Elements link through their base's pointers, so the links are cast back
// to the pool's record type.
template <typename T>
void Push(Pool<T>* pool, T* record) {
  record->previous = nullptr;
  record->next = pool->head;
  if (pool->head != nullptr) {
    pool->head->previous = record;
  } else {
    pool->tail = record;
  }
  pool->head = record;
  ++pool->free_count;
}

template <typename T>
void Fill(Pool<T>* pool, int32_t count) {
  for (int32_t k = 0; k < count; ++k) Push(pool, new T());
}

template <typename T>
T* Take(Pool<T>* pool) {
  if (pool->head == nullptr) {
    Fill(pool, pool->grow_count);
    pool->grow_count *= 2;
  }
  T* record = pool->head;
  pool->head = static_cast<T*>(record->next);
  if (pool->head != nullptr) {
    pool->head->previous = nullptr;
  } else {
    pool->tail = nullptr;
  }
  --pool->free_count;
  record->next = nullptr;
  return record;
}

template <typename T>
void Reset(T* record) {
  record->~T();
  new (record) T();
}

// Back to the pooled values, then at the head of the free list.
template <typename T>
void GiveBack(Pool<T>* pool, T* record) {
  Reset(record);
  Push(pool, record);
}

// Instance elements given back while a run is open, reset, waiting to be
// pushed together.
int32_t g_element_run_depth = 0;
std::vector<void*> g_instance_elements_set_aside;

// The instance elements of closed runs, reset and unlinked, stacked as
// pushing them would have stacked them at the head of their pool (the last
// one first out). Linking each into the pool when its run closes would
// touch them all once more, cold, before they are taken again; so they are
// taken from here, and while any wait here an element given back alone
// joins them on top rather than the pool's list below them.
std::vector<void*> g_instance_elements_stacked;

template <typename T>
void Drain(Pool<T>* pool) {
  while (T* record = pool->head) {
    pool->head = static_cast<T*>(record->next);
    delete record;
  }
  pool->tail = nullptr;
  pool->free_count = 0;
  pool->grow_count = pool->initial;
}

template <typename T>
void FillInitial(Pool<T>* pool) {
  Fill(pool, pool->initial);
}

}  // namespace

void LayerManager_InitPools() {
  if (!g_LayerSystem.pools_initialised) {
    FillInitial(&g_layers);
    FillInitial(&g_backgrounds);
    FillInitial(&g_instances);
    FillInitial(&g_old_tiles);
    FillInitial(&g_sprites);
    FillInitial(&g_tilemaps);
    FillInitial(&g_particle_systems);
    FillInitial(&g_tiles);
    FillInitial(&g_sequences);
    FillInitial(&g_blocks);
    LayerScript_ForgetInstance();
    g_LayerSystem.pools_initialised = true;
  }
  g_LayerSystem.tilemap_global_mask = TILEMAP_DEFAULT_MASK;
}

void LayerManager_FreePools() {
  for (void* record : g_instance_elements_stacked) {
    delete static_cast<CLayerInstanceElement*>(record);
  }
  g_instance_elements_stacked.clear();
  Drain(&g_layers);
  Drain(&g_backgrounds);
  Drain(&g_instances);
  Drain(&g_old_tiles);
  Drain(&g_sprites);
  Drain(&g_tilemaps);
  Drain(&g_particle_systems);
  Drain(&g_tiles);
  Drain(&g_sequences);
  Drain(&g_blocks);
  g_LayerSystem = LayerSystemState{};
}

int32_t LayerManager_NewElementId() { return g_LayerSystem.next_element_id++; }

int32_t LayerManager_NewLayerId() {
  LayerSystemState& s = g_LayerSystem;
  s.last_layer_id = (s.last_layer_id > s.layer_id_floor ? s.last_layer_id : s.layer_id_floor) + 1;
  return s.last_layer_id;
}

void LayerManager_SetLayerIdFloor(int32_t id) { g_LayerSystem.layer_id_floor = id; }

CLayer* LayerManager_NewLayer() { return Take(&g_layers); }

void LayerManager_FreeLayer(CLayer* layer) { GiveBack(&g_layers, layer); }

CLayerElement* LayerManager_NewElement(int32_t kind) {
  switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return Take(&g_backgrounds);
    case LAYER_ELEMENT_INSTANCE: {
      if (g_instance_elements_stacked.empty()) return Take(&g_instances);
      auto* record = static_cast<CLayerInstanceElement*>(g_instance_elements_stacked.back());
      g_instance_elements_stacked.pop_back();
      return record;
    }
    case LAYER_ELEMENT_OLD_TILES: return Take(&g_old_tiles);
    case LAYER_ELEMENT_SPRITE: return Take(&g_sprites);
    case LAYER_ELEMENT_TILEMAP: return Take(&g_tilemaps);
    case LAYER_ELEMENT_PARTICLE_SYSTEM: return Take(&g_particle_systems);
    case LAYER_ELEMENT_TILE: return Take(&g_tiles);
    case LAYER_ELEMENT_SEQUENCE: return Take(&g_sequences);
    default: return nullptr;
  }
}

CLayerParticleSystemElement* LayerManager_NewParticleSystemElement() {
  return Take(&g_particle_systems);
}

CLayerSequenceElement* LayerManager_NewSequenceElement() { return Take(&g_sequences); }

void LayerManager_FreeElement(CLayerElement* element) {
  if (element->owns_name) MM_Free(const_cast<char*>(element->name));
  switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
      return GiveBack(&g_backgrounds, static_cast<CLayerBackgroundElement*>(element));
    case LAYER_ELEMENT_INSTANCE: {
      auto* record = static_cast<CLayerInstanceElement*>(element);
      if (g_element_run_depth == 0 && g_instance_elements_stacked.empty()) {
        return GiveBack(&g_instances, record);
      }
      Reset(record);
      if (g_element_run_depth == 0) return g_instance_elements_stacked.push_back(record);
      return g_instance_elements_set_aside.push_back(record);
    }
    case LAYER_ELEMENT_OLD_TILES:
      return GiveBack(&g_old_tiles, static_cast<CLayerOldTilesElement*>(element));
    case LAYER_ELEMENT_SPRITE:
      return GiveBack(&g_sprites, static_cast<CLayerSpriteElement*>(element));
    case LAYER_ELEMENT_TILEMAP:
      return GiveBack(&g_tilemaps, static_cast<CLayerTilemapElement*>(element));
    case LAYER_ELEMENT_PARTICLE_SYSTEM:
      return GiveBack(&g_particle_systems, static_cast<CLayerParticleSystemElement*>(element));
    case LAYER_ELEMENT_TILE:
      return GiveBack(&g_tiles, static_cast<CLayerTileElement*>(element));
    case LAYER_ELEMENT_SEQUENCE:
      return GiveBack(&g_sequences, static_cast<CLayerSequenceElement*>(element));
    default: return;
  }
}

void LayerManager_OpenElementRun() { ++g_element_run_depth; }

// Stacked highest address first: the lowest is taken first. Records taken
// in address order often come back in it, or in its reverse.
void LayerManager_CloseElementRun() {
  if (--g_element_run_depth > 0) return;
  std::vector<void*>& records = g_instance_elements_set_aside;
  if (std::is_sorted(records.begin(), records.end(), std::less<>())) {
    std::reverse(records.begin(), records.end());
  } else if (!std::is_sorted(records.begin(), records.end(), std::greater<>())) {
    Address_SortHighestFirst(records.data(), int32_t(records.size()));
  }
  g_instance_elements_stacked.insert(g_instance_elements_stacked.end(), records.begin(),
                                     records.end());
  records.clear();
}

OldTileBlock* LayerManager_NewOldTileBlock() { return Take(&g_blocks); }

void LayerManager_FreeOldTileBlock(OldTileBlock* block) { GiveBack(&g_blocks, block); }

int32_t LayerManager_PoolFreeCount(int32_t kind) {
  switch (kind) {
    case -1: return g_blocks.free_count;
    case 0: return g_layers.free_count;
    case LAYER_ELEMENT_BACKGROUND: return g_backgrounds.free_count;
    case LAYER_ELEMENT_INSTANCE:
      return g_instances.free_count + int32_t(g_instance_elements_stacked.size());
    case LAYER_ELEMENT_OLD_TILES: return g_old_tiles.free_count;
    case LAYER_ELEMENT_SPRITE: return g_sprites.free_count;
    case LAYER_ELEMENT_TILEMAP: return g_tilemaps.free_count;
    case LAYER_ELEMENT_PARTICLE_SYSTEM: return g_particle_systems.free_count;
    case LAYER_ELEMENT_TILE: return g_tiles.free_count;
    case LAYER_ELEMENT_SEQUENCE: return g_sequences.free_count;
    default: return 0;
  }
}
