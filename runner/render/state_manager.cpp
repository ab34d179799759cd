// The state manager's values: what each engine state records and which
// group it marks, the save and restore around the present copy and the
// clear, the maps from engine values to device values, and the bytes of the
// four built-in constant buffers.
#include "runner/render/state_manager.h"

#include <cstring>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/lights.h"
#include "runner/render/render_state.h"
#include "runner/render/transforms.h"

// Render state numbers double as indexes into the word array that StateManager_SetAll walks, and
// sampler words are split into stage and kind by SAMPLER_STATES_PER_STAGE, so both counts must
// match the engine's enums.
static_assert(SM_RENDER_STATE_WORDS == RENDER_STATE_COUNT &&
              SM_SAMPLER_STATE_WORDS == SAMPLER_STATE_COUNT);

StateManager g_StateManager;

namespace {

// Turns a state word into a float with RenderState_BitsFloat; fog distances and the sampler LOD
// values arrive this way.
float Float(uint32_t bits) { return RenderState_BitsFloat(bits); }

void Put(uint8_t* out, int32_t offset, const void* value, size_t size) {
  std::memcpy(out + offset, value, size);
}

void PutInt(uint8_t* out, int32_t offset, int32_t value) { Put(out, offset, &value, 4); }

void PutFloat(uint8_t* out, int32_t offset, float value) { Put(out, offset, &value, 4); }

}  // namespace

// Each case records one value and marks only the groups whose device object or constant buffer
// reads it. StateManager_Flush rebuilds just those groups.
void StateManager_SetRenderState(int32_t state, uint32_t value) {
  StateManagerValues& v = g_StateManager.values;
  uint32_t& dirty = g_StateManager.dirty;
  // Any single change may make the values differ from the last hand-over, so the mark that lets
  // StateManager_SetAll skip is dropped. This happens even for an unknown state.
  g_StateManager.holds_handed = false;
  switch (state) {
    case RS_ZENABLE:
      v.depth_enable = value != 0;
      // On runtimes without the newer flag, switching depth on or off also switches depth writes.
      // RS_ZWRITEENABLE afterwards can still override it.
      if (!g_GameHeaderFlags.newer_runtime) v.depth_write = v.depth_enable;
      dirty |= SM_DIRTY_DEPTH_STENCIL;
      return;
    case RS_FILLMODE: v.fill_mode = value; dirty |= SM_DIRTY_RASTERIZER; return;
    case RS_ZWRITEENABLE: v.depth_write = value != 0; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_ALPHATESTENABLE: v.alpha_test = value != 0; dirty |= SM_DIRTY_PIXEL_MATERIAL; return;
    case RS_SRCBLEND: v.src_colour = value; dirty |= SM_DIRTY_BLEND; return;
    case RS_DESTBLEND: v.dest_colour = value; dirty |= SM_DIRTY_BLEND; return;
    case RS_CULLMODE: v.cull_mode = value; dirty |= SM_DIRTY_RASTERIZER; return;
    case RS_ZFUNC: v.depth_func = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_ALPHAREF: v.alpha_ref = value; dirty |= SM_DIRTY_PIXEL_MATERIAL; return;
    case RS_ALPHABLENDENABLE: v.blend_enable = value != 0; dirty |= SM_DIRTY_BLEND; return;
    case RS_FOGENABLE:
      v.fog_enable = value != 0;
      // Both material buffers carry the fog flag: the vertex one at offset 4 and the pixel one at
      // offset 0.
      dirty |= SM_DIRTY_PIXEL_MATERIAL | SM_DIRTY_VERTEX_MATERIAL;
      return;
    case RS_FOGCOLOR: v.fog_colour = value; dirty |= SM_DIRTY_PIXEL_MATERIAL; return;
    case RS_FOGSTART: v.fog_start = Float(value); dirty |= SM_DIRTY_VERTEX_MATERIAL; return;
    case RS_FOGEND: v.fog_end = Float(value); dirty |= SM_DIRTY_VERTEX_MATERIAL; return;
    case RS_LIGHTING:
      v.lighting = value != 0;
      // Kept apart from values.lighting so code that picks the lit shaders reads it without the
      // rest of the values. StateManager_Restore refreshes it.
      g_StateManager.lighting_copy = v.lighting;
      dirty |= SM_DIRTY_VERTEX_MATERIAL;
      return;
    case RS_COLORWRITEENABLE: v.write_mask = value; dirty |= SM_DIRTY_BLEND; return;
    case RS_STENCILENABLE:
      v.stencil_enable = value != 0;
      dirty |= SM_DIRTY_DEPTH_STENCIL;
      return;
    case RS_STENCILFAIL: v.stencil_fail = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILZFAIL: v.stencil_depth_fail = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILPASS: v.stencil_pass = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILFUNC: v.stencil_func = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILREF: v.stencil_ref = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILMASK: v.stencil_read_mask = value; dirty |= SM_DIRTY_DEPTH_STENCIL; return;
    case RS_STENCILWRITEMASK:
      v.stencil_write_mask = value;
      dirty |= SM_DIRTY_DEPTH_STENCIL;
      return;
    case RS_SRCBLENDALPHA: v.src_alpha = value; dirty |= SM_DIRTY_BLEND; return;
    case RS_DESTBLENDALPHA: v.dest_alpha = value; dirty |= SM_DIRTY_BLEND; return;
    // Unlisted states change nothing and mark nothing dirty.
    default: return;
  }
}

