// Draw-state helpers over the render-state cache: blend presets, texture
// interpolation and repeat on every stage, fog, lighting, the depth test
// and the engine's draw defaults; and the clear.
#pragma once

#include <cstdint>

struct DrawStates {
  uint8_t interpolate[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // per stage
  uint8_t repeat[8] = {};
  bool fog_enable = false;
  uint32_t fog_colour = 0;
  float fog_start = 0.0f;
  float fog_end = 1.0f;
  bool depth_test = true;  // the script's own setting
  bool perspective_allowed = true;
  bool interpolation_option = false;  // from the display flags
  bool force_draw_depth = false;  // Layer_SetForceDrawDepth's switch
  // The z of every drawn vertex (Layer_SetCurrentDrawDepth's value).
  float draw_depth = 0.0f;
};
extern DrawStates g_DrawStates;

// Both colour and alpha factors.
void RenderState_SetBlendFactors(uint32_t source, uint32_t destination);
// bm_normal 0, bm_add 1, bm_max 2, bm_subtract 3; any other value is normal.
void GR_D3D_SetBlendMode(int32_t mode);
void GR_D3D_SetTextureInterpolation(bool on);
void GR_D3D_SetTextureRepeat(bool on);
void GR_D3D_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end);
void GR_D3D_SetFogRange();
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetZTest(bool flag);
void GR_D3D_SetPerspectiveAllowed(bool flag);
// The draw defaults; with a device only.
void GR_D3D_ResetDrawStates();
// The draw-state values back to their start (RenderState_ResetAll).
void DrawStates_Reset();

// Clear flags.
constexpr int32_t CLEAR_COLOUR = 0x1;
constexpr int32_t CLEAR_DEPTH_STENCIL = 0x2;
// Clears the bound targets (or, when the viewport covers only part of the
// first target, that part) to colour 0xAABBGGRR and depth; the stencil
// argument is ignored, stencil clears to 0.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, int32_t flags);
