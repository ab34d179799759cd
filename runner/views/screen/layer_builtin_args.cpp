// The common steps of the layer builtins.
#include "runner/views/screen/layer_builtin_args.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/world/rooms/layer_manager.h"

void LayerBuiltin_SetReal(RValue& result, double value) {
  // Whatever the result held is released before it becomes a real.
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

bool LayerBuiltin_CheckCount(int32_t argc, int32_t expected, const char* name) {
  if (argc == expected) return true;
  VM_ReportError("%s() - wrong number of arguments", name);
  return false;
}

CLayer* LayerBuiltin_GetLayer(CRoom* room, const RValue* args, int32_t index) {
  // Only a string argument is looked up by name; any other kind is read as an integer id.
  if (RValue_Kind(&args[index]) == KIND_STRING) {
    return LayerManager_GetLayerByName(room, Arg_GetString(args, index));
  }
  return LayerManager_GetLayerById(room, Arg_GetInt32(args, index));
}

CLayerElement* LayerBuiltin_GetElement(CRoom* room, const RValue* args, int32_t index,
                                       int32_t kind, CLayer** layer) {
  const int32_t id = Arg_GetInt32(args, index);
  CLayerElement* element = LayerManager_GetElementById(room, id, layer);
  // A missing element and one of another kind both give null. Kind 0 accepts every kind.
  if (element == nullptr || (kind != 0 && element->kind != kind)) return nullptr;
  return element;
}

void LayerBuiltin_DestroyElement(CRoom* room, int32_t id) {
  CLayer* layer = nullptr;
  CLayerElement* element = LayerManager_GetElementById(room, id, &layer);
  if (element == nullptr) return;
  LayerManager_RemoveElement(room, layer, element, false);
  // Only a dynamic layer is destroyed, and only once its last element has gone.
  if (layer != nullptr && layer->dynamic && layer->elements.count == 0) {
    LayerManager_DestroyLayer(room, layer->id);
  }
}

bool LayerBuiltin_LayerHoldsElement(const CLayer* layer, int32_t id, int32_t kind) {
  for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    // The search stops at the first element with the id, so that element's kind alone decides the
    // result.
    if (e->id == id) return e->kind == kind;
  }
  return false;
}

int32_t LayerBuiltin_NamedElementId(CLayer* layer, int32_t kind) {
  // The lookup uses the layer's own name as the element name.
  const CLayerElement* e = LayerManager_FindElementByName(layer, layer->name);
  return e != nullptr && e->kind == kind ? e->id : -1;
}

void LayerBuiltin_SetRealArray(RValue& result, const double* values, int32_t count) {
  RValue_Free(&result);
  // The result becomes a fresh array with its flags cleared before the items are set.
  result.arr = Array_New();
  result.flags = 0;
  result.kind = KIND_ARRAY;
  // From the last item down: the array grows once.
  for (int32_t k = count - 1; k >= 0; --k) {
    RValue item;
    RValue_SetReal(&item, values[k]);
    Array_SetElement(&result, &item, nullptr, k);
  }
}
