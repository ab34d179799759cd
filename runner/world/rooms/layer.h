// The layer records: a layer (`CLayer`) with its ordered list of elements,
// and the element of each of the eight kinds. Every element starts with the
// same header; the fields of its kind follow. Records come from per-kind
// pools and go back there with these defaults.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CInstance;
class CLayer;
class Layer_GCProxy;

enum LayerElementType : int32_t {
  LAYER_ELEMENT_BACKGROUND = 1,
  LAYER_ELEMENT_INSTANCE = 2,
  LAYER_ELEMENT_OLD_TILES = 3,
  LAYER_ELEMENT_SPRITE = 4,
  LAYER_ELEMENT_TILEMAP = 5,
  LAYER_ELEMENT_PARTICLE_SYSTEM = 6,
  LAYER_ELEMENT_TILE = 7,
  LAYER_ELEMENT_SEQUENCE = 8,
};
constexpr int32_t LAYER_ELEMENT_KIND_COUNT = 9;  // kinds 1..8

struct CLayerElement {
  explicit CLayerElement(int32_t element_kind) : kind(element_kind) {}

  int32_t kind;
  int32_t id = -1;
  // Its run-time counterpart exists in the current room.
  bool resolved = false;
  // Borrowed (the game data's text, or another element's) unless owns_name.
  const char* name = nullptr;
  bool owns_name = false;
  CLayer* layer = nullptr;
  CLayerElement* next = nullptr;
  CLayerElement* previous = nullptr;
};

struct LayerBackgroundData {
  bool visible;
  bool foreground;
  int32_t sprite_index;
  bool htiled;
  bool vtiled;
  float xscale;
  float yscale;
  bool stretch;
  int32_t blend;
  float alpha;
  float image_index;
  float image_speed;
  int32_t image_speed_type;
};

struct CLayerBackgroundElement : CLayerElement {
  CLayerBackgroundElement() : CLayerElement(LAYER_ELEMENT_BACKGROUND) {}
  LayerBackgroundData* data = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
  CLayerInstanceElement() : CLayerElement(LAYER_ELEMENT_INSTANCE) {}
  int32_t instance_id = -1;
  CInstance* instance = nullptr;  // while resolved
};

// The run-time form of one legacy tile record.
struct OldTileEntry {
  float x;
  float y;
  int32_t background;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  float depth;
  int32_t id;
  float xscale;
  float yscale;
  int32_t blend;  // 24 bits
  float alpha;
  bool visible;
};

constexpr int32_t OLD_TILE_BLOCK_SIZE = 32;

struct OldTileBlock {
  OldTileEntry entries[OLD_TILE_BLOCK_SIZE];
  int32_t used = 0;
  OldTileBlock* next = nullptr;
  OldTileBlock* previous = nullptr;
};

struct OldTileBlockList {
  OldTileBlock* head = nullptr;
  OldTileBlock* tail = nullptr;
  int32_t count = 0;
};

struct RoomTileRecord;

struct CLayerOldTilesElement : CLayerElement {
  CLayerOldTilesElement() : CLayerElement(LAYER_ELEMENT_OLD_TILES) {}
  // Owned copies of the 48-byte tile records the blocks are built from.
  RoomTileRecord* tile_data = nullptr;
  int32_t tile_data_count = 0;
  int32_t entry_count = 0;
  OldTileBlockList blocks;
};

struct CLayerSpriteElement : CLayerElement {
  CLayerSpriteElement() : CLayerElement(LAYER_ELEMENT_SPRITE) {}
  int32_t sprite_index = -1;
  float playhead = 0.0f;
  float playhead_direction = 1.0f;
  float image_index = 0.0f;
  float image_speed = 1.0f;
  int32_t image_speed_type = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0.0f;
  int32_t blend = -1;
  float alpha = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
};

