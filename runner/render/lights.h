// The back end's copy of the eight lights and the ambient colour that the
// built-in lit shader reads through the lighting constants. Only the light
// cores write it; each change marks the lighting constants dirty.
#pragma once

#include <cstdint>

constexpr int32_t LIGHT_COUNT = 8;
constexpr int32_t LIGHT_DIRECTIONAL = 0;
constexpr int32_t LIGHT_POINT = 1;

struct LightState {
  float ambient[4];
  float colour[LIGHT_COUNT][4];
  float position[LIGHT_COUNT][3];  // direction (not negated) for a directional light
  float range[LIGHT_COUNT];
  int32_t type[LIGHT_COUNT];
  uint8_t enabled[LIGHT_COUNT];
};
extern LightState g_LightState;

// Colours are packed script colours; only their low three bytes are used.
void Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour);
void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int32_t index, bool enable);
void Light_DefineAmbient(uint32_t colour);
// Back to the start values.
void Light_Reset();
