// Tilemap resizing, legacy tile blocks and sprite frames.
#include "runner/world/rooms/layer_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room.h"

namespace {

// The cap keeps width x height within int32 range. The product is formed in 64 bits before it is
// compared, so a grid of 65536 x 65536 (2^32 cells) is refused instead of wrapping.
constexpr int64_t kMostCells = 0x7FFFFFFF;

void FillEntry(OldTileEntry* out, const RoomTileRecord& r) {
  out->x = float(r.x);
  out->y = float(r.y);
  out->background = r.background;
  out->left = r.left;
  out->top = r.top;
  out->width = r.width;
  out->height = r.height;
  out->depth = float(r.depth);
  out->id = r.id;
  out->xscale = r.xscale;
  out->yscale = r.yscale;
  // The record's colour is split in two: the low 24 bits become the blend and the top byte the
  // alpha. For example, 0x80FFFFFF gives blend 0xFFFFFF and alpha 128/255, about 0.502.
  out->blend = int32_t(r.colour & 0xFFFFFFu);
  out->alpha = float(r.colour >> 24) / 255.0f;
  out->visible = true;
}

void AppendBlock(OldTileBlockList* list, OldTileBlock* block) {
  block->previous = list->tail;
  block->next = nullptr;
  (list->tail != nullptr ? list->tail->next : list->head) = block;
  list->tail = block;
  ++list->count;
}

}  // namespace

bool LayerTilemap_Resize(CLayerTilemapElement* element, int32_t width, int32_t height) {
  // An unchanged size returns at once and leaves the grid as it is.
  if (width == element->width && height == element->height) return true;
  const int32_t w = std::max(width, 1);
  const int32_t h = std::max(height, 1);
  const int64_t cells = int64_t(w) * int64_t(h);
  if (cells > kMostCells) return false;
  auto* grid = static_cast<uint32_t*>(MM_Alloc(uint64_t(cells) * sizeof(uint32_t)));
  if (grid == nullptr) return false;
  // An element's grid always holds width x height words; a grid without
  // cells has no rows to keep.
  if (element->cells != nullptr) {
    const int32_t rows = std::min(h, element->height);
    const int32_t columns = std::min(w, element->width);
    for (int32_t r = 0; r < rows; ++r) {
      // Each row is copied with its own grid's stride. For example, growing 3x2 to 5x4 copies 3
      // words of old row 0 (offset 0) to offset 0, and old row 1 (offset 3) to offset 5.
      std::memcpy(grid + int64_t(r) * w, element->cells + int64_t(r) * element->width,
                  uint64_t(std::max(columns, 0)) * sizeof(uint32_t));
    }
  }
  MM_Free(element->cells);
  element->cells = grid;
  element->width = w;
  element->height = h;
  return true;
}

void LayerManager_BuildOldTileBlocks(CRoom*, CLayer*, CLayerOldTilesElement* element) {
  // A negative record count is taken as no entries.
  const int32_t n = std::max(element->tile_data_count, 0);
  element->entry_count = n;
  OldTileBlock* block = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    // A new block starts every OLD_TILE_BLOCK_SIZE entries. Since the first one starts at i == 0,
    // block is never null when an entry is filled.
    if (i % OLD_TILE_BLOCK_SIZE == 0) {
      block = LayerManager_NewOldTileBlock();
      AppendBlock(&element->blocks, block);
    }
    FillEntry(&block->entries[i % OLD_TILE_BLOCK_SIZE], element->tile_data[i]);
    ++block->used;
  }
  element->resolved = true;
}

void LayerManager_FreeOldTileBlocks(CRoom*, CLayerOldTilesElement* element) {
  while (OldTileBlock* block = element->blocks.head) {
    element->blocks.head = block->next;
    LayerManager_FreeOldTileBlock(block);
  }
  // Head, tail and count go back to an empty list once the blocks are in the pool.
  element->blocks = OldTileBlockList{};
}

void LayerSprite_SetImageIndex(CLayerSpriteElement* element, float value) {
  const int32_t keys = g_LayerServices.sprite_frame_key_count(element->sprite_index);
  if (keys < 1) {
    element->image_index = value;
    return;
  }
  // fmod keeps the sign of value, so a negative result is moved up by one turn. For example, with
  // 4 keys, -1 becomes 3.
  float x = std::fmod(value, float(keys));
  if (x < 0.0f) x += float(keys);
  // Rounding can carry a value just below 0 up to the key count itself; a
  // value that is not a number reads key 0.
  const int32_t k = x >= 1.0f ? int32_t(std::min(double(x), double(keys - 1))) : 0;
  float frame = 0.0f;
  float length = 0.0f;
  g_LayerServices.sprite_frame_key(element->sprite_index, k, &frame, &length);
  // The playhead is the key's frame plus the fraction of x through that key's length. For example,
  // x = 2.5 on a key at frame 10 of length 4 gives 12.
  element->playhead = frame + (x - std::trunc(x)) * length;
  element->image_index = x;
}