void StateManager_SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
  StateManagerValues& v = g_StateManager.values;
  g_StateManager.holds_handed = false;
  switch (kind) {
    // The stage indexes arrays of eight, so it must be 0 to 7.
    case SS_MAGFILTER: v.mag_filter[stage] = value; break;
    case SS_MINFILTER: v.min_filter[stage] = value; break;
    case SS_ADDRESSU: v.address_u[stage] = value; break;
    case SS_ADDRESSV: v.address_v[stage] = value; break;
    case SS_MIPFILTER: v.mip_filter[stage] = value; break;
    case SS_MINMIP: v.min_lod[stage] = Float(value); break;
    case SS_MAXMIP: v.max_lod[stage] = Float(value); break;
    case SS_MIPBIAS: v.mip_bias[stage] = Float(value); break;
    case SS_MAXANISO: v.max_anisotropy[stage] = value; break;
    // An unknown kind marks nothing.
    default: return;
  }
  // A stage without a texture gets its sampler when a texture is bound.
  if (g_TextureStages[stage] != nullptr) g_StateManager.dirty |= SM_DIRTY_SAMPLER0 << stage;
}

void StateManager_SetAll(const uint32_t render[SM_RENDER_STATE_WORDS],
                         const uint32_t sampler[SM_SAMPLER_STATE_WORDS]) {
  StateManager& sm = g_StateManager;
  uint32_t* handed = sm.handed;
  // Skipping is only correct while holds_handed is set: every other setter clears it. Byte
  // equality of both arrays then means the values already match.
  if (sm.holds_handed &&
      std::memcmp(handed, render, SM_RENDER_STATE_WORDS * sizeof(uint32_t)) == 0 &&
      std::memcmp(handed + SM_RENDER_STATE_WORDS, sampler,
                  SM_SAMPLER_STATE_WORDS * sizeof(uint32_t)) == 0) {
    return;
  }
  for (int32_t state = 0; state < SM_RENDER_STATE_WORDS; ++state) {
    // Each call clears holds_handed, so the mark is set again only after both loops.
    StateManager_SetRenderState(state, render[state]);
  }
  for (int32_t index = 0; index < SM_SAMPLER_STATE_WORDS; ++index) {
    // With 10 states per stage, word 23 goes to stage 2, kind 3.
    StateManager_SetSamplerState(index / SAMPLER_STATES_PER_STAGE, index % SAMPLER_STATES_PER_STAGE,
                                 sampler[index]);
  }
  std::memcpy(handed, render, SM_RENDER_STATE_WORDS * sizeof(uint32_t));
  std::memcpy(handed + SM_RENDER_STATE_WORDS, sampler, SM_SAMPLER_STATE_WORDS * sizeof(uint32_t));
  sm.holds_handed = true;
  // A new generation makes any earlier StateManager_Save mark stale, because the handed arrays
  // have just been overwritten.
  ++sm.handed_generation;
}

