// The shader builtins: selecting shaders, finding uniforms and samplers,
// writing uniforms, and the texture stages and texel sizes scripts use with
// them. Texture values pass the texture table's check; nothing else is
// followed as an address.
#include <cstdint>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

namespace {

// A shader of the table for the builtins that take one, or null after the
// error.
Shader* ShaderArg(RValue* args) {
  // Any handle that Shader_Get does not resolve is reported, and the caller leaves its result
  // unset.
  Shader* shader = Shader_Get(Arg_GetInt32(args, 0));
  if (shader == nullptr) VM_ReportError("Illegal shader handle");
  return shader;
}

// The builtins write into the wanted shader.
void PrepareWrite() {
  // Flushing first draws the vertices batched under the current uniforms, then a pending shader
  // change is applied so the write lands in that shader.
  GR_D3D_FlushVerts();
  if (g_ShaderState.changed) Shader_Apply();
}

// The array argument, or null after "Illegal argument type".
RefDynamicArrayOfRValue* ArrayArg(RValue* args, int32_t index) {
  const RValue& value = args[index];
  // A null array inside an array value is refused the same way as a non-array.
  if (RValue_Kind(&value) != KIND_ARRAY || value.arr == nullptr) {
    VM_ReportError("Illegal argument type");
    return nullptr;
  }
  return value.arr;
}

// A texture value: a live texture id, a known page entry's texture, or
// none (-1 and the ids below the table's count). False for a page entry
// whose texture is gone and for any value the table does not vouch for.
bool ResolveTexture(int64_t value, D3DTexture** texture) {
  *texture = nullptr;
  switch (GR_Texture_CheckValue(value)) {
    // A live id is resolved straight through the table.
    case TEXTURE_VALUE_ID: *texture = GR_Texture_GetD3DTexture(int32_t(value)); return true;
    case TEXTURE_VALUE_PAGE: {
      // Read as a pointer only after the table's check names the value a page entry. Its texture
      // id must still exist.
      const auto* entry = reinterpret_cast<const TexturePageEntry*>(uintptr_t(value));
      if (!GR_Texture_Exists(entry->texture_id)) return false;
      *texture = GR_Texture_GetD3DTexture(entry->texture_id);
      return true;
    }
    case TEXTURE_VALUE_NONE: break;
  }
  // Here the texture is left null. For example, with a count of 10, the value 3 is accepted as
  // none and the value 20 is refused.
  return value == -1 || value < g_TextureTable.count;
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Selection is handed to Shader_SetCurrent, which judges the index.
  Shader_SetCurrent(Arg_GetInt32(args, 0));
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  GR_D3D_FlushVerts();
  ShaderState& state = g_ShaderState;
  if (state.wanted != nullptr) {
    state.wanted = nullptr;
    // A change is marked only when a shader is actually applied. If wanted was already null, any
    // pending change is still applied below.
    state.changed = state.applied != nullptr;
  }
  if (state.changed) Shader_Apply();
}

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  const Shader* wanted = g_ShaderState.wanted;
  // Reports -1 when no shader is wanted.
  RValue_SetReal(&result, wanted != nullptr ? wanted->index : -1);
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  // Checked against the table count, so negative indexes and indexes past the end are refused with
  // the index in the message.
  if (index < 0 || index >= g_ShaderState.count) {
    VM_ReportError("Illegal shader index %d", index);
    return;
  }
  RValue_SetString(&result, Shader_GetName(index));
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Shader* shader = ShaderArg(args);
  if (shader == nullptr) return;
  RValue_SetReal(&result, NativeShader_FindUniform(shader, Arg_GetString(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Shader* shader = ShaderArg(args);
  if (shader == nullptr) return;
  RValue_SetReal(&result, NativeShader_FindSampler(shader, Arg_GetString(args, 1)));
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Shader* shader = ShaderArg(args);
  if (shader == nullptr) return;
  // A shader with no error text counts as compiled.
  RValue_SetReal(&result, shader->error == nullptr ? 1.0 : 0.0);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 1.0);
}

// The numbers after the handle, at most four.
int32_t Numbers(int32_t argc, RValue* args, double values[4]) {
  // Takes at most four numbers from argument 1 on. For example, argc 6 reads arguments 1 to 4 and
  // argc 3 reads two. Argc 0 gives -1, which runs no loop and returns 0.
  int32_t count = argc - 1;
  if (count > 4) count = 4;
  for (int32_t i = 0; i < count; ++i) values[i] = Arg_GetReal(args, i + 1);
  return count < 0 ? 0 : count;
}

void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PrepareWrite();
  double values[4];
  const int32_t count = Numbers(argc, args, values);
  // With no arguments at all the handle passed is -1.
  NativeShader_SetUniformF(argc > 0 ? Arg_GetInt32(args, 0) : -1, count, values);
}

void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PrepareWrite();
  double values[4];
  const int32_t count = Numbers(argc, args, values);
  NativeShader_SetUniformI(argc > 0 ? Arg_GetInt32(args, 0) : -1, count, values);
}

