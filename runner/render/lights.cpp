// The light cores: each stores into the back end's light copy and marks the
// lighting constants dirty. Also the script-side copy's start.
#include "runner/render/lights.h"

#include "runner/render/state_manager.h"

namespace {

// Ambient starts as opaque black. Light 0's colour starts as (1, 0, 0, 0) and every other value is
// zero, so every light starts directional and off.
constexpr LightState kStart = {.ambient = {0.0f, 0.0f, 0.0f, 1.0f},
                               .colour = {{1.0f, 0.0f, 0.0f, 0.0f}},
                               .position = {},
                               .range = {},
                               .type = {},
                               .enabled = {}};

// The low byte becomes red: 0x0080FF gives (1.0, about 0.502, 0, 1). index is not checked here,
// because the public cores check it first.
void SetColour(int32_t index, uint32_t colour) {
  float* out = g_LightState.colour[index];
  out[0] = float(colour & 0xFF) / 255.0f;
  out[1] = float((colour >> 8) & 0xFF) / 255.0f;
  out[2] = float((colour >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

// Range is left alone here, so a directional light keeps any range set earlier.
void Define(int32_t index, int32_t type, float x, float y, float z, uint32_t colour) {
  g_LightState.type[index] = type;
  SetColour(index, colour);
  g_LightState.position[index][0] = x;
  g_LightState.position[index][1] = y;
  g_LightState.position[index][2] = z;
  g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}

}  // namespace

LightState g_LightState = kStart;

void Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour) {
  // The unsigned cast turns a negative index into a huge value, so one test rejects both -1 and 8.
  if (uint32_t(index) >= uint32_t(LIGHT_COUNT)) return;
  Define(index, LIGHT_DIRECTIONAL, x, y, z, colour);
}

void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (uint32_t(index) >= uint32_t(LIGHT_COUNT)) return;
  Define(index, LIGHT_POINT, x, y, z, colour);
  g_LightState.range[index] = range;
}

void Light_Enable(int32_t index, bool enable) {
  if (uint32_t(index) >= uint32_t(LIGHT_COUNT)) return;
  g_LightState.enabled[index] = enable ? 1 : 0;
  g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}

void Light_DefineAmbient(uint32_t colour) {
  g_LightState.ambient[0] = float(colour & 0xFF) / 255.0f;
  g_LightState.ambient[1] = float((colour >> 8) & 0xFF) / 255.0f;
  g_LightState.ambient[2] = float((colour >> 16) & 0xFF) / 255.0f;
  g_LightState.ambient[3] = 1.0f;
  g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}

// Marks the lighting constants dirty so the restored values are sent like any other change.
void Light_Reset() {
  g_LightState = kStart;
  g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}

namespace {

// Ambient 0xFFFFFFFF has every byte at 255, which is white, and every other value is zero.
constexpr ScriptLightSet kScriptStart = {.direction = {},
                                         .position_range = {},
                                         .colour = {},
                                         .enabled = {},
                                         .type = {},
                                         .ambient = 0xFFFFFFFFu,
                                         .lighting = false};

}  // namespace

ScriptLightSet g_ScriptLights = kScriptStart;

// Restores only the script-side copy, leaving g_LightState and the dirty flags untouched.
void ScriptLights_Reset() { g_ScriptLights = kScriptStart; }
