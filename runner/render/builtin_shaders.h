// The built-in shaders: a vertex shader per layout (16, 24, 36 unlit and 36
// lit) and an untextured and a textured pixel shader, each also plain (for
// draws without alpha test and fog), with the input layouts
// of the three built-in strides. Their source is GLSL 330 for the graphics
// device; the constant blocks are std140 with the offsets of state_manager.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

enum BuiltinShaderKind : int32_t {
  BUILTIN_SHADER_16 = 0,
  BUILTIN_SHADER_24 = 1,
  BUILTIN_SHADER_36 = 2,
  BUILTIN_SHADER_36_LIT = 3,
  BUILTIN_SHADER_KINDS = 4,
};

struct BuiltinShaders {
  GpuShader* vertex[BUILTIN_SHADER_KINDS];
  // [plain][textured]: plain ones leave out the alpha test and the fog.
  GpuShader* pixel[2][2];
  GpuInputLayout* layout16;
  GpuInputLayout* layout24;
  GpuInputLayout* layout36;
};
extern BuiltinShaders g_BuiltinShaders;

// Creates them all (failures reported); releases them all.
void BuiltinShaders_Create();
void BuiltinShaders_Release();