void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The array is checked before flushing, but an empty array is reported only after the flush.
  RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
  if (array == nullptr) return;
  PrepareWrite();
  const int32_t n = array->GetLength();
  if (n <= 0) {
    VM_ReportError("Illegal array count");
    return;
  }
  std::vector<float> values(static_cast<size_t>(n));
  // Each item is narrowed to a float for the native call.
  for (int32_t i = 0; i < n; ++i) values[size_t(i)] = float(RValue_ToReal(array->GetItem(i)));
  NativeShader_SetUniformFArray(Arg_GetInt32(args, 0), n, values.data());
}

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
  if (array == nullptr) return;
  PrepareWrite();
  const int32_t n = array->GetLength();
  if (n <= 0) {
    VM_ReportError("Illegal array count");
    return;
  }
  std::vector<int32_t> values(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) values[size_t(i)] = RValue_ToInt32(array->GetItem(i));
  NativeShader_SetUniformIArray(Arg_GetInt32(args, 0), n, values.data());
}

void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  PrepareWrite();
  // Sends the current world transform as one matrix; only the handle argument is read.
  NativeShader_SetUniformMatrix(Arg_GetInt32(args, 0), 1, g_Transforms[MATRIX_WORLD].m);
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
  if (array == nullptr) return;
  PrepareWrite();
  const int32_t n = array->GetLength();
  if (n < 16) {
    VM_ReportError("Illegal array count");
    return;
  }
  // Only whole matrices are sent. For example, 40 items give 2 matrices from the first 32 values,
  // and the last 8 are ignored.
  const int32_t matrices = n / 16;
  std::vector<float> values(static_cast<size_t>(matrices) * 16);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = float(RValue_ToReal(array->GetItem(int32_t(i))));
  }
  NativeShader_SetUniformMatrix(Arg_GetInt32(args, 0), matrices, values.data());
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Flushed before the stage check, so even a refused stage ends the current batch.
  GR_D3D_FlushVerts();
  const int32_t stage = Arg_GetInt32(args, 0);
  // Stages 0 to 7 only, negative ones too.
  if (stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
  D3DTexture* texture = nullptr;
  // A value the table does not vouch for leaves the stage unchanged without any error; a value
  // resolved as none clears it.
  if (!ResolveTexture(Arg_GetPtrOrInt(args, 1), &texture)) return;
  GR_D3D_SetTextureStage(stage, texture);
}

void TexelSize(RValue& result, RValue* args, bool width) {
  D3DTexture* texture = nullptr;
  // Stays 1.0 for none, for an unresolved value and for a zero extent. Otherwise it is one texel,
  // for example 1/256 = 0.00390625.
  double size = 1.0;
  if (ResolveTexture(Arg_GetPtrOrInt(args, 0), &texture) && texture != nullptr) {
    const int32_t extent = width ? texture->width : texture->height;
    if (extent > 0) size = 1.0 / double(extent);
  }
  RValue_SetReal(&result, size);
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TexelSize(result, args, true);
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TexelSize(result, args, false);
}

// The uniform setters are registered with a count of -1 and read argc themselves.
constexpr BuiltinRow kRows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

void Shader_RegisterBuiltins() { BuiltinRows_Register(kRows); }
