// The render-state cache (dirty bits, apply, reset, the GPU state stack),
// the draw-state helpers over it, and the state manager's maps and the bytes
// of its constant buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/render/draw_states.h"
#include "runner/render/lights.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::RecordingConsole;

// Each test starts from a record whose defaults have been reset and then applied, so every applied
// value equals its current one and no bit is dirty. TearDown resets the back end's globals, which
// the helper tests change through g_RenderState and g_StateManager.
class RenderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderState_ResetAll(&record_);
    RenderState_ApplyAll(&record_);
  }
  void TearDown() override { render_test::ResetBackEnd(); }

  // Sampler dirty bits are packed into 64-bit words: index >> 6 picks the word and index & 63 the
  // bit, so index 70 is bit 6 of word 1.
  bool SamplerDirty(int32_t index) const {
    return (record_.sampler_dirty[index >> 6] & (uint64_t(1) << (index & 63))) != 0;
  }

  // Value-initialised to zero before ResetAll fills it in.
  RenderStateRecord record_ = {};
};

// Uses a fresh record that has not been applied. The mask (1 << 36) - 1 marks all 36 render states
// dirty, so state 36 is past the table and reads 0, as do sampler stage 8 and sampler state 10.
TEST_F(RenderStateTest, ResetGivesTheDefaultsAllDirty) {
  RenderStateRecord record = {};
  RenderState_ResetAll(&record);
  EXPECT_EQ(3u, RenderState_Get(&record, RS_FILLMODE));
  EXPECT_EQ(5u, RenderState_Get(&record, RS_SRCBLEND));
  EXPECT_EQ(0x3F800000u, RenderState_Get(&record, RS_FOGEND));
  EXPECT_EQ(0xFFFFFFFFu, RenderState_Get(&record, RS_STENCILWRITEMASK));
  EXPECT_EQ(0x41800000u, RenderState_GetSampler(&record, 7, SS_MAXMIP));
  EXPECT_EQ(2u, RenderState_GetSampler(&record, 3, SS_MIPENABLE));
  EXPECT_EQ((uint64_t(1) << 36) - 1, record.render_dirty);
  EXPECT_NE(0u, record.any_dirty);
  // Outside the tables: 0.
  EXPECT_EQ(0u, RenderState_Get(&record, 36));
  EXPECT_EQ(0u, RenderState_GetSampler(&record, 8, 0));
  EXPECT_EQ(0u, RenderState_GetSampler(&record, 0, 10));
}

// A state counts as dirty only while its value differs from the one last applied. Putting back the
// applied value of 1 clears both the state's bit and any_dirty.
TEST_F(RenderStateTest, ChangeAndBackLeavesRenderStateClean) {
  RenderState_Set(&record_, RS_ALPHABLENDENABLE, 0);
  EXPECT_EQ(uint64_t(1) << RS_ALPHABLENDENABLE, record_.render_dirty);
  EXPECT_NE(0u, record_.any_dirty);
  RenderState_Set(&record_, RS_ALPHABLENDENABLE, 1);
  EXPECT_EQ(0u, record_.render_dirty);
  EXPECT_EQ(0u, record_.any_dirty);
}

// Indices 31..63 lie in the upper half of the first word, 64..79 in the
// second word.
TEST_F(RenderStateTest, EverySamplerIndexMarksAndClearsItsOwnBit) {
  // Splits the flat index into a stage and a state, then sets the applied value plus one. That
  // must mark exactly this index's bit and set any_dirty to 1. Setting the applied value back must
  // clear both.
  for (int32_t index = 0; index < SAMPLER_STATE_COUNT; ++index) {
    const int32_t stage = index / SAMPLER_STATES_PER_STAGE;
    const int32_t state = index % SAMPLER_STATES_PER_STAGE;
    const uint32_t applied = RenderState_GetSampler(&record_, stage, state);
    RenderState_SetSampler(&record_, stage, state, applied + 1);
    for (int32_t other = 0; other < SAMPLER_STATE_COUNT; ++other) {
      ASSERT_EQ(other == index, SamplerDirty(other)) << index << " marks " << other;
    }
    EXPECT_EQ(1u, record_.any_dirty) << index;
    RenderState_SetSampler(&record_, stage, state, applied);
    EXPECT_FALSE(SamplerDirty(index)) << index;
    EXPECT_EQ(0u, record_.any_dirty) << index;
  }
}

