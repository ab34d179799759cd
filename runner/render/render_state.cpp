// The render-state cache: wanted and applied values with dirty bits, the
// pass that hands dirty values to the state manager, the reset to the
// engine's defaults and the GPU state stack.
#include "runner/render/render_state.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/render/draw_states.h"
#include "runner/render/state_manager.h"

// Zero-initialised: no state is dirty and every value is 0 until RenderState_ResetAll loads the
// defaults.
RenderStateRecord g_RenderState = {};

namespace {

constexpr uint32_t kFloatZero = 0x00000000;
constexpr uint32_t kFloatOne = 0x3F800000;
constexpr uint32_t kFloatSixteen = 0x41800000;

// Defaults of the render states by index (state 0 keeps its value).
constexpr uint32_t kRenderDefaults[RENDER_STATE_COUNT] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,                  // 0..9
    0, 5, 1, 0, 0, 0, 1, kFloatZero, kFloatOne, 0,  // 10..19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                 // 20..29
    0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 5, 6};            // 30..35

constexpr uint32_t kSamplerDefaults[SAMPLER_STATES_PER_STAGE] = {
    1, 1, 1, 1, 1, kFloatZero, kFloatSixteen, kFloatZero, 16, 2};

// any_dirty is the render mask itself, ORed with 1 when any sampler bit is set, so zero means
// there is nothing to apply. For example, render_dirty 0x8 with a dirty sampler gives 0x9.
void UpdateAnyDirty(RenderStateRecord* record) {
  record->any_dirty =
      record->render_dirty | ((record->sampler_dirty[0] | record->sampler_dirty[1]) != 0 ? 1 : 0);
}

// The index is stage x 10 + state: indices 0..63 use word 0 and 64..79 use word 1. For example,
// stage 7, state 3 is index 73, which is bit 9 of word 1.
void SetSamplerIndex(RenderStateRecord* record, int32_t index, uint32_t value) {
  // An unchanged wanted value leaves the dirty bit as it is.
  if (record->wanted_sampler[index] == value) return;
  const uint64_t bit = uint64_t(1) << (index & 63);
  uint64_t& word = record->sampler_dirty[index >> 6];
  // Setting a value back to the applied one clears the bit, so a change and its undo cost no
  // state-manager call.
  if (value != record->applied_sampler[index]) {
    word |= bit;
  } else {
    word &= ~bit;
  }
  record->wanted_sampler[index] = value;
  UpdateAnyDirty(record);
}

}  // namespace

// state must lie in 0..35 and is not checked here; the bit shift and the arrays depend on it.
void RenderState_Set(RenderStateRecord* record, int32_t state, uint32_t value) {
  if (record->wanted[state] == value) return;
  const uint64_t bit = uint64_t(1) << state;
  if (value != record->applied[state]) {
    record->render_dirty |= bit;
  } else {
    record->render_dirty &= ~bit;
  }
  record->wanted[state] = value;
  UpdateAnyDirty(record);
}

void RenderState_SetSampler(RenderStateRecord* record, int32_t stage, int32_t state,
                            uint32_t value) {
  // stage and state are not checked; the index must stay below SAMPLER_STATE_COUNT.
  SetSamplerIndex(record, stage * SAMPLER_STATES_PER_STAGE + state, value);
}

uint32_t RenderState_Get(const RenderStateRecord* record, int32_t state) {
  // The unsigned cast turns negative states into out-of-range ones, so they also give 0.
  if (uint32_t(state) >= uint32_t(RENDER_STATE_COUNT)) return 0;
  return record->wanted[state];
}

int32_t RenderState_WriteToBuffer(const RenderStateRecord* record, IBuffer* buffer) {
  // Starts at state 1, so state 0 is never written: 35 words, or 140 bytes.
  constexpr int32_t kWritten = 35;
  buffer->WriteBytes(BUFFER_U8, &record->wanted[1], kWritten * 4);
  return kWritten;
}

uint32_t RenderState_GetSampler(const RenderStateRecord* record, int32_t stage, int32_t state) {
  if (uint32_t(stage) >= uint32_t(SAMPLER_STAGES) ||
      uint32_t(state) >= uint32_t(SAMPLER_STATES_PER_STAGE)) {
    return 0;
  }
  return record->wanted_sampler[stage * SAMPLER_STATES_PER_STAGE + state];
}

uint32_t RenderState_GetAppliedSampler(const RenderStateRecord* record, int32_t stage,
                                       int32_t state) {
  if (uint32_t(stage) >= uint32_t(SAMPLER_STAGES) ||
      uint32_t(state) >= uint32_t(SAMPLER_STATES_PER_STAGE)) {
    return 0;
  }
  return record->applied_sampler[stage * SAMPLER_STATES_PER_STAGE + state];
}

