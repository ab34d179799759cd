// A room in saved games: its fields, the eight background and view slots,
// legacy tiles, layers with their background, tilemap, sprite and tile
// elements, then its active and deactivated instances.
#include <algorithm>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/save_stream.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"

namespace {

// Size of one legacy tile in the stream, fourteen four-byte fields as RoomTile_Serialise writes
// them. It bounds the tile count on load.
constexpr int32_t kTileRecordBytes = 56;
constexpr int32_t kTileGrowth = 10;

// Thirteen fields per slot, in the order RoomBackground_Deserialise reads them and the checker's
// kBackgroundSlotBytes counts them.
void RoomBackground_Serialise(SaveWriter& out, const RoomBackground& b) {
  out.Flag(b.visible);
  out.Flag(b.foreground);
  out.S32(b.index);
  out.F32(b.x);
  out.F32(b.y);
  out.Flag(b.htiled);
  out.Flag(b.vtiled);
  out.F32(b.hspeed);
  out.F32(b.vspeed);
  out.F32(b.xscale);
  out.F32(b.yscale);
  out.S32(int32_t(b.blend));
  out.F32(b.alpha);
}

void RoomBackground_Deserialise(SaveReader& in, RoomBackground* b) {
  b->visible = in.Flag();
  b->foreground = in.Flag();
  b->index = in.S32();
  b->x = in.F32();
  b->y = in.F32();
  b->htiled = in.Flag();
  b->vtiled = in.Flag();
  b->hspeed = in.F32();
  b->vspeed = in.F32();
  b->xscale = in.F32();
  b->yscale = in.F32();
  b->blend = uint32_t(in.S32());
  b->alpha = in.F32();
}

// Positions and sizes go as integers, truncated toward zero.
void RoomView_Serialise(SaveWriter& out, const RoomView& v) {
  out.Flag(v.visible);
  // For example, 10.7 is saved as 10 and -3.9 as -3, so a load gives back whole-number floats.
  for (float f : {v.xview, v.yview, v.wview, v.hview}) out.S32(int32_t(f));
  for (int32_t i : {v.xport, v.yport, v.wport, v.hport}) out.S32(i);
  out.F32(v.angle);
  for (int32_t i : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surface_id, v.camera}) {
    out.S32(i);
  }
}

void RoomView_Deserialise(SaveReader& in, RoomView* v) {
  v->visible = in.Flag();
  for (float* f : {&v->xview, &v->yview, &v->wview, &v->hview}) *f = float(in.S32());
  for (int32_t* i : {&v->xport, &v->yport, &v->wport, &v->hport}) *i = in.S32();
  v->angle = in.F32();
  for (int32_t* i : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object,
                     &v->surface_id, &v->camera}) {
    *i = in.S32();
  }
}

// Fourteen fields, matching kTileRecordBytes and the checker's kTileBytes.
void RoomTile_Serialise(SaveWriter& out, const RoomTile& t) {
  out.F32(t.x);
  out.F32(t.y);
  for (int32_t i : {t.background, t.left, t.top, t.width, t.height}) out.S32(i);
  out.F32(t.depth);
  out.S32(t.id);
  out.F32(t.xscale);
  out.F32(t.yscale);
  out.S32(int32_t(t.blend));
  out.F32(t.alpha);
  out.Flag(t.visible);
}

void RoomTile_Deserialise(SaveReader& in, RoomTile* t) {
  t->x = in.F32();
  t->y = in.F32();
  for (int32_t* i : {&t->background, &t->left, &t->top, &t->width, &t->height}) *i = in.S32();
  t->depth = in.F32();
  t->id = in.S32();
  t->xscale = in.F32();
  t->yscale = in.F32();
  t->blend = uint32_t(in.S32());
  t->alpha = in.F32();
  t->visible = in.Flag();
}

// A method cannot be saved: it goes as no script.
int32_t ScriptNumber(const RValue* script) {
  // Any kind other than a method goes through RValue_ToInt32.
  return RValue_Kind(script) == KIND_OBJECT ? -1 : RValue_ToInt32(script);
}

