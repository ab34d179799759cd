// The operations on a room's layers and elements: look-ups, making,
// moving and destroying layers (dynamic layers merge when an instance's
// depth change brings one onto another), adding, moving and removing
// elements, keeping instances on layers with the elements of deactivated
// instances at each layer's tail, and the layers' part in the room's life:
// resolving elements at room start, releasing them at room end, emptying
// and copying a room's layers. Missing rooms, layers, elements and
// instances make every operation do nothing (or give null, or -1).
#pragma once

#include <cstdint>

#include "runner/world/rooms/layer.h"

class CRoom;
class IBuffer;
struct DataImage;

// --- Look-ups -----------------------------------------------------------

CLayer* LayerManager_GetLayerById(CRoom* room, int32_t id);
// The first layer in ascending depth whose name matches, ASCII letter case
// ignored; nameless layers never match.
CLayer* LayerManager_GetLayerByName(CRoom* room, const char* name);
// Tries the room's one-entry cache, then its element map, whose hit then
// becomes the cached element. *layer (when given) gets the element's layer.
CLayerElement* LayerManager_GetElementById(CRoom* room, int32_t id, CLayer** layer);
// The first element from the head whose name matches, ASCII case ignored.
CLayerElement* LayerManager_FindElementByName(CLayer* layer, const char* name);
// The layer of the instance element registered for the instance id.
int32_t LayerManager_GetInstanceLayerId(CRoom* room, int32_t instance_id);
// The room the layer builtins work on: the target room, or the current
// room when that is -1 or names no room.
CRoom* LayerManager_GetTargetRoom();

// --- Layers -------------------------------------------------------------

// A new layer with the next layer id, inserted after the layers of its
// depth; the name is copied.
CLayer* LayerManager_CreateLayer(CRoom* room, int32_t depth, const char* name);
CLayer* LayerManager_CreateDynamicLayer(CRoom* room, int32_t depth);
// Before the first layer of greater depth, else at the tail; into the map.
void LayerManager_InsertLayer(CRoom* room, CLayer* layer);
// Lowered, the layer goes before the layers of its new depth; raised,
// after them, or (with merge, both dynamic) into the first of them.
void LayerManager_SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// Its elements are removed (instances destroyed with their events), then
// the layer leaves the room.
void LayerManager_DestroyLayer(CRoom* room, int32_t layer_id);

// --- Elements -----------------------------------------------------------

// Instance elements go to the head (the tail with at_tail), others after
// the leading run of present, active instances; the maps learn the element.
void LayerManager_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool at_tail);
// The element takes the next element id and is inserted; its id, or -1.
int32_t LayerManager_AddElement(CRoom* room, CLayer* layer, CLayerElement* element,
                                bool resolve_now);
// On the first layer of exactly that depth (dynamic_only: the first dynamic
// one, made when there is none).
int32_t LayerManager_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element,
                                       bool resolve_now, bool dynamic_only);
// Out of the maps and the layer, its run-time state released, its data
// freed and the record back in its pool; with destroy_instances the live
// instance of an instance element's id is destroyed with its events.
void LayerManager_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element,
                                bool destroy_instances);
void LayerManager_RemoveElementById(CRoom* room, int32_t element_id, bool destroy_empty_dynamic,
                                    bool destroy_instances);
// Keeps its id; an instance moves with its element.
void LayerManager_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);

// --- Instances on layers ------------------------------------------------

// Layer mode only: on the layer the instance records, else on the first
// dynamic layer at its truncated depth (made when there is none).
void LayerManager_AddInstance(CRoom* room, CInstance* instance);
// The instance takes the layer's id and depth; an element already waiting
// for its id takes it, one holding another instance is a fault logged and
// left alone.
void LayerManager_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
void LayerManager_RemoveInstance(CRoom* room, CInstance* instance);
// An emptied dynamic layer is destroyed. An element found on another layer
// is a fault logged and left alone.
void LayerManager_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
// The same by id; the instance's own flag and layer id stay.
void LayerManager_RemoveInstanceIdElement(CRoom* room, CLayer* layer, int32_t instance_id);
// The instance's element to its layer's tail when it is deactivated, else
// to the head.
void LayerManager_ReorderInstanceElement(CRoom* room, CInstance* instance);
// A depth change: a dynamic layer the instance has to itself follows it
// (merging into a dynamic layer already there) while the change is under
// 20; otherwise the instance moves to a layer of its new depth.
void LayerManager_ApplyInstanceDepth(CRoom* room, CInstance* instance);

// --- From the data file ---------------------------------------------------

// The template room's layers from the layer list at the image offset (0:
// none), the pools made first if need be; the layer id floor rises to the
// highest id read. What is copied is taken from the room records' budget.
// Null, or the fault.
const char* LayerManager_BuildRoomLayers(CRoom* room, const DataImage& image, uint32_t list,
                                         int64_t* entry_budget);

// --- Across the room's life -----------------------------------------------

// Room start (layer mode): every element resolved, every instance of the
// id map on a layer, deactivated instances' elements at their layers' tails.
void LayerManager_ResolveRoomLayers(CRoom* room);
void LayerManager_ResolveElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Undoes a resolved element's run-time counterpart.
void LayerManager_ReleaseElementState(CRoom* room, CLayerElement* element);
// The instance of the element's id leaves its layer; the element forgets it.
void LayerManager_DetachInstanceElement(CRoom* room, CLayerInstanceElement* element);
void LayerManager_StartSequenceElement(CRoom* room, CLayer* layer, CLayerSequenceElement* element);
void LayerManager_StopSequenceElement(CRoom* room, CLayerSequenceElement* element);
// Room end: every element released (layers and elements stay), the
// layer-script instance forgotten.
void LayerManager_EndRoomLayers(CRoom* room);
// Every layer and element back to the pools, the maps emptied.
void LayerManager_RemoveAllLayers(CRoom* room);
// The room's layers become copies of the source's, ids kept, unresolved.
void LayerManager_CopyRoomLayers(CRoom* room, const CRoom* source);
// One layer of a save stream into the room; its elements take new ids and
// are resolved when the room is the current one. False (the layer read so
// far kept) when the stream ends early or holds an impossible tilemap.
bool LayerManager_ReadLayer(CRoom* room, IBuffer* stream);
bool LayerManager_ReadBackgroundData(LayerBackgroundData* data, IBuffer* stream);
