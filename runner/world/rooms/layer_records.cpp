// A template room's layers from the layer list of its ROOM record (record
// version 2 and up). Names stay where they lie in the loaded image; tilemap
// grids are copied out of it. The file is untrusted: every list, record,
// text, instance id list and tilemap grid must lie inside the image, and
// what is copied is taken from the room records' budget.
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/record_reader.h"
#include "runner/world/rooms/room.h"

#include <cstring>

namespace {

// Byte sizes checked against the image: the common layer header, each kind's full layer record,
// and one tile, sprite or sequence entry in an asset layer's lists.
constexpr uint64_t kLayerHeader = 36;
constexpr uint64_t kBackgroundLayer = 76;
constexpr uint64_t kInstanceLayer = 40;
constexpr uint64_t kAssetLayer = 48;
constexpr uint64_t kTilemapLayer = 48;
constexpr uint64_t kTileRecord = 48;
constexpr uint64_t kSpriteRecord = 44;
constexpr uint64_t kSequenceRecord = 44;

// Kind codes read at offset 8 of a layer record; any other value leaves the layer in the room with
// no elements and no fault.
enum LayerKind : int32_t {
  kBackgroundKind = 1,
  kInstancesKind = 2,
  kAssetsKind = 3,
  kTilemapKind = 4,
};

// The colour word holds alpha in its top byte and the blend colour below it: 0x80FF0000 gives
// blend 0xFF0000 and alpha 128/255, about 0.502.
int32_t BlendOf(uint32_t colour) { return int32_t(colour & 0xFFFFFFu); }
float AlphaOf(uint32_t colour) { return float(colour >> 24) / 255.0f; }

// The text at the offset (0: none) into *out; false when it does not end
// inside the image.
bool TextAt(const DataImage& image, uint32_t offset, const char** out) {
  *out = nullptr;
  // Offset 0 means no text and is not a fault; the output stays null.
  if (offset == 0) return true;
  *out = DataImage_Text(image, offset);
  return *out != nullptr;
}

// The builder of one template room's layers: each element takes the next
// element id and goes in ahead of those before it.
class Builder {
 public:
  // budget_ points at the caller's running entry budget, which RecordList_Check also draws on, so
  // every list and grid of every layer takes from the one count.
  Builder(CRoom* room, const DataImage& image, int64_t* budget)
      : room_(room), image_(image), budget_(budget) {}

  const char* Layer(const RecordReader& r);

 private:
  void Add(CLayer* layer, CLayerElement* element) {
    element->id = LayerManager_NewElementId();
    LayerManager_InsertElement(room_, layer, element, false);
  }
  template <typename T>
  T* New(int32_t kind) {
    return static_cast<T*>(LayerManager_NewElement(kind));
  }

  const char* Background(const RecordReader& r, CLayer* layer);
  const char* Instances(const RecordReader& r, CLayer* layer);
  const char* Assets(const RecordReader& r, CLayer* layer);
  const char* Tilemap(const RecordReader& r, CLayer* layer);

