// The render-state cache: callers set wanted values; a wanted value that
// differs from the one last handed to the state manager is dirty, and dirty
// values are handed over in one pass between batches. Also the GPU state
// stack of gpu_push_state and gpu_pop_state.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t RENDER_STATE_COUNT = 36;
constexpr int32_t SAMPLER_STAGES = 8;
constexpr int32_t SAMPLER_STATES_PER_STAGE = 10;
constexpr int32_t SAMPLER_STATE_COUNT = SAMPLER_STAGES * SAMPLER_STATES_PER_STAGE;
constexpr int32_t GPU_STATE_STACK_LEVELS = 32;

// Render states the back end sets by name.
enum RenderStateIndex : int32_t {
  RS_ZENABLE = 1,
  RS_FILLMODE = 2,
  RS_SHADEMODE = 3,
  RS_ZWRITEENABLE = 4,
  RS_ALPHATESTENABLE = 5,
  RS_SRCBLEND = 6,
  RS_DESTBLEND = 7,
  RS_CULLMODE = 8,
  RS_ZFUNC = 9,
  RS_ALPHAREF = 10,
  RS_ALPHAFUNC = 11,
  RS_ALPHABLENDENABLE = 12,
  RS_FOGENABLE = 13,
  RS_FOGCOLOR = 15,
  RS_FOGTABLEMODE = 16,
  RS_FOGSTART = 17,
  RS_FOGEND = 18,
  RS_RANGEFOGENABLE = 20,
  RS_LIGHTING = 21,
  RS_FOGVERTEXMODE = 23,
  RS_COLORWRITEENABLE = 24,
  RS_STENCILENABLE = 25,
  RS_STENCILFAIL = 26,
  RS_STENCILZFAIL = 27,
  RS_STENCILPASS = 28,
  RS_STENCILFUNC = 29,
  RS_STENCILREF = 30,
  RS_STENCILMASK = 31,
  RS_STENCILWRITEMASK = 32,
  RS_SEPARATEALPHABLENDENABLE = 33,
  RS_SRCBLENDALPHA = 34,
  RS_DESTBLENDALPHA = 35,
};

enum SamplerStateIndex : int32_t {
  SS_MAGFILTER = 0,
  SS_MINFILTER = 1,
  SS_ADDRESSU = 2,
  SS_ADDRESSV = 3,
  SS_MIPFILTER = 4,
  SS_MINMIP = 5,
  SS_MAXMIP = 6,
  SS_MIPBIAS = 7,
  SS_MAXANISO = 8,
  SS_MIPENABLE = 9,
};

// Values are 32-bit words: integers, colours 0xAABBGGRR, or float bits.
struct RenderStateRecord {
  uint64_t render_dirty;  // bit i: render state i
  uint64_t sampler_dirty[2];  // bit (stage x 10 + state) across both words
  uint32_t applied[RENDER_STATE_COUNT];
  uint32_t applied_sampler[SAMPLER_STATE_COUNT];
  uint32_t wanted[RENDER_STATE_COUNT];
  uint32_t wanted_sampler[SAMPLER_STATE_COUNT];
  // Render mask, or 1 while a sampler state is dirty: the batch's one test.
  uint64_t any_dirty;
  uint32_t stack[GPU_STATE_STACK_LEVELS][RENDER_STATE_COUNT + SAMPLER_STATE_COUNT];
  int32_t stack_depth;
};
extern RenderStateRecord g_RenderState;

void RenderState_Set(RenderStateRecord* record, int32_t state, uint32_t value);
void RenderState_SetSampler(RenderStateRecord* record, int32_t stage, int32_t state,
                            uint32_t value);
// 0 outside the tables.
uint32_t RenderState_Get(const RenderStateRecord* record, int32_t state);
uint32_t RenderState_GetSampler(const RenderStateRecord* record, int32_t stage, int32_t state);
uint32_t RenderState_GetAppliedSampler(const RenderStateRecord* record, int32_t stage,
                                       int32_t state);
// The wanted values of render states 1 to 35 as raw 32-bit words at the
// buffer's position (the debugger's render-state record); gives 35.
int32_t RenderState_WriteToBuffer(const RenderStateRecord* record, IBuffer* buffer);
void RenderState_ApplyDirty(RenderStateRecord* record);
void RenderState_ApplyAll(RenderStateRecord* record);
void RenderState_ResetAll(RenderStateRecord* record);

void GPUStateStack_Push(RenderStateRecord* record);
void GPUStateStack_Pop(RenderStateRecord* record);

inline uint32_t RenderState_FloatBits(float value) {
  uint32_t bits;
  __builtin_memcpy(&bits, &value, 4);
  return bits;
}
inline float RenderState_BitsFloat(uint32_t bits) {
  float value;
  __builtin_memcpy(&value, &bits, 4);
  return value;
}
