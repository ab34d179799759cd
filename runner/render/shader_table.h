// The shader table read from the game data's "SHDR" chunk, the wanted and
// the applied shader, and applying a newly wanted shader (its built-in
// uniforms) before the next draw.
#pragma once

#include <cstddef>
#include <cstdint>

struct DataImage;

// The built-in uniforms a shader may declare, in the order of Shader::uniforms.
enum ShaderBuiltinUniform : int32_t {
  SHADER_UNIFORM_MATRICES = 0,
  SHADER_UNIFORM_LIGHTS_DIRECTION = 1,
  SHADER_UNIFORM_LIGHTS_POSRANGE = 2,
  SHADER_UNIFORM_LIGHTS_COLOUR = 3,
  SHADER_UNIFORM_AMBIENT_COLOUR = 4,
  SHADER_UNIFORM_LIGHTING_ENABLED = 5,
  SHADER_BUILTIN_UNIFORMS = 6,
};

struct Shader {
  int32_t index;
  const char* name;
  int32_t type;  // 1: matrices of kind 5 are transposed on write
  const char* texts[6];
  const uint8_t* vertex_blob;
  const uint8_t* pixel_blob;
  // Bytes of the chunk from each blob on: what the blob may occupy.
  size_t vertex_available;
  size_t pixel_available;
  const uint8_t* further_blobs[4];
  const uint8_t* more_blobs[2];
  int32_t further_sizes[4];
  const char* error;  // null while usable
  uint8_t error_stage;  // 0 vertex, 1 pixel
  int32_t attribute_count;
  const char** attributes;
  int32_t native = -1;
  int32_t base_texture_slot = -1;
  int32_t uniforms[SHADER_BUILTIN_UNIFORMS];
  bool owns_error;  // the error text is a copy
};

struct ShaderState {
  Shader** entries;
  int32_t count;
  Shader* wanted;
  Shader* applied;
  bool changed;
  int32_t base_texture_stage;
};
extern ShaderState g_ShaderState;

// Fills the table from the chunk (malformed records are refused with a
// message naming the chunk).
bool Shader_LoadAll(const DataImage& image, uint64_t body, uint64_t length);
// Appends the entry under the next index.
void Shader_Add(Shader* shader);
// Empties the table (the native shaders stay).
void Shader_FreeAll();
Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
const char* Shader_GetName(int32_t index);
int32_t Shader_Find(const char* name);
// -1 selects none; any other index outside the table is a runtime error.
void Shader_SetCurrent(int32_t index);
void Shader_SetWanted(Shader* shader);
void Shader_Apply();
void Shader_ReportError(const Shader* shader);
// The wanted shader's native shader, or null.
struct NativeShader;
NativeShader* Shader_CurrentNative();

void Shader_RegisterBuiltins();
// The "SHDR" chunk row.
void Shader_InstallServices();
