// The two copies of the eight lights and the ambient colour. The back end's
// copy feeds the built-in lit shader through the lighting constants; only
// the light cores write it and each change marks the constants dirty. The
// script-side copy answers the light getters and becomes the user shaders'
// light uniforms; the lighting switch sits beside it.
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

// The script-side copy. Directions are negated and normalised with w 1,
// colours are bytes x 0.003921569; a light's unused vector is zero.
struct ScriptLightSet {
  float direction[LIGHT_COUNT][4];
  float position_range[LIGHT_COUNT][4];
  float colour[LIGHT_COUNT][4];
  float enabled[LIGHT_COUNT];
  int32_t type[LIGHT_COUNT];
  uint32_t ambient;  // packed, stored as given
  bool lighting;  // draw_set_lighting's flag
};
extern ScriptLightSet g_ScriptLights;

// All lights off, directional and black, ambient white, lighting off.
void ScriptLights_Reset();
