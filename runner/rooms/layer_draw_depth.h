// The depth that geometry drawn now is given, the switch that forces one
// depth for every layer, and the instance that is self for layer scripts
// given as script indices. All of it survives room changes, except that
// room end forgets the layer-script instance.
#pragma once

class CInstance;

struct LayerDrawDepth {
  float current = 0.0f;
  // The render-state switch; the drawing code also saves, clears and
  // restores it around its passes.
  bool forcing = false;
  // layer_force_draw_depth: the layer pass draws every layer at `forced`.
  bool forced_on = false;
  float forced = 0.0f;
};
extern LayerDrawDepth g_LayerDrawDepth;

// In the layer mode, or while depth is forced, the depth clamped to
// -16000..16000; otherwise 0.
void Layer_SetCurrentDrawDepth(float depth);
// A change flushes the vertex batch and reaches the render layer's two
// depth settings; the same value again does nothing. True.
bool Layer_SetForceDrawDepth(bool on);

// The layer-script instance: of the internal object, id 0, at (0, 0), in
// no room; a collector root while it is held. Made when missing.
CInstance* LayerScript_EnsureInstance();
// Null when none is held.
CInstance* LayerScript_Instance();
// The instance is let go: the collector frees it.
void LayerScript_ForgetInstance();

// Depth and switches back to their start, the instance forgotten.
void LayerDrawDepth_Reset();
