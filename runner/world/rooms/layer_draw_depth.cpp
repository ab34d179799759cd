// The current draw depth, depth forcing and the layer-script instance.
#include "runner/world/rooms/layer_draw_depth.h"

#include <algorithm>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/render/draw_states.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"

// The shared depth record: Layer_SetCurrentDrawDepth writes current, and LayerDrawDepth_Reset puts
// every field back to its default.
LayerDrawDepth g_LayerDrawDepth;

namespace {

constexpr float kDepthLimit = 16000.0f;

// Made by LayerScript_EnsureInstance and kept until it is forgotten or reset.
CInstance* g_script_instance = nullptr;

}  // namespace

// For example, 20000 becomes 16000 in the layer mode, while in the older mode without forcing any
// depth becomes 0. The result is also copied into the render states, which drawing reads.
void Layer_SetCurrentDrawDepth(float depth) {
  if (g_GameHeaderFlags.newer_runtime || g_DrawStates.force_draw_depth) {
    g_LayerDrawDepth.current = std::clamp(depth, -kDepthLimit, kDepthLimit);
  } else {
    g_LayerDrawDepth.current = 0.0f;
  }
  g_DrawStates.draw_depth = g_LayerDrawDepth.current;
}

bool Layer_SetForceDrawDepth(bool on) {
  if (on != g_DrawStates.force_draw_depth) {
    // The flush comes first, so vertices already batched are drawn under the old setting.
    GR_D3D_FlushVerts();
    g_DrawStates.force_draw_depth = on;
  }
  return true;
}

// Held as a collector root: nothing else refers to it between the frames
// whose layer scripts run on it.
CInstance* LayerScript_EnsureInstance() {
  if (g_script_instance == nullptr) {
    g_script_instance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    GC_AddGlobalRoot(g_script_instance);
  }
  return g_script_instance;
}

CInstance* LayerScript_Instance() { return g_script_instance; }

void LayerScript_ForgetInstance() {
  if (g_script_instance == nullptr) return;
  // Detaching and then leaving the container hands the instance to the collector. Clearing the
  // pointer makes the next Ensure build a new instance.
  g_script_instance->Detach();
  GCContainer_RemoveObject(g_script_instance);
  g_script_instance = nullptr;
}

void LayerDrawDepth_Reset() {
  g_LayerDrawDepth = LayerDrawDepth{};
  g_DrawStates.force_draw_depth = false;
  // Here the pointer is only dropped; the instance is neither detached nor taken out of the
  // collector's container.
  g_script_instance = nullptr;
}