void LayerBackground_Serialise(SaveWriter& out, const LayerBackgroundData* d) {
  out.Flag(d->visible);
  out.Flag(d->foreground);
  out.S32(d->sprite_index);
  out.Flag(d->htiled);
  out.Flag(d->vtiled);
  out.F32(d->xscale);
  out.F32(d->yscale);
  out.Flag(d->stretch);
  out.S32(d->blend);
  out.F32(d->alpha);
  out.F32(d->image_index);
  out.F32(d->image_speed);
  out.S32(d->image_speed_type);
}

// Writes one element's fields by its kind. A kind outside the four writes nothing.
void WriteElement(SaveWriter& out, const CLayerElement* e) {
  switch (e->kind) {
    case LAYER_ELEMENT_BACKGROUND:
      LayerBackground_Serialise(out, static_cast<const CLayerBackgroundElement*>(e)->data);
      break;
    case LAYER_ELEMENT_TILEMAP: {
      const auto* t = static_cast<const CLayerTilemapElement*>(e);
      out.S32(t->tileset_index);
      out.Text(t->name);
      out.F32(t->x);
      out.F32(t->y);
      out.S32(t->width);
      out.S32(t->height);
      out.F32(t->frame);
      // Cells are written only when the array exists. A 20 by 15 map writes 300 words and then the
      // mask; with no cells, only the mask follows the frame.
      const int64_t cells = t->cells != nullptr ? int64_t(t->width) * t->height : 0;
      for (int64_t k = 0; k < cells; ++k) out.U32(t->cells[k]);
      out.U32(t->mask);
      break;
    }
    case LAYER_ELEMENT_SPRITE: {
      const auto* s = static_cast<const CLayerSpriteElement*>(e);
      out.S32(s->sprite_index);
      out.F32(s->image_speed);
      out.S32(s->image_speed_type);
      out.F32(s->xscale);
      out.F32(s->yscale);
      out.F32(s->angle);
      out.U32(uint32_t(s->blend));
      out.F32(s->alpha);
      out.F32(s->x);
      out.F32(s->y);
      break;
    }
    case LAYER_ELEMENT_TILE: {
      const auto* t = static_cast<const CLayerTileElement*>(e);
      out.Flag(t->visible);
      out.S32(t->sprite_index);
      out.F32(t->x);
      out.F32(t->y);
      out.S32(t->width);
      out.S32(t->height);
      out.F32(t->xscale);
      out.F32(t->yscale);
      out.F32(t->reserved);
      out.U32(uint32_t(t->blend));
      out.F32(t->alpha);
      out.S32(t->left);
      out.S32(t->top);
      break;
    }
    default:
      break;
  }
}

// Writes the layer's fields, then a count and the elements for each of the four kinds. Each kind
// takes its own pass over the element list, so the stream groups elements by kind rather than by
// list order, and an element of any other kind is not written at all.
void Layer_Serialise(SaveWriter& out, const CLayer* layer) {
  out.S32(layer->id);
  out.Text(layer->name);
  out.S32(layer->depth);
  out.F32(layer->x_offset);
  out.F32(layer->y_offset);
  out.F32(layer->hspeed);
  out.F32(layer->vspeed);
  out.Flag(layer->visible);
  out.Flag(layer->dynamic);
  out.S32(ScriptNumber(&layer->begin_script));
  out.S32(ScriptNumber(&layer->end_script));
  out.S32(layer->shader);
  for (int32_t kind : {LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_SPRITE,
                       LAYER_ELEMENT_TILE}) {
    int32_t count = 0;
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      count += e->kind == kind ? 1 : 0;
    }
    out.S32(count);
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      if (e->kind == kind) WriteElement(out, e);
    }
  }
}

// The count comes from list.count while the records come from walking the list, so the two must
// agree for the reader.
void WriteInstances(IBuffer* stream, const RoomInstanceList& list) {
  SaveWriter(stream).S32(list.count);
  for (CInstance* i = list.head; i != nullptr; i = i->room_next) i->Serialise(stream);
}

// Never negative: a position past size gives 0.
int64_t BytesLeft(const IBuffer* stream) {
  return std::max<int64_t>(0, int64_t(stream->size) - stream->position);
}

}  // namespace