// Render states are handed over before sampler states, each in index order, and every dirty value
// is copied into applied once it is handed over.
void RenderState_ApplyDirty(RenderStateRecord* record) {
  if (record->render_dirty != 0) {
    for (int32_t state = 0; state < RENDER_STATE_COUNT; ++state) {
      if ((record->render_dirty & (uint64_t(1) << state)) == 0) continue;
      StateManager_SetRenderState(state, record->wanted[state]);
      record->applied[state] = record->wanted[state];
    }
    record->render_dirty = 0;
  }
  if ((record->sampler_dirty[0] | record->sampler_dirty[1]) != 0) {
    for (int32_t index = 0; index < SAMPLER_STATE_COUNT; ++index) {
      if ((record->sampler_dirty[index >> 6] & (uint64_t(1) << (index & 63))) == 0) continue;
      // The index splits back into stage and state; index 73 gives stage 7, state 3.
      StateManager_SetSamplerState(index / SAMPLER_STATES_PER_STAGE,
                                   index % SAMPLER_STATES_PER_STAGE,
                                   record->wanted_sampler[index]);
      record->applied_sampler[index] = record->wanted_sampler[index];
    }
    record->sampler_dirty[0] = record->sampler_dirty[1] = 0;
  }
  record->any_dirty = 0;
}

// Hands over both whole tables whatever the dirty bits say; afterwards applied equals wanted and
// nothing is dirty.
void RenderState_ApplyAll(RenderStateRecord* record) {
  StateManager_SetAll(record->wanted, record->wanted_sampler);
  std::memcpy(record->applied, record->wanted, sizeof record->applied);
  std::memcpy(record->applied_sampler, record->wanted_sampler, sizeof record->applied_sampler);
  record->render_dirty = 0;
  record->sampler_dirty[0] = record->sampler_dirty[1] = 0;
  record->any_dirty = 0;
}

// State 0 keeps its applied value, and wanted takes that same value from the copy below.
void RenderState_ResetAll(RenderStateRecord* record) {
  for (int32_t state = 1; state < RENDER_STATE_COUNT; ++state) {
    record->applied[state] = kRenderDefaults[state];
  }
  for (int32_t index = 0; index < SAMPLER_STATE_COUNT; ++index) {
    record->applied_sampler[index] = kSamplerDefaults[index % SAMPLER_STATES_PER_STAGE];
  }
  std::memcpy(record->wanted, record->applied, sizeof record->wanted);
  std::memcpy(record->wanted_sampler, record->applied_sampler, sizeof record->wanted_sampler);
  // All 36 render bits are set, including bit 0, so the next ApplyDirty hands every state to the
  // state manager.
  record->render_dirty = (uint64_t(1) << RENDER_STATE_COUNT) - 1;
  record->sampler_dirty[0] = ~uint64_t(0);
  // The second word needs only its low 16 bits (80 - 64).
  record->sampler_dirty[1] = (uint64_t(1) << (SAMPLER_STATE_COUNT - 64)) - 1;
  UpdateAnyDirty(record);
  DrawStates_Reset();
}

// Saves the wanted values, not the applied ones: each level holds 36 render words followed by 80
// sampler words. On a full stack the push is dropped after the message.
void GPUStateStack_Push(RenderStateRecord* record) {
  if (record->stack_depth == GPU_STATE_STACK_LEVELS) {
    DebugOutputConsole->Output("GPU state stack has run out of space\n");
    return;
  }
  uint32_t* level = record->stack[record->stack_depth];
  std::memcpy(level, record->wanted, sizeof record->wanted);
  std::memcpy(level + RENDER_STATE_COUNT, record->wanted_sampler, sizeof record->wanted_sampler);
  ++record->stack_depth;
}

// At depth zero the message is printed, the depth stays 0, and level 0 is still restored.
void GPUStateStack_Pop(RenderStateRecord* record) {
  if (record->stack_depth == 0) {
    DebugOutputConsole->Output("Attempting to drop below bottom of GPU state stack\n");
  } else {
    --record->stack_depth;
  }
  const uint32_t* level = record->stack[record->stack_depth];
  for (int32_t state = 0; state < RENDER_STATE_COUNT; ++state) {
    // The values go through the setters, so only values that differ from the applied ones become
    // dirty; nothing reaches the device before the next ApplyDirty.
    RenderState_Set(record, state, level[state]);
  }
  for (int32_t index = 0; index < SAMPLER_STATE_COUNT; ++index) {
    SetSamplerIndex(record, index, level[RENDER_STATE_COUNT + index]);
  }
}
