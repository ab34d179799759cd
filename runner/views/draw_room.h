// Drawing the current room for one view: the clear the room asks for,
// Draw Begin, the content back to front (layer by layer, deepest first, or
// the instances by depth in a room without layers), Draw End; and the
// renderers of the layer elements drawn here.
#pragma once

#include "runner/views/draw_event.h"

class CLayer;
struct CLayerElement;

void View_DrawRoom(const DrawRect& rect);
void View_DrawRoomLayers(const DrawRect& rect);
void Layer_DrawBackground(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawInstance(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawOldTiles(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawSprite(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
void Layer_DrawTile(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);
// A room without layers: its live, visible instances and its old-style
// tiles merged by depth, deepest first (an instance before a tile of equal
// depth).
void View_DrawLegacyAll(const DrawRect& rect);
// A room without layers: its live, visible instances from the deepest.
void View_DrawLegacyInstances();
