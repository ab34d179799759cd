// Linking elements into a layer's list and layers into a room's list. The
// list counts move with the links.
#pragma once

#include "runner/world/rooms/layer.h"

inline void ElementList_Unlink(LayerElementList* list, CLayerElement* e) {
  (e->previous != nullptr ? e->previous->next : list->head) = e->next;
  (e->next != nullptr ? e->next->previous : list->tail) = e->previous;
  e->next = nullptr;
  e->previous = nullptr;
  --list->count;
}

// After `after`, or at the head when it is null.
inline void ElementList_InsertAfter(LayerElementList* list, CLayerElement* after,
                                    CLayerElement* e) {
  e->previous = after;
  e->next = after != nullptr ? after->next : list->head;
  (after != nullptr ? after->next : list->head) = e;
  (e->next != nullptr ? e->next->previous : list->tail) = e;
  ++list->count;
}

inline void ElementList_Append(LayerElementList* list, CLayerElement* e) {
  ElementList_InsertAfter(list, list->tail, e);
}

inline void LayerList_Unlink(LayerList* list, CLayer* layer) {
  (layer->previous != nullptr ? layer->previous->next : list->head) = layer->next;
  (layer->next != nullptr ? layer->next->previous : list->tail) = layer->previous;
  layer->next = nullptr;
  layer->previous = nullptr;
  --list->count;
}

// After `after`, or at the head when it is null.
inline void LayerList_InsertAfter(LayerList* list, CLayer* after, CLayer* layer) {
  layer->previous = after;
  layer->next = after != nullptr ? after->next : list->head;
  (after != nullptr ? after->next : list->head) = layer;
  (layer->next != nullptr ? layer->next->previous : list->tail) = layer;
  ++list->count;
}
