// A room's layer read back from a save stream: the layer's fields, then its
// background, tilemap, sprite and tile elements, each group a count and the
// elements. The stream is untrusted: every read is checked, and a tilemap's
// grid grows only as its words arrive, so a forged size costs no more
// memory than the stream holds.
#include <algorithm>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr int64_t kMostCells = 0x7FFFFFFF;
constexpr int64_t kFirstCellReserve = 1024;

// Typed reads that turn false, and read nothing more, once one fails.
class StreamReader {
 public:
  explicit StreamReader(IBuffer* stream) : stream_(stream) {}

  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }

  int32_t S32() { return Next(BUFFER_S32) ? Arg_GetInt32(&value_.value, 0) : 0; }
  uint32_t U32() { return Next(BUFFER_U32) ? uint32_t(Arg_GetInt64(&value_.value, 0)) : 0; }
  float F32() { return Next(BUFFER_F32) ? Arg_GetFloat(&value_.value, 0) : 0.0f; }
  bool Flag() { return S32() != 0; }
  // An owned copy, or null after a failed read.
  char* Text() {
    if (!ok_) return nullptr;
    char* text = stream_->ReadCString();
    if (text == nullptr) ok_ = false;
    return text;
  }

 private:
  bool Next(int32_t type) {
    if (!ok_) return false;
    RValue_Free(&value_.value);
    RValue_SetUndefined(&value_.value);
    if (stream_->Read(type, &value_.value) != 0) ok_ = false;
    return ok_;
  }

  IBuffer* stream_;
  ValueGuard value_;
  bool ok_ = true;
};

bool ReadBackground(StreamReader& in, LayerBackgroundData* d) {
  d->visible = in.Flag();
  d->foreground = in.Flag();
  d->sprite_index = in.S32();
  d->htiled = in.Flag();
  d->vtiled = in.Flag();
  d->xscale = in.F32();
  d->yscale = in.F32();
  d->stretch = in.Flag();
  d->blend = in.S32();
  d->alpha = in.F32();
  d->image_index = in.F32();
  d->image_speed = in.F32();
  d->image_speed_type = in.S32();
  return in.ok();
}

// The grid's words in array order; false for a negative size, a grid of
// more than 2^31 - 1 cells, or a stream that ends first.
bool ReadCells(StreamReader& in, CLayerTilemapElement* t) {
  const int32_t width = in.S32();
  const int32_t height = in.S32();
  t->frame = in.F32();
  if (!in.ok()) return false;
  if (width < 0 || height < 0 || int64_t(width) * height > kMostCells) {
    in.Fail();
    return false;
  }
  const int64_t count = int64_t(width) * height;
  int64_t reserved = 0;
  for (int64_t k = 0; k < count; ++k) {
    if (k == reserved) {
      reserved = reserved == 0 ? std::min(count, kFirstCellReserve) : std::min(count, reserved * 2);
      t->cells = static_cast<uint32_t*>(MM_ReAlloc(t->cells, uint64_t(reserved) * sizeof(uint32_t)));
    }
    t->cells[k] = in.U32();
    if (!in.ok()) {
      MM_Free(t->cells);
      t->cells = nullptr;
      return false;
    }
  }
  t->width = width;
  t->height = height;
  t->mask = in.U32();
  return in.ok();
}

bool ReadTilemap(StreamReader& in, CLayerTilemapElement* t) {
  t->tileset_index = in.S32();
  t->name = in.Text();
  t->owns_name = t->name != nullptr;
  t->x = in.F32();
  t->y = in.F32();
  return in.ok() && ReadCells(in, t);
}

bool ReadSprite(StreamReader& in, CLayerSpriteElement* s) {
  s->sprite_index = in.S32();
  s->image_speed = in.F32();
  s->image_speed_type = in.S32();
  s->xscale = in.F32();
  s->yscale = in.F32();
  s->angle = in.F32();
  s->blend = in.S32();
  s->alpha = in.F32();
  s->x = in.F32();
  s->y = in.F32();
  return in.ok();
}