void StateManager_ResetDefaults() {
  StateManagerValues& v = g_StateManager.values;
  g_StateManager.holds_handed = false;
  // Cull 0 maps to no culling in FlushRasterizer. Fill 3 is neither 1 nor 2, so it stays solid.
  v.src_colour = v.src_alpha = 2;
  v.dest_colour = v.dest_alpha = 1;
  v.cull_mode = 0;
  v.lighting = true;
  v.blend_enable = false;
  v.depth_enable = true;
  v.fill_mode = 3;
  // SM_DIRTY_STATES covers bits 1 to 13, so the matrices and lighting buffers are not re-sent.
  g_StateManager.dirty |= SM_DIRTY_STATES;
}

void StateManager_Save() {
  StateManager& sm = g_StateManager;
  // Only the values and the hand-over mark are saved. Device objects and dirty bits are left
  // alone.
  sm.saved = sm.values;
  sm.saved_holds_handed = sm.holds_handed;
  sm.saved_generation = sm.handed_generation;
}

void StateManager_Restore() {
  StateManager& sm = g_StateManager;
  sm.values = sm.saved;
  // The values were replaced wholesale, so the lighting copy must follow them.
  sm.lighting_copy = sm.values.lighting;
  // Example: saved with generation 5 and a hand-over since then making it 6, the mark stays off.
  // The handed arrays no longer describe the restored values.
  sm.holds_handed = sm.saved_holds_handed && sm.saved_generation == sm.handed_generation;
  sm.dirty |= SM_DIRTY_STATES;
}

void StateManager_MarkAllDirty() {
  g_StateManager.dirty = 0xFFFFFFFF;
  // Clearing bound_known makes the next flush create and bind every group even when its
  // description matches the last one.
  g_StateManager.bound_known = 0;
}

GpuBlend StateManager_ColourFactor(uint32_t factor) {
  // Values 2 to 11, 14 and 15 pass through as the same number. 0, 1, 12, 13 and anything above 15
  // become GPU_BLEND_ZERO.
  if ((factor >= 2 && factor <= 11) || factor == 14 || factor == 15) {
    return static_cast<GpuBlend>(factor);
  }
  return GPU_BLEND_ZERO;
}

GpuBlend StateManager_AlphaFactor(uint32_t factor) {
  // Colour factors are folded onto alpha ones: 3 and 5 give the same factor, as do 4 and 6, 7 and
  // 9, and 8 and 10. Unlisted values become zero.
  switch (factor) {
    case 2: return GPU_BLEND_ONE;
    case 3:
    case 5: return GPU_BLEND_SRC_ALPHA;
    case 4:
    case 6: return GPU_BLEND_INV_SRC_ALPHA;
    case 7:
    case 9: return GPU_BLEND_DEST_ALPHA;
    case 8:
    case 10: return GPU_BLEND_INV_DEST_ALPHA;
    case 11:
    case 14:
    case 15: return static_cast<GpuBlend>(factor);
    default: return GPU_BLEND_ZERO;
  }
}

GpuComparison StateManager_Comparison(uint32_t comparison) {
  // 0 and anything above 7 fall back to always passing.
  if (comparison >= 1 && comparison <= 7) return static_cast<GpuComparison>(comparison);
  return GPU_COMPARE_ALWAYS;
}

