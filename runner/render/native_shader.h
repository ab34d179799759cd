// Script shaders on the device: a compiled blob pair (each a reflection
// block around the shader code) becomes a NativeShader with its device
// shaders, one CPU copy and one device buffer per constant buffer, the
// uniforms and samplers scripts address, the vertex inputs and a cache of
// input layouts per vertex format. Here the blobs' code area holds GLSL 330
// (the device's shader form); blobs for another device are refused by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

struct Shader;

// A constant buffer, at most this large (4096 registers of 16 bytes).
constexpr int32_t SHADER_MAX_CONSTANT_BUFFER = 65536;
// Texture stages that samplers may name.
constexpr int32_t SHADER_TEXTURE_STAGES = 8;

struct ShaderReflectionBuffer {
  std::string name;
  int32_t slot;
  int32_t unread[2];
  int32_t size;
};
struct ShaderReflectionVariable {
  std::string name;
  int32_t buffer;
  int32_t offset;
  int32_t size;
  int32_t kind;
  int32_t columns;
  int32_t rows;
  int32_t elements;
};
struct ShaderReflectionSampler {
  std::string name;
  int32_t slot;
  int32_t unread;
};
struct ShaderReflectionInput {
  std::string name;
  int32_t semantic_index;
  int32_t unread[3];
};

// One blob parsed. Every count, offset and name is bounded by the bytes the
// blob may occupy; entries that do not fit are left out.
struct ShaderReflection {
  std::vector<ShaderReflectionBuffer> buffers;
  std::vector<ShaderReflectionVariable> variables;
  std::vector<ShaderReflectionSampler> samplers;
  std::vector<ShaderReflectionInput> inputs;
  std::vector<uint8_t> bytecode;
};

// Parses the blob at blob, of which at most available bytes lie inside the
// data it came from.
void ShaderReflection_Parse(const uint8_t* blob, size_t available, ShaderReflection* out);

struct ShaderConstantBuffer {
  int32_t slot = -1;  // -1: never bound
  int32_t size;
  int32_t stage;  // 0 vertex, 1 pixel
  std::vector<uint8_t> data;
  GpuBuffer* buffer;
  bool dirty;
};

struct ShaderUniform {
  std::string name;
  uint8_t* data;  // into its constant buffer's CPU copy
  int32_t buffer;
  int32_t offset;
  int32_t size;
  int32_t kind;
  int32_t columns;
  int32_t rows;
  int32_t elements;
};

struct ShaderSampler {
  std::string name;
  int32_t slot;
  int32_t stage;
};

struct ShaderInput {
  int32_t usage;  // a vertex usage
  int32_t semantic_index;
};

struct InputLayoutCacheEntry {
  int32_t format = -1;
  GpuInputLayout* layout;
};

struct NativeShader {
  GpuShader* vertex;
  GpuShader* pixel;
  ShaderReflection* vertex_reflection;
  ShaderReflection* pixel_reflection;
  std::vector<ShaderConstantBuffer> buffers;  // vertex ones first
  std::vector<ShaderSampler> samplers;
  std::vector<ShaderUniform> uniforms;  // a handle is a position here
  std::vector<ShaderInput> inputs;
  std::vector<InputLayoutCacheEntry*> layouts;
  int32_t last_layout = -1;
};

// The blob pair's native shader, or -1 when the device refuses the vertex
// shader, -2 the pixel shader. Without a device the device objects wait for
// NativeShader_CreateAll.
int32_t NativeShader_Create(const ShaderReflection& vertex, const ShaderReflection& pixel);
// Gives the record its native shader from its blobs; false (with the
// record's error text set as the failure says) when none.
bool NativeShader_Init(Shader* shader);
NativeShader* NativeShader_Get(int32_t index);
// The device objects of every native shader, dropped when the device goes
// and made again from the kept reflections on the next one.
void NativeShader_ReleaseAll();
void NativeShader_CreateAll();
// Every native shader (program end).
void NativeShader_FreeAll();

int32_t NativeShader_FindUniform(const Shader* shader, const char* name);
int32_t NativeShader_FindSampler(const Shader* shader, const char* name);

// The setters write into the applied shader (false when the handle names
// no uniform of it).
bool NativeShader_SetUniformF(int32_t handle, int32_t count, const double* values);
bool NativeShader_SetUniformI(int32_t handle, int32_t count, const double* values);
bool NativeShader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool NativeShader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool NativeShader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices);
// The 16-byte packing of arrays and the transposition of type-1 matrices.
void NativeShader_SetUniformData(NativeShader* shader, int32_t handle, const void* data,
                                 int32_t bytes);

// Uploads the written constant buffers and binds them all.
void NativeShader_Bind(NativeShader* shader);
GpuInputLayout* NativeShader_GetInputLayout(NativeShader* shader, int32_t format);
// The layout of a format for a vertex shader with the given inputs, made
// once per format and kept in the cache.
GpuInputLayout* NativeShader_CreateInputLayout(int32_t format, int32_t* last_layout,
                                               std::vector<InputLayoutCacheEntry*>* cache,
                                               const ShaderInput* inputs, int32_t input_count,
                                               GpuShader* vertex_shader);
// Releases the cached layouts and empties the cache.
void NativeShader_FreeLayoutCache(std::vector<InputLayoutCacheEntry*>* cache, int32_t* last);

// The usage of an input semantic name (unknown names read as TEXCOORD).
int32_t NativeShader_UsageOfSemantic(const char* name);
