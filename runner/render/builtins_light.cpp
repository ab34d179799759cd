// The light builtins and the lighting switch: each keeps the script-side
// copy of the lights and hands the change to the back end's light cores.
#include <cmath>
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/draw_states.h"
#include "runner/render/lights.h"

namespace {

// Scales a colour byte to the 0..1 range, about 1/255, so 255 becomes very nearly 1.0 and 0 stays
// 0.0.
constexpr float kByteToUnit = 0.003921569f;
constexpr const char* kIndexText = "Light index out of range - must be between 0 and 7 (inclusive)";

// Reads the index from argument 0. The unsigned compare also catches negative indexes: -1 becomes
// 0xFFFFFFFF, so it fails the test like an index past the end. On failure the error is reported
// and the caller returns without touching any light.
bool LightIndex(const RValue* args, int32_t* index) {
  *index = Arg_GetInt32(args, 0);
  if (uint32_t(*index) >= uint32_t(LIGHT_COUNT)) {
    VM_ReportError("%s", kIndexText);
    return false;
  }
  return true;
}

// Unpacks the colour one byte per channel, lowest byte first. For example, 0xFF0000FF gives
// channels 1.0, 0.0, 0.0, 1.0.
void SetScriptColour(int32_t index, uint32_t colour) {
  float* out = g_ScriptLights.colour[index];
  for (int32_t c = 0; c < 4; ++c) out[c] = float((colour >> (8 * c)) & 0xFF) * kByteToUnit;
}

void SetVector(float (&out)[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void F_DrawLightDefineAmbient(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const uint32_t colour = uint32_t(Arg_GetInt32(args, 0));
  g_ScriptLights.ambient = colour;
  Light_DefineAmbient(colour);
}

void F_DrawLightDefineDirection(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index;
  if (!LightIndex(args, &index)) return;
  const float dx = Arg_GetFloat(args, 1);
  const float dy = Arg_GetFloat(args, 2);
  const float dz = Arg_GetFloat(args, 3);
  // The top byte is forced to 0xFF, so channel 3 of the script copy always reads back as full.
  const uint32_t colour = uint32_t(Arg_GetInt32(args, 4)) | 0xFF000000u;
  // A zero vector gives non-finite components; nothing refuses it.
  const float scale = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
  const float nx = dx * scale, ny = dy * scale, nz = dz * scale;
  ScriptLightSet& lights = g_ScriptLights;
  // The script copy keeps the negated unit vector with w = 1, while the back end gets the
  // un-negated one. Position is zeroed so that draw_light_get, which picks the vector by type,
  // finds only the direction here.
  SetVector(lights.direction[index], -nx, -ny, -nz, 1.0f);
  SetVector(lights.position_range[index], 0.0f, 0.0f, 0.0f, 0.0f);
  SetScriptColour(index, colour);
  lights.type[index] = LIGHT_DIRECTIONAL;
  Light_DefineDirection(index, nx, ny, nz, colour);
}

void F_DrawLightDefinePoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index;
  if (!LightIndex(args, &index)) return;
  const float x = Arg_GetFloat(args, 1);
  const float y = Arg_GetFloat(args, 2);
  const float z = Arg_GetFloat(args, 3);
  const float range = Arg_GetFloat(args, 4);
  const uint32_t colour = uint32_t(Arg_GetInt32(args, 5)) | 0xFF000000u;
  ScriptLightSet& lights = g_ScriptLights;
  // A point light keeps its range in w of position_range; the direction is zeroed.
  lights.type[index] = LIGHT_POINT;
  SetVector(lights.position_range[index], x, y, z, range);
  SetVector(lights.direction[index], 0.0f, 0.0f, 0.0f, 0.0f);
  SetScriptColour(index, colour);
  Light_DefinePoint(index, x, y, z, range, colour);
}

void F_DrawLightEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index;
  if (!LightIndex(args, &index)) return;
  const bool enable = Arg_GetBool(args, 1);
  // Stored as a float flag; draw_light_get turns any non-zero value back into 1.
  g_ScriptLights.enabled[index] = enable ? 1.0f : 0.0f;
  Light_Enable(index, enable);
}

void F_DrawSetLighting(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const bool on = Arg_GetBool(args, 0);
  // Kept only so that draw_get_lighting can report it.
  g_ScriptLights.lighting = on;
  GR_D3D_SetLighting(on);
}

void F_DrawLightGetAmbient(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Returns the ambient value exactly as it was stored, with no alpha forced.
  RValue_SetReal(&result, double(g_ScriptLights.ambient));
}

// Checks the count itself as well as the registered count of 1, and reports its own texts rather
// than kIndexText. On either error the result is left unset.
void F_DrawLightGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    VM_ReportError("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  const int32_t index = Arg_GetInt32(args, 0);
  if (uint32_t(index) >= uint32_t(LIGHT_COUNT)) {
    VM_ReportError("draw_light_get() - light index out of range");
    return;
  }
  const ScriptLightSet& lights = g_ScriptLights;
  // Point lights report position and range; every other type reports the stored (negated)
  // direction.
  const float* vector =
      lights.type[index] == LIGHT_POINT ? lights.position_range[index] : lights.direction[index];
  uint32_t colour = 0;
  for (int32_t c = 0; c < 4; ++c) {
    // Repacks the float channels into bytes by truncating, lowest channel in the lowest byte,
    // mirroring SetScriptColour.
    colour |= (uint32_t(lights.colour[index][c] * 255.0f) & 0xFF) << (8 * c);
  }
  // The seven reals are: enabled, type, the four vector components and the colour.
  const double values[7] = {lights.enabled[index] != 0.0f ? 1.0 : 0.0,
                            double(lights.type[index]),
                            vector[0],
                            vector[1],
                            vector[2],
                            vector[3],
                            double(colour)};
  RValue_SetRealArray(&result, 7, values);
}

void F_DrawGetLighting(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, g_ScriptLights.lighting ? 1.0 : 0.0);
}

// Each row gives the script name, the routine and the argument count passed to the registry.
constexpr BuiltinRow kRows[] = {
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6},
    {"draw_light_enable", F_DrawLightEnable, 2},
    {"draw_set_lighting", F_DrawSetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

}  // namespace

void LightBuiltins_Register() { BuiltinRows_Register(kRows); }