// A room using physics reports an error and writes none of its own data.
void CRoom::Serialise(IBuffer* stream) {
  if (physics_enabled) {
    VM_ReportError("ERROR: game_save unavailable for rooms using physics");
    return;
  }
  SaveWriter out(stream);
  // The field order here is the order Deserialise reads and the checker's Room skips.
  out.Text(caption);
  out.S32(width);
  out.S32(height);
  out.S32(speed);
  out.Flag(persistent);
  out.U32(background_colour);
  out.Flag(show_background_colour);
  out.Text(code_text);
  for (const RoomBackground& b : backgrounds) RoomBackground_Serialise(out, b);
  out.Flag(views_enabled);
  for (const RoomView& v : views) RoomView_Serialise(out, v);
  out.S32(tile_count);
  for (int32_t k = 0; k < tile_count; ++k) RoomTile_Serialise(out, tiles[k]);
  out.S32(layers.count);
  for (const CLayer* l = layers.head; l != nullptr; l = l->next) Layer_Serialise(out, l);
  WriteInstances(stream, active);
  WriteInstances(stream, deactivated);
}

// Reads in Serialise's order, freeing the caption and code text the room held before replacing
// them. is_current decides whether instances are also entered into the instance table and the
// layer manager now.
bool CRoom::Deserialise(IBuffer* stream, bool is_current) {
  SaveReader in(stream);
  MM_Free(caption);
  // A room saved without a caption loads without one, not with the marker
  // text 0x04, so room_caption reads "" after the load as it did before.
  caption = in.Text();
  width = in.S32();
  height = in.S32();
  speed = in.S32();
  persistent = in.Flag();
  background_colour = in.U32();
  show_background_colour = in.Flag();
  MM_Free(code_text);
  code_text = in.Text();
  for (RoomBackground& b : backgrounds) RoomBackground_Deserialise(in, &b);
  views_enabled = in.Flag();
  for (RoomView& v : views) RoomView_Deserialise(in, &v);

  const int32_t count = in.S32();
  // A count that cannot fit in what is left fails before any allocation: with 560 bytes left, at
  // most 10 tiles are allowed.
  if (!in.ok() || count < 0 || count > BytesLeft(stream) / kTileRecordBytes) return false;
  MM_Free(tiles);
  tiles = nullptr;
  tile_count = 0;
  // The old tiles are dropped and the array is sized to the exact count. last_tile_index ends at
  // count - 1.
  tile_capacity = count;
  if (count > 0) tiles = static_cast<RoomTile*>(MM_Alloc(uint64_t(count) * sizeof(RoomTile)));
  for (int32_t k = 0; k < count && in.ok(); ++k) {
    if (tile_count == tile_capacity) {
      tile_capacity += kTileGrowth;
      tiles = static_cast<RoomTile*>(MM_ReAlloc(tiles, uint64_t(tile_capacity) * sizeof(RoomTile)));
    }
    RoomTile_Deserialise(in, &tiles[tile_count]);
    last_tile_index = tile_count++;
  }

  const int32_t layer_count = in.S32();
  for (int32_t k = 0; k < layer_count && in.ok(); ++k) {
    // A failed layer marks the reader failed, which ends this loop and skips both instance lists.
    if (!LayerManager_ReadLayer(this, stream)) in.Fail();
  }

  for (RoomInstanceList* list : {&active, &deactivated}) {
    const int32_t n = in.S32();
    for (int32_t k = 0; k < n && in.ok(); ++k) {
      // Each instance starts out as the internal object and takes its real state from the stream.
      // One that fails to read is deleted and ends all further reading.
      auto* instance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
      if (!instance->Deserialise(stream, is_current)) {
        delete instance;
        in.Fail();
        break;
      }
      // Every loaded instance, current room or not, is made a global root.
      GC_AddGlobalRoot(instance);
      // Active instances are inserted by depth; deactivated ones are appended and flagged as being
      // in that list.
      if (list == &active) {
        InstanceDepthList_Insert(list, instance);
      } else {
        InstanceList_Append(list, instance);
        instance->instance_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
      }
      // Only the current room's instances join the instance table and its layers here.
      if (is_current) {
        InstanceTable_Insert(instance);
        LayerManager_AddInstance(this, instance);
      }
    }
  }
  return in.ok();
}