bool ReadTile(StreamReader& in, CLayerTileElement* t) {
  t->visible = in.Flag();
  t->sprite_index = in.S32();
  t->x = in.F32();
  t->y = in.F32();
  t->width = in.S32();
  t->height = in.S32();
  t->xscale = in.F32();
  t->yscale = in.F32();
  t->reserved = in.F32();
  t->blend = int32_t(in.U32());
  t->alpha = in.F32();
  t->left = in.S32();
  t->top = in.S32();
  return in.ok();
}

void FreeUnplaced(CLayerElement* element) {
  if (element->kind == LAYER_ELEMENT_BACKGROUND) {
    MM_Free(static_cast<CLayerBackgroundElement*>(element)->data);
  } else if (element->kind == LAYER_ELEMENT_TILEMAP) {
    MM_Free(static_cast<CLayerTilemapElement*>(element)->cells);
  }
  LayerManager_FreeElement(element);
}

// Each element read joins the layer with a new id, resolved at once in the
// current room; without a room it is let go. False when the stream ended.
template <typename T, typename Read>
bool ReadGroup(StreamReader& in, CRoom* room, CLayer* layer, int32_t kind, Read read) {
  const int32_t count = in.S32();
  for (int32_t k = 0; k < count && in.ok(); ++k) {
    auto* element = static_cast<T*>(LayerManager_NewElement(kind));
    if (!read(in, element) || room == nullptr) {
      FreeUnplaced(element);
      continue;
    }
    LayerManager_AddElement(room, layer, element, room == g_CurrentRoom);
  }
  return in.ok();
}

}  // namespace

bool LayerManager_ReadBackgroundData(LayerBackgroundData* data, IBuffer* stream) {
  StreamReader in(stream);
  return ReadBackground(in, data);
}

bool LayerManager_ReadLayer(CRoom* room, IBuffer* stream) {
  StreamReader in(stream);
  CLayer* layer = LayerManager_NewLayer();
  layer->id = in.S32();
  if (char* name = in.Text()) {
    layer->name = name;
    layer->owns_name = true;
  }
  layer->depth = in.S32();
  layer->x_offset = in.F32();
  layer->y_offset = in.F32();
  layer->hspeed = in.F32();
  layer->vspeed = in.F32();
  layer->visible = in.Flag();
  layer->dynamic = in.Flag();
  RValue script;
  RValue_SetReal(&script, double(in.S32()));
  layer->SetBeginScript(&script);
  RValue_SetReal(&script, double(in.S32()));
  layer->SetEndScript(&script);
  layer->shader = in.S32();
  if (!in.ok()) {
    LayerManager_FreeLayer(layer);
    return false;
  }
  if (room != nullptr) {
    if (layer->HasBeginScript() || layer->HasEndScript()) LayerScript_EnsureInstance();
    LayerManager_InsertLayer(room, layer);
  }
  const auto read_background = [](StreamReader& r, CLayerBackgroundElement* b) {
    b->data = static_cast<LayerBackgroundData*>(MM_Alloc(sizeof(LayerBackgroundData)));
    return ReadBackground(r, b->data);
  };
  ReadGroup<CLayerBackgroundElement>(in, room, layer, LAYER_ELEMENT_BACKGROUND, read_background) &&
      ReadGroup<CLayerTilemapElement>(in, room, layer, LAYER_ELEMENT_TILEMAP, ReadTilemap) &&
      ReadGroup<CLayerSpriteElement>(in, room, layer, LAYER_ELEMENT_SPRITE, ReadSprite) &&
      ReadGroup<CLayerTileElement>(in, room, layer, LAYER_ELEMENT_TILE, ReadTile);
  if (room == nullptr) LayerManager_FreeLayer(layer);
  return in.ok();
}
