// The layer family of builtins: layers, background, sprite and tile
// elements, tilemaps and tile words, and the tileset queries registered
// with them.
#pragma once

// Every row of the family, in its registration order; the sequence element
// rows, which live above this layer, come in between the sprite and the
// tile element rows.
void Layer_RegisterFunctions(void (*sequence_rows)() = nullptr);

// The families' own rows, which Layer_RegisterFunctions registers in turn.
void LayerBackground_RegisterFunctions();
void LayerSprite_RegisterFunctions();
void LayerTile_RegisterFunctions();
void Tilemap_RegisterFunctions();
void Tileset_RegisterFunctions();