// src_colour is seeded with 99 so that any handover of a clean state would overwrite it.
// g_StateManager.dirty is zeroed so only this apply's flags remain. The apply also records 2 as
// the applied destination blend and clears any_dirty.
TEST_F(RenderStateTest, ApplyHandsOverOnlyDirtyStates) {
  g_StateManager.values.src_colour = 99;
  RenderState_Set(&record_, RS_DESTBLEND, 2);
  RenderState_SetSampler(&record_, 1, SS_ADDRESSU, 0);
  g_StateManager.dirty = 0;
  RenderState_ApplyDirty(&record_);
  EXPECT_EQ(2u, g_StateManager.values.dest_colour);
  EXPECT_EQ(0u, g_StateManager.values.address_u[1]);
  EXPECT_EQ(99u, g_StateManager.values.src_colour);  // clean: not handed over
  EXPECT_EQ(SM_DIRTY_BLEND, g_StateManager.dirty);  // stage 1 has no texture
  EXPECT_EQ(2u, record_.applied[RS_DESTBLEND]);
  EXPECT_EQ(0u, record_.any_dirty);
}

// Each of the 33 pushes follows setting ALPHAREF to its level. Only 32 fit, so the 33rd push is
// logged and not stored, and the first pop brings back level 31.
TEST_F(RenderStateTest, StackOf32LevelsAndItsEdges) {
  RecordingConsole debug(DebugOutputConsole);
  for (uint32_t level = 0; level < 33; ++level) {
    RenderState_Set(&record_, RS_ALPHAREF, level);
    GPUStateStack_Push(&record_);
  }
  EXPECT_EQ(32, record_.stack_depth);
  EXPECT_EQ("GPU state stack has run out of space\n", debug.text);
  // The first pop restores the 32nd pushed state.
  GPUStateStack_Pop(&record_);
  EXPECT_EQ(31u, RenderState_Get(&record_, RS_ALPHAREF));
  while (record_.stack_depth > 0) GPUStateStack_Pop(&record_);
  EXPECT_EQ(0u, RenderState_Get(&record_, RS_ALPHAREF));
  // An empty stack pops level 0 again: the outermost push's states.
  RenderState_Set(&record_, RS_ALPHAREF, 77);
  // Clears the recorded text so only the underflow message is compared.
  debug.text.clear();
  GPUStateStack_Pop(&record_);
  EXPECT_EQ("Attempting to drop below bottom of GPU state stack\n", debug.text);
  EXPECT_EQ(0, record_.stack_depth);
  EXPECT_EQ(0u, RenderState_Get(&record_, RS_ALPHAREF));
}

