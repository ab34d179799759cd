// Tilemaps, legacy tile lists and sprite frames: resizing a tilemap's grid
// of tile words, building and releasing the run-time blocks of a legacy
// tile list, and setting a sprite element's image index.
#pragma once

#include <cstdint>

#include "runner/world/rooms/layer.h"

class CRoom;

// Sizes below 1 become 1; the cells that both grids share keep their words,
// the others are empty. False (nothing changed) for a grid of more than
// 2^31 - 1 cells or when the memory cannot be had.
bool LayerTilemap_Resize(CLayerTilemapElement* element, int32_t width, int32_t height);
// A block of up to 32 entries per 32 records of the element's tile data;
// the element is then resolved.
void LayerManager_BuildOldTileBlocks(CRoom* room, CLayer* layer, CLayerOldTilesElement* element);
// Every block back to the pool.
void LayerManager_FreeOldTileBlocks(CRoom* room, CLayerOldTilesElement* element);
// On a sprite whose sequence drives its frames, the value wraps by the
// frames track's key count and the playhead moves to it; otherwise the
// image index is the value.
void LayerSprite_SetImageIndex(CLayerSpriteElement* element, float value);
