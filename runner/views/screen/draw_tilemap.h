// Drawing tilemaps and single tiles: tile words (index, mirror, flip,
// rotate) through the tileset's frame table, written straight into the
// vertex batch for untrimmed tileset images and drawn tile by tile through
// the background's part draw for trimmed ones.
#pragma once

#include <cstdint>

#include "runner/views/screen/draw_event.h"

class CBackground;
class CLayer;
struct CLayerTilemapElement;
struct D3DTexture;

// Where a tileset's tiles lie on its texture, for one draw.
struct TilesetTextureSetup {
  D3DTexture* texture = nullptr;  // null: nothing is drawn
  bool trimmed = false;
  float u_start = 0.0f, v_start = 0.0f;
  float u_stride = 0.0f, v_stride = 0.0f;
  float tile_u = 0.0f, tile_v = 0.0f;
  float page_scale_x = 1.0f, page_scale_y = 1.0f;
};

// False (no texture) when the image is neither a live texture nor a page
// entry of a live texture.
bool Tileset_GetTextureSetup(const CBackground* tileset, TilesetTextureSetup* setup);

// The texture corners of a tile after its mirror, flip and rotate bits:
// top left, top right, bottom left, bottom right, (u, v) each.
struct TileCorners {
  float u[4], v[4];
};
TileCorners Tile_Corners(const TilesetTextureSetup& setup, int32_t tile, int32_t columns,
                         uint32_t word);

// With a layer the map stands at its own position plus the layer's offset
// at the current draw depth; without one (draw_tilemap) at (x, y) and depth.
// Only the cells inside rect are drawn on the fast road.
void View_DrawTilemap(const DrawRect& rect, const CLayer* layer,
                      const CLayerTilemapElement* element, float x, float y, float depth);
// One tile word of a tileset with its top left corner at (x, y).
void View_DrawTile(const DrawRect* rect, int32_t tileset, uint32_t word, int32_t frame, float x,
                   float y, float depth);
