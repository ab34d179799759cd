// The device state manager: turns the engine's render and sampler states
// into device state objects and fills the four constant buffers of the
// built-in shaders. Changes only mark groups dirty; StateManager_Flush
// rebuilds and binds the dirty groups right before a draw.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct StateManagerValues {
  uint32_t src_colour;  // engine blend factors
  uint32_t dest_colour;
  uint32_t src_alpha;
  uint32_t dest_alpha;
  uint32_t write_mask;
  bool blend_enable;
  bool depth_enable;
  bool depth_write;
  uint32_t depth_func;
  bool stencil_enable;
  uint32_t stencil_fail;
  uint32_t stencil_depth_fail;
  uint32_t stencil_pass;
  uint32_t stencil_func;
  uint32_t stencil_ref;
  uint32_t stencil_read_mask;
  uint32_t stencil_write_mask;
  uint32_t fill_mode;
  uint32_t cull_mode;
  bool alpha_test;
  uint32_t alpha_ref;  // 0..255
  bool fog_enable;
  uint32_t fog_colour;  // 0xAABBGGRR
  float fog_start;
  float fog_end;
  bool lighting;
  uint32_t mag_filter[8];
  uint32_t min_filter[8];
  uint32_t mip_filter[8];
  uint32_t address_u[8];
  uint32_t address_v[8];
  float min_lod[8];
  float max_lod[8];
  float mip_bias[8];
  uint32_t max_anisotropy[8];
};

// Dirty bits.
constexpr uint32_t SM_DIRTY_MATRICES = 0x1;
constexpr uint32_t SM_DIRTY_BLEND = 0x2;
constexpr uint32_t SM_DIRTY_DEPTH_STENCIL = 0x4;
constexpr uint32_t SM_DIRTY_RASTERIZER = 0x8;
constexpr uint32_t SM_DIRTY_SAMPLER0 = 0x10;  // shifted left by the stage
constexpr uint32_t SM_DIRTY_PIXEL_MATERIAL = 0x1000;
constexpr uint32_t SM_DIRTY_VERTEX_MATERIAL = 0x2000;
constexpr uint32_t SM_DIRTY_LIGHTING = 0x4000;
constexpr uint32_t SM_DIRTY_STATES = 0x3FFE;  // bits 1..13
constexpr uint32_t SM_DIRTY_CONSTANTS =
    SM_DIRTY_MATRICES | SM_DIRTY_PIXEL_MATERIAL | SM_DIRTY_VERTEX_MATERIAL | SM_DIRTY_LIGHTING;

// Sizes of the built-in constant buffers (std140 blocks).
constexpr int32_t SM_MATRIX_BUFFER_SIZE = 192;
constexpr int32_t SM_VERTEX_MATERIAL_SIZE = 16;
constexpr int32_t SM_LIGHTING_SIZE = 528;
constexpr int32_t SM_PIXEL_MATERIAL_SIZE = 32;

// The engine's render and sampler states as words: what StateManager_SetAll
// hands over.
constexpr int32_t SM_RENDER_STATE_WORDS = 36;
constexpr int32_t SM_SAMPLER_STATE_WORDS = 80;

struct StateManager {
  StateManagerValues values;
  StateManagerValues saved;
  bool lighting_copy;  // chooses the lit shaders
  GpuBlendState* blend;
  GpuDepthStencilState* depth_stencil;
  GpuRasterizerState* rasterizer;
  GpuSampler* samplers[8];
  GpuBuffer* matrix_buffer;
  GpuBuffer* vertex_material;
  GpuBuffer* lighting;
  GpuBuffer* pixel_material;
  uint32_t dirty = 0xFFFFFFFF;
  // The descriptions of the state objects the device holds bound, for the
  // groups whose bit (SM_DIRTY_BLEND, _DEPTH_STENCIL, _RASTERIZER,
  // _SAMPLER0 << stage) is set: a flush of such a group that would make
  // the same description again binds nothing. Whatever may change the
  // device's states behind the flush forgets them: a new device and
  // ClearState through StateManager_MarkAllDirty, and ReleaseAll.
  uint32_t bound_known = 0;
  GpuBlendDesc bound_blend;
  GpuDepthStencilDesc bound_depth_stencil;
  uint32_t bound_stencil_ref;
  GpuRasterizerDesc bound_rasterizer;
  GpuSamplerDesc bound_samplers[8];
  // Set while the values are what handing over `handed` through
  // StateManager_SetAll gives; any other change of the values clears it.
  // Each hand-over counts a new generation, so a restore brings the mark
  // back only with the values it was saved with.
  bool holds_handed = false;
  bool saved_holds_handed = false;
  uint32_t handed_generation = 0;
  uint32_t saved_generation = 0;
  uint32_t handed[SM_RENDER_STATE_WORDS + SM_SAMPLER_STATE_WORDS];
};
extern StateManager g_StateManager;

void StateManager_SetRenderState(int32_t state, uint32_t value);
void StateManager_SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
// Every render state (0 to 35), then every sampler state (stage by stage, 10
// each), one by one as the two calls above; nothing when the values are
// already what that gives.
void StateManager_SetAll(const uint32_t render[SM_RENDER_STATE_WORDS],
                         const uint32_t sampler[SM_SAMPLER_STATE_WORDS]);
void StateManager_ResetDefaults();
void StateManager_Save();
void StateManager_Restore();
void StateManager_MarkAllDirty();
// built_in: no user shader is current, so the built-in constant buffers are
// uploaded and bound too.
void StateManager_Flush(bool built_in);
void StateManager_ReleaseAll();

// Engine values to device values.
GpuBlend StateManager_ColourFactor(uint32_t factor);
GpuBlend StateManager_AlphaFactor(uint32_t factor);
GpuComparison StateManager_Comparison(uint32_t comparison);
GpuStencilOp StateManager_StencilOp(uint32_t op);

// The bytes of each built-in constant buffer as the shaders read them.
void StateManager_FillMatrices(uint8_t out[SM_MATRIX_BUFFER_SIZE]);
void StateManager_FillVertexMaterial(uint8_t out[SM_VERTEX_MATERIAL_SIZE]);
void StateManager_FillLighting(uint8_t out[SM_LIGHTING_SIZE]);
void StateManager_FillPixelMaterial(uint8_t out[SM_PIXEL_MATERIAL_SIZE]);
