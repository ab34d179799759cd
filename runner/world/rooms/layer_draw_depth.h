// The depth that geometry drawn now is given, the switch that forces one
// depth for every layer, and the instance that is self for layer scripts
// given as script indices. All of it survives room changes, except that
// room end forgets the layer-script instance.
#pragma once

class CInstance;

// The depth-forcing switch itself is the render layer's
// (`g_DrawStates.force_draw_depth`), which the view projection and the
// depth test read; the drawing code also saves, clears and restores it
// around its passes.
struct LayerDrawDepth {
  float current = 0.0f;
  // layer_force_draw_depth: the layer pass draws every layer at `forced`.
  bool forced_on = false;
  float forced = 0.0f;
};
extern LayerDrawDepth g_LayerDrawDepth;

// In the layer mode, or while depth is forced, the depth clamped to
// -16000..16000; otherwise 0.
void Layer_SetCurrentDrawDepth(float depth);
// A change flushes the vertex batch, then sets the switch; the same value
// again does nothing. True.
bool Layer_SetForceDrawDepth(bool on);

// The layer-script instance: of the internal object, id 0, at (0, 0), in
// no room; a collector root while it is held. Made when missing.
CInstance* LayerScript_EnsureInstance();
// Null when none is held.
CInstance* LayerScript_Instance();
// The instance is let go: the collector frees it.
void LayerScript_ForgetInstance();

// Depth and switches back to their start (depth forcing off), the instance
// forgotten.
void LayerDrawDepth_Reset();