GpuStencilOp StateManager_StencilOp(uint32_t op) {
  // Values outside 2 to 8 keep the stencil value.
  if (op >= 2 && op <= 8) return static_cast<GpuStencilOp>(op);
  return GPU_STENCIL_KEEP;
}

void StateManager_FillMatrices(uint8_t out[SM_MATRIX_BUFFER_SIZE]) {
  Matrix world_view_projection;
  // The third matrix is built each fill from the world-view and projection transforms, so a change
  // to either must mark the matrices dirty.
  Matrix_Multiply(&world_view_projection, &g_Transforms[MATRIX_WORLD_VIEW],
                  &g_Transforms[MATRIX_PROJECTION]);
  // Three 64-byte matrices fill the 192-byte buffer: world at 0, world-view at 64, and the product
  // at 128.
  Put(out, 0, g_Transforms[MATRIX_WORLD].m, 64);
  Put(out, 64, g_Transforms[MATRIX_WORLD_VIEW].m, 64);
  Put(out, 128, world_view_projection.m, 64);
}

void StateManager_FillVertexMaterial(uint8_t out[SM_VERTEX_MATERIAL_SIZE]) {
  const StateManagerValues& v = g_StateManager.values;
  const float range = v.fog_end - v.fog_start;
  PutInt(out, 0, v.lighting ? 1 : 0);
  PutInt(out, 4, v.fog_enable ? 1 : 0);
  PutFloat(out, 8, v.fog_start);
  // Stores the reciprocal of the fog range. Example: start 10 and end 50 give 0.025. An end at or
  // before the start gives 1 rather than dividing by zero or a negative.
  PutFloat(out, 12, range > 0.0f ? 1.0f / range : 1.0f);
}

void StateManager_FillLighting(uint8_t out[SM_LIGHTING_SIZE]) {
  const LightState& lights = g_LightState;
  Put(out, 0, lights.ambient, 16);
  // Fills a slot no light uses: position 0,1,0, range 1 and a zero colour.
  const float unused[8] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < LIGHT_COUNT; ++i) {
    // After 16 bytes of ambient, each kind has its own array of 32-byte slots, starting at 16 and
    // at 272. The 256 bytes between them hold eight slots, and 16 + 2 × 256 gives the 528-byte
    // size.
    const int32_t slots[2] = {16 + 32 * i, 272 + 32 * i};
    for (int32_t kind = 0; kind < 2; ++kind) {
      const int32_t at = slots[kind];
      // An enabled light fills its slot only in the array of its type. Example: enabled light 3 of
      // type 1 writes at 368, and its slot at 112 gets the unused pattern. Types other than 0 and
      // 1 fill neither array.
      if (lights.enabled[i] != 0 && lights.type[i] == kind) {
        Put(out, at, lights.position[i], 12);
        PutFloat(out, at + 12, lights.range[i]);
        Put(out, at + 16, lights.colour[i], 16);
      } else {
        Put(out, at, unused, 32);
      }
    }
  }
}

// Our std140 block: fogenable, alphatestenable, alpharef, a pad, then the
// fog colour as a vec4.
void StateManager_FillPixelMaterial(uint8_t out[SM_PIXEL_MATERIAL_SIZE]) {
  const StateManagerValues& v = g_StateManager.values;
  // Zeroing leaves the pad at 12 and the fog alpha at 28 as zero.
  std::memset(out, 0, SM_PIXEL_MATERIAL_SIZE);
  PutInt(out, 0, v.fog_enable ? 1 : 0);
  PutInt(out, 4, v.alpha_test ? 1 : 0);
  // Example: a reference of 128 becomes about 0.502.
  PutFloat(out, 8, float(v.alpha_ref) / 255.0f);
  for (int32_t c = 0; c < 3; ++c) {
    // Channel 0 is the low byte, red in the 0xAABBGGRR layout. Multiplying by about 1/255 maps
    // 0xFF to 1.0.
    PutFloat(out, 16 + 4 * c, float((v.fog_colour >> (8 * c)) & 0xFF) * 0.003921569f);
  }
}
