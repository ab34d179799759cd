// Drawing the current room for one view: the clear the room asks for,
// Draw Begin, the content back to front (layer by layer, deepest first, or
// the instances by depth in a room without layers), Draw End; and the
// renderers of the layer elements drawn here.
#pragma once

#include "runner/views/screen/draw_event.h"

class CLayer;
struct CLayerElement;

void View_DrawRoom(const DrawRect& rect);
void View_DrawRoomLayers(const DrawRect& rect);
void Layer_DrawBackground(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawInstance(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawOldTiles(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawSprite(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawTile(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
// A room without layers: its live, visible instances, its old-style tiles
// and the particle systems' depths merged, deepest first (at equal depths
// an instance, then particles, then a tile).
void View_DrawLegacyAll(const DrawRect& rect);
// The same without tiles; the draw depth is set only while forced.
void View_DrawLegacyInstancesAndParticles();
// A room without layers: its live, visible instances from the deepest.
void View_DrawLegacyInstances();
