// Draw-state helpers over the render-state cache and the engine's draw
// defaults.
#include "runner/render/draw_states.h"

#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"
#include "runner/render/vertex_batch.h"

// Each setter writes its value both here and into the render-state cache, and
// GR_D3D_ResetDrawStates reads these fields back to re-apply the script's choices over the
// defaults.
DrawStates g_DrawStates;

namespace {

void Set(int32_t state, uint32_t value) { RenderState_Set(&g_RenderState, state, value); }

// With fog off, only the enable switch is written. The mode, colour and range keep their cached
// values until fog is turned on again.
void ApplyFog() {
  const DrawStates& states = g_DrawStates;
  if (!states.fog_enable) {
    Set(RS_FOGENABLE, 0);
    return;
  }
  Set(RS_FOGENABLE, 1);
  // Fog mode 1: table fog, linear.
  Set(RS_FOGTABLEMODE, 3);
  Set(RS_FOGCOLOR, states.fog_colour);
  // The range goes through the same helper the script-facing setter uses, so start and end are
  // written as float bit patterns.
  GR_D3D_SetFogRange();
}

}  // namespace

// The display's interpolation option and the layers' depth switch and draw
// depth are not draw defaults: they stay.
void DrawStates_Reset() {
  // A default-constructed DrawStates takes the header's start values, for example interpolation on
  // in all eight stages and fog_end 1.0. Only the three kept fields are copied over it.
  DrawStates reset;
  reset.interpolation_option = g_DrawStates.interpolation_option;
  reset.force_draw_depth = g_DrawStates.force_draw_depth;
  reset.draw_depth = g_DrawStates.draw_depth;
  g_DrawStates = reset;
}

// The same pair goes to the colour and the alpha factors, so a preset never blends alpha
// differently from colour.
void RenderState_SetBlendFactors(uint32_t source, uint32_t destination) {
  Set(RS_SRCBLEND, source);
  Set(RS_SRCBLENDALPHA, source);
  Set(RS_DESTBLEND, destination);
  Set(RS_DESTBLENDALPHA, destination);
}

void GR_D3D_SetBlendMode(int32_t mode) {
  switch (mode) {
    case 1: RenderState_SetBlendFactors(5, 2); return;
    case 2: RenderState_SetBlendFactors(5, 4); return;
    case 3: RenderState_SetBlendFactors(1, 4); return;
    default: RenderState_SetBlendFactors(5, 6); return;
  }
}

// All eight stages change together, with min and mag filter both set to 1 or 0.
// GR_D3D_GetInterpolation reports stage 0's stored flag.
void GR_D3D_SetTextureInterpolation(bool on) {
  for (int32_t stage = 0; stage < 8; ++stage) {
    g_DrawStates.interpolate[stage] = on ? 1 : 0;
    RenderState_SetSampler(&g_RenderState, stage, SS_MAGFILTER, on ? 1 : 0);
    RenderState_SetSampler(&g_RenderState, stage, SS_MINFILTER, on ? 1 : 0);
  }
}

// Repeat on writes address mode 0 and off writes 1, for both U and V. GR_D3D_ResetDrawStates reads
// back only repeat[0].
void GR_D3D_SetTextureRepeat(bool on) {
  for (int32_t stage = 0; stage < 8; ++stage) {
    g_DrawStates.repeat[stage] = on ? 1 : 0;
    RenderState_SetSampler(&g_RenderState, stage, SS_ADDRESSU, on ? 0 : 1);
    RenderState_SetSampler(&g_RenderState, stage, SS_ADDRESSV, on ? 0 : 1);
  }
}

void GR_D3D_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end) {
  DrawStates& states = g_DrawStates;
  states.fog_enable = enable;
  // The alpha byte is forced to full, so 0x336699 is stored as 0xFF336699, whatever alpha the
  // script passed.
  states.fog_colour = colour | 0xFF000000;
  states.fog_start = float(start);
  states.fog_end = float(end);
  ApplyFog();
}

void GR_D3D_SetFogRange() {
  Set(RS_FOGSTART, RenderState_FloatBits(g_DrawStates.fog_start));
  Set(RS_FOGEND, RenderState_FloatBits(g_DrawStates.fog_end));
}

void GR_D3D_SetLighting(bool on) { Set(RS_LIGHTING, on ? 1 : 0); }

void GR_D3D_SetZTest(bool flag) {
  g_DrawStates.depth_test = flag;
  // Depth testing reaches the render state only while force_draw_depth is also on. The script's
  // flag is still kept in depth_test and is applied again by GR_D3D_ResetDrawStates.
  Set(RS_ZENABLE, g_DrawStates.force_draw_depth && flag ? 1 : 0);
}

void GR_D3D_SetPerspectiveAllowed(bool flag) { g_DrawStates.perspective_allowed = flag; }

// The defaults go first, then the script's kept choices overwrite them. Pending vertices are
// flushed before the repeat samplers change, and the whole cache is applied last.
void GR_D3D_ResetDrawStates() {
  if (g_D3DDisplay.device == nullptr) return;
  StateManager_ResetDefaults();
  Set(RS_ALPHABLENDENABLE, 1);
  GR_D3D_SetZTest(g_DrawStates.depth_test);
  ApplyFog();
  GR_D3D_SetTextureStage(0, nullptr);
  GR_D3D_SetTextureInterpolation(g_DrawStates.interpolation_option);
  GR_D3D_FlushVerts();
  GR_D3D_SetTextureRepeat(g_DrawStates.repeat[0] != 0);
  RenderState_ApplyAll(&g_RenderState);
}
