// The steps every builtin of the layer family takes before its own work:
// the result's start value, the count check, the room they act on, a layer
// argument by id or name, an element argument of one kind; and the few
// operations several element families share (destroy, exists, the element
// named after its layer, arrays of ids).
#pragma once

#include <cstdint>

struct RValue;
class CRoom;
class CLayer;
struct CLayerElement;

// Releases what the result held and makes it the real.
void LayerBuiltin_SetReal(RValue& result, double value);
// True when argc is the count; otherwise the standard message
// ("<name>() - wrong number of arguments") is reported.
bool LayerBuiltin_CheckCount(int32_t argc, int32_t expected, const char* name);
// A string argument names the layer (the first match, letter case
// ignored); any other value is a layer id.
CLayer* LayerBuiltin_GetLayer(CRoom* room, const RValue* args, int32_t index);
// The element of the id argument; kind 0 takes any kind, otherwise an
// element of another kind counts as missing. *layer (when given) gets its
// layer.
CLayerElement* LayerBuiltin_GetElement(CRoom* room, const RValue* args, int32_t index,
                                       int32_t kind, CLayer** layer = nullptr);
// The element of that id, whatever its kind, leaves its layer (instances
// are not destroyed); a dynamic layer left without elements goes too.
void LayerBuiltin_DestroyElement(CRoom* room, int32_t id);
// The first element of the layer with that id is of the kind.
bool LayerBuiltin_LayerHoldsElement(const CLayer* layer, int32_t id, int32_t kind);
// The id of the layer's element that carries the layer's name when it is
// of the kind; -1 otherwise.
int32_t LayerBuiltin_NamedElementId(CLayer* layer, int32_t kind);
// A new array of the reals.
void LayerBuiltin_SetRealArray(RValue& result, const double* values, int32_t count);