// Each blend mode sets the colour and alpha factors to the same pair. Mode 7 falls back to mode
// 0's pair, 5 and 6.
TEST_F(RenderStateTest, DrawStateHelpers) {
  struct Blend {
    int32_t mode;
    uint32_t source, destination;
  };
  const Blend blends[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
  for (const Blend& blend : blends) {
    GR_D3D_SetBlendMode(blend.mode);
    EXPECT_EQ(blend.source, RenderState_Get(&g_RenderState, RS_SRCBLEND)) << blend.mode;
    EXPECT_EQ(blend.source, RenderState_Get(&g_RenderState, RS_SRCBLENDALPHA)) << blend.mode;
    EXPECT_EQ(blend.destination, RenderState_Get(&g_RenderState, RS_DESTBLEND)) << blend.mode;
    EXPECT_EQ(blend.destination, RenderState_Get(&g_RenderState, RS_DESTBLENDALPHA));
  }
  // Both helpers write every one of the 8 stages, and repeat also records 1 per stage in
  // g_DrawStates.
  GR_D3D_SetTextureRepeat(true);
  GR_D3D_SetTextureInterpolation(false);
  for (int32_t stage = 0; stage < 8; ++stage) {
    EXPECT_EQ(0u, RenderState_GetSampler(&g_RenderState, stage, SS_ADDRESSV));
    EXPECT_EQ(0u, RenderState_GetSampler(&g_RenderState, stage, SS_MINFILTER));
    EXPECT_EQ(1, g_DrawStates.repeat[stage]);
  }
  // The colour gains 0xFF in its top byte, and the start and end are stored as float bits; the end
  // of -20 is kept even though it lies below the start.
  GR_D3D_SetFog(true, 0x123456, 10, -20);
  EXPECT_EQ(1u, RenderState_Get(&g_RenderState, RS_FOGENABLE));
  EXPECT_EQ(3u, RenderState_Get(&g_RenderState, RS_FOGTABLEMODE));
  EXPECT_EQ(0xFF123456u, RenderState_Get(&g_RenderState, RS_FOGCOLOR));
  EXPECT_EQ(10.0f, RenderState_BitsFloat(RenderState_Get(&g_RenderState, RS_FOGSTART)));
  EXPECT_EQ(-20.0f, RenderState_BitsFloat(RenderState_Get(&g_RenderState, RS_FOGEND)));
  GR_D3D_SetFog(false, 0, 0, 0);
  EXPECT_EQ(0u, RenderState_Get(&g_RenderState, RS_FOGENABLE));
  EXPECT_EQ(0xFF123456u, RenderState_Get(&g_RenderState, RS_FOGCOLOR));  // untouched
  // The depth test reaches the device only while draw depth is forced.
  GR_D3D_SetZTest(true);
  EXPECT_EQ(0u, RenderState_Get(&g_RenderState, RS_ZENABLE));
  g_DrawStates.force_draw_depth = true;
  GR_D3D_SetZTest(true);
  EXPECT_EQ(1u, RenderState_Get(&g_RenderState, RS_ZENABLE));
}

// Colour and alpha differ only for the colour-based factors 3, 4, 9 and 10, where the alpha side
// takes the alpha form. Values outside the maps fall back: factors 12 and 16 give ZERO, comparison
// 9 gives ALWAYS and stencil op 9 gives KEEP.
TEST(StateManagerTest, MapsFromEngineValues) {
  struct Row {
    uint32_t value;
    GpuBlend colour, alpha;
  };
  const Row factors[] = {{0, GPU_BLEND_ZERO, GPU_BLEND_ZERO},
                         {2, GPU_BLEND_ONE, GPU_BLEND_ONE},
                         {3, GPU_BLEND_SRC_COLOR, GPU_BLEND_SRC_ALPHA},
                         {4, GPU_BLEND_INV_SRC_COLOR, GPU_BLEND_INV_SRC_ALPHA},
                         {9, GPU_BLEND_DEST_COLOR, GPU_BLEND_DEST_ALPHA},
                         {10, GPU_BLEND_INV_DEST_COLOR, GPU_BLEND_INV_DEST_ALPHA},
                         {11, GPU_BLEND_SRC_ALPHA_SAT, GPU_BLEND_SRC_ALPHA_SAT},
                         {12, GPU_BLEND_ZERO, GPU_BLEND_ZERO},
                         {15, GPU_BLEND_INV_FACTOR, GPU_BLEND_INV_FACTOR},
                         {16, GPU_BLEND_ZERO, GPU_BLEND_ZERO}};
  for (const Row& row : factors) {
    EXPECT_EQ(row.colour, StateManager_ColourFactor(row.value)) << row.value;
    EXPECT_EQ(row.alpha, StateManager_AlphaFactor(row.value)) << row.value;
  }
  EXPECT_EQ(GPU_COMPARE_ALWAYS, StateManager_Comparison(0));
  EXPECT_EQ(GPU_COMPARE_GREATER_EQUAL, StateManager_Comparison(7));
  EXPECT_EQ(GPU_COMPARE_ALWAYS, StateManager_Comparison(9));
  EXPECT_EQ(GPU_STENCIL_KEEP, StateManager_StencilOp(0));
  EXPECT_EQ(GPU_STENCIL_ZERO, StateManager_StencilOp(2));
  EXPECT_EQ(GPU_STENCIL_DECR, StateManager_StencilOp(8));
  EXPECT_EQ(GPU_STENCIL_KEEP, StateManager_StencilOp(9));
}

// memcpy reads a value at any byte offset without relying on its alignment.
template <typename T>
T At(const uint8_t* bytes, int32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// This is a plain TEST, not the fixture, so it calls ResetBackEnd itself at the end to undo the
// globals it sets.
TEST(StateManagerTest, ConstantBufferBytes) {
  StateManagerValues& v = g_StateManager.values;
  v.fog_enable = true;
  v.fog_start = 5.0f;
  v.fog_end = 5.0f;
  v.lighting = true;
  uint8_t material[SM_VERTEX_MATERIAL_SIZE];
  StateManager_FillVertexMaterial(material);
  // Both flags are set, so both ints read 1.
  EXPECT_EQ(1, At<int32_t>(material, 0));
  EXPECT_EQ(1, At<int32_t>(material, 4));
  EXPECT_EQ(5.0f, At<float>(material, 8));
  // Item 12 holds 1 / (end - start): equal ends give 1 instead of a division by zero, and 9 - 5 =
  // 4 gives 0.25.
  EXPECT_EQ(1.0f, At<float>(material, 12));  // an empty fog range
  v.fog_end = 9.0f;
  StateManager_FillVertexMaterial(material);
  EXPECT_EQ(0.25f, At<float>(material, 12));

  v.alpha_test = true;
  v.alpha_ref = 51;
  v.fog_colour = 0xFF00FF80;
  uint8_t pixel[SM_PIXEL_MATERIAL_SIZE];
  StateManager_FillPixelMaterial(pixel);
  EXPECT_EQ(1, At<int32_t>(pixel, 0));
  EXPECT_EQ(1, At<int32_t>(pixel, 4));
  // The alpha reference is scaled to 0..1: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(0.2f, At<float>(pixel, 8));
  // The fog colour is read from its low byte up: 0x80 gives 128 / 255 at 16, 0xFF gives 1 at 20
  // and 0x00 gives 0 at 24.
  EXPECT_NEAR(128 / 255.0f, At<float>(pixel, 16), 1e-6f);
  EXPECT_NEAR(1.0f, At<float>(pixel, 20), 1e-6f);
  EXPECT_EQ(0.0f, At<float>(pixel, 24));

  // Light 2 enabled as a directional light: its directional slot holds it,
  // its point slot the unused form.
  Light_DefineDirection(2, 0.0f, 0.0f, 1.0f, 0x0000FF);
  Light_Enable(2, true);
  uint8_t lighting[SM_LIGHTING_SIZE];
  StateManager_FillLighting(lighting);
  // Directional slots start at byte 16 with 32 bytes per light, so light 2's slot is at 80. The z
  // direction of 1 is at +8, the low colour byte 0xFF gives 1 at +16, and alpha is 1 at +28.
  const int32_t directional = 16 + 32 * 2;
  EXPECT_EQ(1.0f, At<float>(lighting, directional + 8));
  EXPECT_EQ(0.0f, At<float>(lighting, directional + 12));
  EXPECT_EQ(1.0f, At<float>(lighting, directional + 16));
  EXPECT_EQ(1.0f, At<float>(lighting, directional + 28));
  // Point slots begin at 272, which is 16 + 8 * 32, right after eight directional slots. A light
  // that is not a point light fills its point slot with the unused pattern.
  const int32_t point = 272 + 32 * 2;
  const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(unused[i], At<float>(lighting, point + 4 * i));
  EXPECT_EQ(1.0f, At<float>(lighting, 12));  // ambient alpha at start
  render_test::ResetBackEnd();
}

}  // namespace