  CRoom* room_;
  DataImage image_;
  int64_t* budget_;
};

// Only the 36-byte header read here was bounds-checked, by RecordList_Check in
// LayerManager_BuildRoomLayers; each kind's reader checks its longer record before reading past
// the header. The name points into the image and is not copied.
const char* Builder::Layer(const RecordReader& r) {
  const char* name = nullptr;
  if (!TextAt(image_, r.U32(0), &name)) return "layer name outside the data file";
  CLayer* layer = LayerManager_NewLayer();
  layer->name = name;
  layer->id = r.I32(4);
  layer->depth = r.I32(12);
  layer->x_offset = r.F32(16);
  layer->y_offset = r.F32(20);
  layer->hspeed = r.F32(24);
  layer->vspeed = r.F32(28);
  layer->visible = r.Bool(32);
  // In the room before its elements are read, so that a fault leaves
  // nothing outside the room's keeping.
  LayerManager_InsertLayer(room_, layer);
  // Raises the layer id floor to the highest id loaded so far: a loaded id of 12 over a floor of 5
  // lifts it to 12, while an id of 3 leaves it.
  if (layer->id > g_LayerSystem.layer_id_floor) LayerManager_SetLayerIdFloor(layer->id);
  switch (r.I32(8)) {
    case kBackgroundKind: return Background(r, layer);
    case kInstancesKind: return Instances(r, layer);
    case kAssetsKind: return Assets(r, layer);
    case kTilemapKind: return Tilemap(r, layer);
    default: return nullptr;
  }
}

const char* Builder::Background(const RecordReader& r, CLayer* layer) {
  if (!DataImage_Contains(image_, r.at(), kBackgroundLayer)) return "layer outside the data file";
  auto* element = New<CLayerBackgroundElement>(LAYER_ELEMENT_BACKGROUND);
  auto* d = static_cast<LayerBackgroundData*>(MM_Alloc(sizeof(LayerBackgroundData)));
  element->data = d;
  element->name = layer->name;
  // Scale is not read from the record and starts at 1; the element shares the layer's name rather
  // than copying it.
  d->xscale = 1.0f;
  d->yscale = 1.0f;
  d->visible = r.Bool(36);
  d->foreground = r.Bool(40);
  d->sprite_index = r.I32(44);
  d->htiled = r.Bool(48);
  d->vtiled = r.Bool(52);
  d->stretch = r.Bool(56);
  d->blend = BlendOf(r.U32(60));
  d->alpha = AlphaOf(r.U32(60));
  d->image_index = r.F32(64);
  d->image_speed = r.F32(68);
  d->image_speed_type = r.I32(72);
  Add(layer, element);
  return nullptr;
}

const char* Builder::Instances(const RecordReader& r, CLayer* layer) {
  if (!DataImage_Contains(image_, r.at(), kInstanceLayer)) return "layer outside the data file";
  const int32_t count = r.I32(36);
  // A count of zero or below is an empty layer, not a fault. Because count is a positive int32,
  // count*4 in 64 bits cannot wrap.
  if (count <= 0) return nullptr;
  if (!DataImage_Contains(image_, r.at() + kInstanceLayer, uint64_t(count) * 4)) {
    return "instance list outside the data file";
  }
  // The whole list is taken from the budget before any element is made, so a budget fault adds
  // nothing to the layer.
  if (!RecordBudget_Take(budget_, count)) return "more list entries than the data file holds";
  for (int32_t k = 0; k < count; ++k) {
    auto* element = New<CLayerInstanceElement>(LAYER_ELEMENT_INSTANCE);
    // Only the id is stored here; the instance is looked up by it when the room's elements are
    // resolved.
    element->instance_id = r.I32(kInstanceLayer + uint64_t(k) * 4);
    Add(layer, element);
  }
  return nullptr;
}

const char* Builder::Assets(const RecordReader& r, CLayer* layer) {
  if (!DataImage_Contains(image_, r.at(), kAssetLayer)) return "layer outside the data file";
  uint32_t tiles = 0, sprites = 0, sequences = 0;
  const uint32_t tile_list = r.U32(36);
  const uint32_t sprite_list = r.U32(40);
  const uint32_t sequence_list = r.U32(44);
  // Every list is bounds-checked and its count is taken from the budget before any element is
  // made. As a result, a fault here or in the name checks below returns with no elements added to
  // this layer.
  if (const char* fault = RecordList_Check(image_, tile_list, kTileRecord, budget_, &tiles)) {
    return fault;
  }
  if (const char* fault =
          RecordList_Check(image_, sprite_list, kSpriteRecord, budget_, &sprites)) {
    return fault;
  }
  if (const char* fault =
          RecordList_Check(image_, sequence_list, kSequenceRecord, budget_, &sequences)) {
    return fault;
  }
  for (uint32_t k = 0; k < sprites; ++k) {
    const char* name = nullptr;
    if (!TextAt(image_, RecordList_Entry(image_, sprite_list, k).U32(0), &name)) {
      return "sprite name outside the data file";
    }
  }
  for (uint32_t k = 0; k < sequences; ++k) {
    const char* name = nullptr;
    if (!TextAt(image_, RecordList_Entry(image_, sequence_list, k).U32(0), &name)) {
      return "sequence name outside the data file";
    }
  }

  for (uint32_t k = 0; k < tiles; ++k) {
    const RecordReader t = RecordList_Entry(image_, tile_list, k);
    auto* e = New<CLayerTileElement>(LAYER_ELEMENT_TILE);
    e->visible = true;
    e->x = float(t.I32(0));
    e->y = float(t.I32(4));
    e->sprite_index = t.I32(8);
    e->left = t.I32(12);
    e->top = t.I32(16);
    e->width = t.I32(20);
    e->height = t.I32(24);
    e->xscale = t.F32(36);
    e->yscale = t.F32(40);
    e->blend = BlendOf(t.U32(44));
    e->alpha = AlphaOf(t.U32(44));
    Add(layer, e);
  }
  for (uint32_t k = 0; k < sprites; ++k) {
    const RecordReader s = RecordList_Entry(image_, sprite_list, k);
    auto* e = New<CLayerSpriteElement>(LAYER_ELEMENT_SPRITE);
    // This name was already checked above, so the result is not needed; a zero offset leaves the
    // name null.
    TextAt(image_, s.U32(0), &e->name);
    e->sprite_index = s.I32(4);
    e->x = float(s.I32(8));
    e->y = float(s.I32(12));
    e->xscale = s.F32(16);
    e->yscale = s.F32(20);
    e->blend = BlendOf(s.U32(24));
    e->alpha = AlphaOf(s.U32(24));
    e->image_speed = s.F32(28);
    e->image_speed_type = s.I32(32);
    e->image_index = s.F32(36);
    // The playhead starts at the record's image index.
    e->playhead = e->image_index;
    e->angle = s.F32(40);
    Add(layer, e);
  }
  for (uint32_t k = 0; k < sequences; ++k) {
    const RecordReader s = RecordList_Entry(image_, sequence_list, k);
    auto* e = New<CLayerSequenceElement>(LAYER_ELEMENT_SEQUENCE);
    TextAt(image_, s.U32(0), &e->name);
    e->sequence_index = s.I32(4);
    e->x = float(s.I32(8));
    e->y = float(s.I32(12));
    e->xscale = s.F32(16);
    e->yscale = s.F32(20);
    e->blend = BlendOf(s.U32(24));
    e->alpha = AlphaOf(s.U32(24));
    e->speed_scale = s.F32(28);
    e->speed_type = s.I32(32);
    e->head_position = s.F32(36);
    e->angle = s.F32(40);
    Add(layer, e);
  }
  return nullptr;
}

const char* Builder::Tilemap(const RecordReader& r, CLayer* layer) {
  if (!DataImage_Contains(image_, r.at(), kTilemapLayer)) return "layer outside the data file";
  const int32_t width = r.I32(40);
  const int32_t height = r.I32(44);
  if (width < 0 || height < 0) return "tilemap size negative";
  // In 64 bits width*height cannot overflow, and cells*4 stays below 2^64 even for 2^31-1 by
  // 2^31-1. For example, 3 by 2 gives 6 cells, which are the 24 bytes right after the 48-byte
  // header.
  const int64_t cells = int64_t(width) * height;
  if (!DataImage_Contains(image_, r.at() + kTilemapLayer, uint64_t(cells) * 4)) {
    return "tilemap cells outside the data file";
  }
  if (!RecordBudget_Take(budget_, cells)) return "more tilemap cells than the data file holds";
  auto* e = New<CLayerTilemapElement>(LAYER_ELEMENT_TILEMAP);
  e->tileset_index = r.I32(36);
  e->name = layer->name;
  e->width = width;
  e->height = height;
  // An empty grid allocates nothing, and cells is left as the new element has it.
  if (cells > 0) {
    e->cells = static_cast<uint32_t*>(MM_Alloc(uint64_t(cells) * 4));
    std::memcpy(e->cells, image_.base + r.at() + kTilemapLayer, uint64_t(cells) * 4);
  }
  Add(layer, e);
  return nullptr;
}

}  // namespace

// Returns null on success or a fault message. A fault stops the build at that layer, and layers
// inserted before it stay in the room. A null room or a list offset of 0 returns without a fault.
const char* LayerManager_BuildRoomLayers(CRoom* room, const DataImage& image, uint32_t list,
                                         int64_t* entry_budget) {
  if (room == nullptr) return nullptr;
  // The pools are set up on the first build that needs them.
  if (!g_LayerSystem.pools_initialised) LayerManager_InitPools();
  if (list == 0) return nullptr;
  uint32_t count = 0;
  if (!DataImage_ReadU32(image, list, &count)) return "layer list outside the data file";
  // The count is read as signed, so a stored count of 2^31 or more counts as an empty list rather
  // than a fault.
  if (int32_t(count) <= 0) return nullptr;
  // RecordList_Check bounds the list and its 36-byte entries, takes from the budget and writes the
  // count to use back into count.
  if (const char* fault = RecordList_Check(image, list, kLayerHeader, entry_budget, &count)) {
    return fault;
  }
  Builder builder(room, image, entry_budget);
  for (uint32_t k = 0; k < count; ++k) {
    if (const char* fault = builder.Layer(RecordList_Entry(image, list, k))) return fault;
  }
  return nullptr;
}
