// Tilemaps and single tiles.
#include "runner/views/screen/draw_tilemap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_pools.h"

namespace {

// Every vertex of a tile quad gets this colour, with all four bytes at 0xFF, so the texture is
// drawn without tint.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Map positions further out than this are not drawn: their cell arithmetic
// would leave 32 bits.
constexpr float kFarthest = 1.0e9f;

// Zero tile sizes, columns or frames per tile would divide by zero.
bool Drawable(const CBackground* t) {
  // tile_frames is checked as well because ShownTile reads from it for every drawn cell.
  return t != nullptr && t->tile_width > 0 && t->tile_height > 0 && t->columns > 0 &&
         t->frames_per_tile > 0 && t->tile_frames != nullptr;
}

// The tile shown for the index at the frame; 0 (nothing) for an index at
// or above the tile count, which the frame table does not hold.
int32_t ShownTile(const CBackground* t, uint32_t index, int32_t frame) {
  if (index == 0 || int64_t(index) >= int64_t(t->tile_count)) return 0;
  // C++ % keeps the sign of the frame, so a negative clock wraps back into range. For example,
  // frame -1 with 4 frames per tile gives -1, which becomes 3.
  int32_t f = frame % t->frames_per_tile;
  if (f < 0) f += t->frames_per_tile;
  // Each index owns frames_per_tile entries of 4 bytes, read least significant byte first. For
  // example, index 2, 4 frames per tile and f 3 give entry 11, which is byte offset 44.
  const uint8_t* p = t->tile_frames + (int64_t(index) * t->frames_per_tile + f) * 4;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// The animation clock as a whole frame; one no integer holds is frame 0.
int32_t WholeFrame(float frame) {
  // Converting a float that no int32_t holds is undefined, so the guard sits below the int32
  // limit. Conversion truncates toward zero, so 3.7 becomes 3 and -1.5 becomes -1.
  return std::fabs(frame) < 2.0e9f ? int32_t(frame) : 0;
}

// Six vertices make two triangles of a triangle list: top left, top right, bottom left, then
// bottom left, top right, bottom right. v[3] and v[4] copy the shared corners.
void WriteQuad(Vertex24* v, const TileCorners& c, float left, float top, float right,
               float bottom, float z) {
  v[0] = {c.u[0], c.v[0], kWhite, left, top, z};
  v[1] = {c.u[1], c.v[1], kWhite, right, top, z};
  v[2] = {c.u[2], c.v[2], kWhite, left, bottom, z};
  v[3] = v[2];
  v[4] = v[1];
  v[5] = {c.u[3], c.v[3], kWhite, right, bottom, z};
}

// The trimmed road: the tile through the background's part draw, the
// mirror and flip as negative scales and the rotation as an angle.
void DrawTileGeneral(CBackground* t, const TilesetTextureSetup& s, int32_t tile, uint32_t word,
                     float x, float y) {
  // Mirror and flip are 0 or 1 as floats, so the same values feed the origin offsets and the
  // scales below. A set bit gives a scale of 1 - 2 = -1.
  const float m = (word & TILE_MIRROR) != 0 ? 1.0f : 0.0f;
  const float f = (word & TILE_FLIP) != 0 ? 1.0f : 0.0f;
  const bool r = (word & TILE_ROTATE) != 0;
  const float sx = s.page_scale_x;
  const float sy = s.page_scale_y;
  const float tw = float(t->tile_width);
  const float th = float(t->tile_height);
  const auto col = float(tile % t->columns);
  const auto row = float(tile / t->columns);
  // Each tileset cell spans border, tile and border, in page pixels. For example, border 2, tile
  // 16, scale 1 and column 3 give (4 + 16) * 3 + 2 = 62.
  const float left = (2.0f * float(t->border_x) * sx + tw * sx) * col + float(t->border_x) * sx;
  const float top = (2.0f * float(t->border_y) * sy + th * sy) * row + float(t->border_y) * sy;
  // A negative scale draws the tile back across its origin, so the origin moves by the tile's
  // extent to keep the tile on its cell. With rotation, width and height trade roles because a
  // quarter turn exchanges them.
  const float ox = r ? th * (1.0f - f) : tw * m;
  const float oy = r ? tw * m : th * f;
  // The part is tw * sx source pixels wide, and dividing the scale by sx brings it back to tw
  // screen pixels.
  t->DrawGeneral(left, top, tw * sx, th * sy, x + ox, y + oy, (1.0f - 2.0f * m) / sx,
                 (1.0f - 2.0f * f) / sy, r ? -90.0f : 0.0f, kWhite, kWhite, kWhite, kWhite,
                 1.0f);
}

}  // namespace

// The setup is reset first, so every false return leaves texture null and the scales at 1.
bool Tileset_GetTextureSetup(const CBackground* tileset, TilesetTextureSetup* setup) {
  *setup = TilesetTextureSetup{};
  const int64_t value = tileset->GetTexture();
  switch (GR_Texture_CheckValue(value)) {
    case TEXTURE_VALUE_ID: {
      const TextureEntry* entry = GR_Texture_GetEntry(int32_t(value));
      if (entry == nullptr || entry->texture == nullptr || entry->width <= 0 ||
          entry->height <= 0) {
        return false;
      }
      // Through the texel size: a texture object larger than its image
      // keeps the tiles at their pixels.
      const float tw = entry->texel_width;
      const float th = entry->texel_height;
      setup->texture = entry->texture;
      setup->tile_u = float(tileset->tile_width) * tw;
      setup->tile_v = float(tileset->tile_height) * th;
      setup->u_start = float(tileset->border_x) * tw;
      setup->v_start = float(tileset->border_y) * th;
      // The stride is border, tile and border in texture units. For example, texel 1/256, tile 16
      // and border 2 give tile_u 16/256, u_start 2/256 and stride 20/256.
      setup->u_stride = 2.0f * setup->u_start + setup->tile_u;
      setup->v_stride = 2.0f * setup->v_start + setup->tile_v;
      return true;
    }
    case TEXTURE_VALUE_PAGE: {
      // For a page value the integer is the address of the page entry.
      const auto* page = reinterpret_cast<const TexturePageEntry*>(static_cast<intptr_t>(value));
      const TextureEntry* entry = GR_Texture_GetEntry(page->texture_id);
      if (entry == nullptr || entry->texture == nullptr || page->frame_width == 0 ||
          page->frame_height == 0) {
        return false;
      }
      setup->texture = entry->texture;
      // The scale is source pixels per frame pixel. For example, source 128 over frame 256 gives
      // 0.5.
      setup->page_scale_x = float(page->source_width) / float(page->frame_width);
      setup->page_scale_y = float(page->source_height) / float(page->frame_height);
      // A target rectangle that does not fill the frame means tiles cannot be found by stride. The
      // setup stops here with the strides left at zero, and callers take DrawTileGeneral instead.
      setup->trimmed = page->target_x != 0 || page->target_y != 0 ||
                       page->target_width != page->frame_width ||
                       page->target_height != page->frame_height;
      if (setup->trimmed) return true;
      const float tw = entry->texel_width;
      const float th = entry->texel_height;
      setup->tile_u = float(tileset->tile_width) * tw * setup->page_scale_x;
      setup->tile_v = float(tileset->tile_height) * th * setup->page_scale_y;
      const float u_border = float(tileset->border_x) * tw * setup->page_scale_x;
      const float v_border = float(tileset->border_y) * th * setup->page_scale_y;
      // The image's position on the page shifts the first tile, and the border after it is scaled
      // like the tiles.
      setup->u_start = float(page->source_x) * tw + u_border;
      setup->v_start = float(page->source_y) * th + v_border;
      setup->u_stride = 2.0f * u_border + setup->tile_u;
      setup->v_stride = 2.0f * v_border + setup->tile_v;
      return true;
    }
    default: return false;
  }
}

TileCorners Tile_Corners(const TilesetTextureSetup& s, int32_t tile, int32_t columns,
                         uint32_t word) {
  // Column and row come from the index. For example, tile 13 with 5 columns lies at column 3, row
  // 2, so u_left is 3 * u_stride + u_start.
  const float u_left = float(tile % columns) * s.u_stride + s.u_start;
  const float u_right = u_left + s.tile_u;
  const float v_top = float(tile / columns) * s.v_stride + s.v_start;
  const float v_bottom = v_top + s.tile_v;
  // Top left, top right, bottom left, bottom right.
  TileCorners c = {{u_left, u_right, u_left, u_right}, {v_top, v_top, v_bottom, v_bottom}};
  if ((word & TILE_MIRROR) != 0) {
    // Each corner's u is swapped between left and right by comparing it with u_left.
    for (float& u : c.u) u = u == u_left ? u_right : u_left;
  }
  if ((word & TILE_FLIP) != 0) {
    for (float& v : c.v) v = v == v_top ? v_bottom : v_top;
  }
  if ((word & TILE_ROTATE) != 0) {
    // Top left takes bottom left's, top right top left's, bottom right top
    // right's, bottom left bottom right's.
    const TileCorners old = c;
    const int32_t from[4] = {2, 0, 3, 1};
    for (int32_t k = 0; k < 4; ++k) {
      c.u[k] = old.u[from[k]];
      c.v[k] = old.v[from[k]];
    }
  }
  return c;
}

void View_DrawTilemap(const DrawRect& rect, const CLayer* layer,
                      const CLayerTilemapElement* element, float x, float y, float depth) {
  // Without cells, a usable tileset or a texture setup, nothing is drawn.
  if (element == nullptr || element->cells == nullptr) return;
  CBackground* t = Background_Get(element->tileset_index);
  if (!Drawable(t)) return;
  TilesetTextureSetup setup;
  if (!Tileset_GetTextureSetup(t, &setup)) return;
  // With a layer, the passed x, y and depth are replaced.
  if (layer != nullptr) {
    x = element->x + layer->x_offset;
    y = element->y + layer->y_offset;
    depth = g_LayerDrawDepth.current;
  }
  // Written as a negated comparison so NaN positions also return.
  if (!(std::fabs(x) < kFarthest && std::fabs(y) < kFarthest)) return;
  // Bits cleared in either the element's mask or the global mask are dropped from every cell word,
  // index and flag bits alike.
  const uint32_t mask = element->mask & g_LayerSystem.tilemap_global_mask;
  const int32_t frame = WholeFrame(element->frame);
  const int32_t tw = t->tile_width;
  const int32_t th = t->tile_height;

  // The trimmed road draws every cell, with no culling against rect.
  if (setup.trimmed) {
    for (int32_t row = 0; row < element->height; ++row) {
      for (int32_t col = 0; col < element->width; ++col) {
        // The cell offset is computed in 64 bits so width * height beyond 32 bits cannot wrap.
        const uint32_t word = element->cells[int64_t(row) * element->width + col] & mask;
        const int32_t tile = ShownTile(t, word & TILE_INDEX_MASK, frame);
        if (tile == 0) continue;
        DrawTileGeneral(t, setup, tile, word, float(int64_t(col) * tw) + x,
                        float(int64_t(row) * th) + y);
      }
    }
    return;
  }

  // The visible cell range comes from the rect, with end values exclusive. For example, rect.left
  // 100, x 10 and tw 16 give first_col (100 - 10) / 16 = 5. Likewise rect.right 300 gives (300 -
  // 10 + 16) / 16 = 19, where the extra tw takes in a partly visible cell. Both are then clamped
  // to the map.
  const int64_t ix = int64_t(x);
  const int64_t iy = int64_t(y);
  const int64_t first_col = std::max<int64_t>(0, (rect.left - ix) / tw);
  const int64_t end_col = std::min<int64_t>(element->width, (rect.right - ix + tw) / tw);
  const int64_t first_row = std::max<int64_t>(0, (rect.top - iy) / th);
  const int64_t end_row = std::min<int64_t>(element->height, (rect.bottom - iy + th) / th);
  if (first_col >= end_col || first_row >= end_row) return;
  // This counts the cells still to visit, including the current one, so a reservation never
  // exceeds what is left.
  int64_t left_to_visit = (end_col - first_col) * (end_row - first_row);
  // Quads per reservation are the batch's vertex limit over six, and at least one.
  const int64_t batch_quads = std::max(1, GR_D3D_GetMaxBatchVerts() / 6);
  Vertex24* v = nullptr;
  int64_t reserved = 0;
  for (int64_t row = first_row; row < end_row; ++row) {
    const float top = float(row * th) + y;
    for (int64_t col = first_col; col < end_col; ++col, --left_to_visit) {
      const uint32_t word = element->cells[row * element->width + col] & mask;
      const int32_t tile = ShownTile(t, word & TILE_INDEX_MASK, frame);
      if (tile == 0) continue;
      // Vertices are reserved for a run of quads at once. For example, 1000 cells left with a
      // batch of 500 quads reserves 3000 vertices.
      if (reserved == 0) {
        reserved = std::min(left_to_visit, batch_quads);
        v = static_cast<Vertex24*>(
            GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, setup.texture, 24, int32_t(6 * reserved)));
        // A failed allocation ends the draw; quads already written stay.
        if (v == nullptr) return;
      }
      const float left = float(col * tw) + x;
      WriteQuad(v, Tile_Corners(setup, tile, t->columns, word), left, top, left + float(tw),
                top + float(th), depth);
      v += 6;
      --reserved;
    }
  }
  // Skipped empty cells leave reserved quads unwritten, and their vertices go back to the batch.
  // For example, 120 unused quads return 720 vertices.
  if (reserved > 0) GR_D3D_ReturnVerts(int32_t(6 * reserved));
}

void View_DrawTile(const DrawRect* rect, int32_t tileset, uint32_t word, int32_t frame, float x,
                   float y, float depth) {
  CBackground* t = Background_Get(tileset);
  // rect is only checked for null here; the tile is not culled against it.
  if (rect == nullptr || !Drawable(t)) return;
  TilesetTextureSetup setup;
  if (!Tileset_GetTextureSetup(t, &setup)) return;
  // The global mask applies only on the trimmed road; the fast road uses the word as passed.
  if (setup.trimmed) word &= g_LayerSystem.tilemap_global_mask;
  const int32_t tile = ShownTile(t, word & TILE_INDEX_MASK, frame);
  if (tile == 0) return;
  if (setup.trimmed) {
    DrawTileGeneral(t, setup, tile, word, x, y);
    return;
  }
  // One quad of six vertices is taken from the batch.
  auto* v = static_cast<Vertex24*>(
      GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, setup.texture, 24, 6));
  if (v == nullptr) return;
  WriteQuad(v, Tile_Corners(setup, tile, t->columns, word), x, y, x + float(t->tile_width),
            y + float(t->tile_height), depth);
}