// Tile words: the index within the tileset in bits 0-18 (0 the empty tile),
// then the mirror, flip and rotate bits. Readers mask a cell with the
// element's mask and the global mask; stored cells are never masked.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
constexpr uint32_t TILEMAP_DEFAULT_MASK = 0x7FFFFFFF;

struct CLayerTilemapElement : CLayerElement {
  CLayerTilemapElement() : CLayerElement(LAYER_ELEMENT_TILEMAP) {}
  int32_t tileset_index = -1;
  float x = 0.0f;
  float y = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  float frame = 0.0f;  // the tile-animation clock
  // Owned; width x height words row by row, cell (x, y) at x + y * width.
  uint32_t* cells = nullptr;
  uint32_t mask = TILEMAP_DEFAULT_MASK;
};

struct CLayerParticleSystemElement : CLayerElement {
  CLayerParticleSystemElement() : CLayerElement(LAYER_ELEMENT_PARTICLE_SYSTEM) {}
  int32_t system_id = -1;
};

struct CLayerTileElement : CLayerElement {
  CLayerTileElement() : CLayerElement(LAYER_ELEMENT_TILE) {}
  bool visible = false;
  int32_t sprite_index = -1;
  float x = 0.0f;
  float y = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float reserved = 0.0f;  // copied and saved, read by nothing
  int32_t blend = -1;
  float alpha = 1.0f;
  int32_t left = 0;
  int32_t top = 0;
};

// Placement values a script set since the sequence update last applied
// them.
constexpr uint32_t SEQUENCE_CHANGED_POSITION = 0x4000;
constexpr uint32_t SEQUENCE_CHANGED_SCALE = 0x8000;
constexpr uint32_t SEQUENCE_CHANGED_ANGLE = 0x80000;

struct CLayerSequenceElement : CLayerElement {
  CLayerSequenceElement() : CLayerElement(LAYER_ELEMENT_SEQUENCE) {}
  int32_t sequence_index = -1;
  int32_t instance_index = -1;
  float speed_scale = 1.0f;
  int32_t speed_type = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0.0f;
  int32_t blend = -1;
  float alpha = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float head_position = 0.0f;
  uint32_t changed = 0;
};

struct LayerElementList {
  CLayerElement* head = nullptr;
  CLayerElement* tail = nullptr;
  int32_t count = 0;
};

class CLayer {
 public:
  CLayer();
  ~CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // The script value is a script index (a number >= 0) or a function.
  bool HasBeginScript() const;
  bool HasEndScript() const;
  // Stores a script reference; a value of any other kind is a runtime error
  // naming "layer_script_begin" ("layer_script_end") and nothing changes.
  // A method value gets the layer a collector proxy that keeps it alive.
  void SetBeginScript(const RValue* value);
  void SetEndScript(const RValue* value);
  // An owned copy of the text, or none for null; the old name is freed
  // when the layer owned it.
  void SetName(const char* text);
  // Visiting from the tail, each element of a deactivated instance goes to
  // the tail.
  void MoveDeactivatedInstancesToEnd();
  // Back to the pooled values: name freed when owned, proxy detached,
  // scripts -1.
  void Release();

  int32_t id = -1;
  // Higher depths are drawn first, so lower ones end up on top.
  int32_t depth = 0;
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  bool visible = true;
  bool being_destroyed = false;
  // Made on demand for instances or elements at a depth; has no name.
  bool dynamic = false;
  // The game data's text unless owns_name.
  const char* name = nullptr;
  bool owns_name = false;
  RValue begin_script;
  RValue end_script;
  int32_t shader = -1;
  LayerElementList elements;
  CLayer* next = nullptr;
  CLayer* previous = nullptr;
  Layer_GCProxy* proxy = nullptr;

 private:
  void SetScript(RValue* slot, const RValue* value, const char* builtin);
};

// The room's layers in ascending depth.
struct LayerList {
  CLayer* head = nullptr;
  CLayer* tail = nullptr;
  int32_t count = 0;
};
