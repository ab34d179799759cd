// The instance's layer row, which reads and moves it between the current
// room's layers.
#include "runner/world/rooms/layer_variables.h"

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_manager.h"

namespace {

// Layers the runtime made by itself for a depth are not the instance's to
// name.
bool GetLayer(CInstance* s, int32_t, RValue* out) {
  double id = -1.0;
  if ((s->instance_flags & INSTANCE_FLAG_ON_LAYER) != 0 && g_CurrentRoom != nullptr) {
    const CLayer* layer = LayerManager_GetLayerById(g_CurrentRoom, s->layer);
    if (layer != nullptr && !layer->dynamic) id = double(s->layer);
  }
  RValue_SetReal(out, id);
  return true;
}

bool SetLayer(CInstance* s, int32_t, RValue* v) {
  const int32_t id = VariableValue_Truncated(v);
  LayerManager_RemoveInstance(g_CurrentRoom, s);
  s->layer = id;
  if (g_CurrentRoom == nullptr) return true;
  if (CLayer* layer = LayerManager_GetLayerById(g_CurrentRoom, id)) {
    LayerManager_AddInstanceToLayer(g_CurrentRoom, layer, s);
  }
  return true;
}

}  // namespace

void LayerVariables_Provide() { Variable_BuiltIn_Provide("layer", GetLayer, SetLayer); }
