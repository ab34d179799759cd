// The layer family of builtins: layers, background, sprite and tile
// elements, tilemaps and tile words, and the tileset queries registered
// with them.
#pragma once

// The families' rows in their registration order; the sequence element
// rows, which live above this layer, come in between the sprite and the
// tile element rows.
void Layer_RegisterFunctions();
void LayerBackground_RegisterFunctions();
void LayerSprite_RegisterFunctions();
void LayerTile_RegisterFunctions();
void Tilemap_RegisterFunctions();
void Tileset_RegisterFunctions();
