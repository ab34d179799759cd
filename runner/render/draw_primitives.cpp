// Drawing a run of vertices from a vertex buffer, with the applied user
// shader or else the built-in shader pair that fits its format, after the
// dirty states reach the device.
#include <vector>

#include "runner/base/console.h"
#include "runner/render/builtin_shaders.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"
#include "runner/render/state_manager.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_format.h"

namespace {

GpuTopology Topology(int32_t type) {
  switch (type) {
    case PRIMITIVE_LINE_LIST: return GPU_TOPOLOGY_LINE_LIST;
    case PRIMITIVE_LINE_STRIP: return GPU_TOPOLOGY_LINE_STRIP;
    case PRIMITIVE_TRIANGLE_LIST: return GPU_TOPOLOGY_TRIANGLE_LIST;
    case PRIMITIVE_TRIANGLE_STRIP: return GPU_TOPOLOGY_TRIANGLE_STRIP;
    default: return GPU_TOPOLOGY_POINT_LIST;
  }
}

struct Pipeline {
  GpuInputLayout* layout;
  GpuShader* vertex;
  GpuShader* pixel;
};

// A custom format's layout for a built-in vertex shader, cached per shader.
struct CustomLayoutCache {
  std::vector<InputLayoutCacheEntry*> entries;
  int32_t last = -1;
};
CustomLayoutCache g_custom_layouts[BUILTIN_SHADER_KINDS];

// Without alpha test and fog the plain pixel shader gives the same colour
// for less work.
GpuShader* const* PixelShaders() {
  const StateManagerValues& values = g_StateManager.values;
  return g_BuiltinShaders.pixel[!values.alpha_test && !values.fog_enable ? 1 : 0];
}

BuiltinShaderKind Kind36() {
  return g_StateManager.lighting_copy ? BUILTIN_SHADER_36_LIT : BUILTIN_SHADER_36;
}

// A custom format picks the built-in pair by its usage mask: position and
// colour, plus texcoord, plus normal and texcoord. Any other mask has no
// fitting pair and draws nothing.
Pipeline CustomPipeline(int32_t format) {
  const VertexFormat* vf = VertexFormat_Find(format);
  if (vf == nullptr) return {nullptr, nullptr, nullptr};
  GpuShader* const* pixel = PixelShaders();
  BuiltinShaderKind kind;
  bool textured = true;
  switch (vf->usage_mask) {
    case 6:
      kind = BUILTIN_SHADER_16;
      textured = false;
      break;
    case 22: kind = BUILTIN_SHADER_24; break;
    case 30: kind = Kind36(); break;
    default: return {nullptr, nullptr, nullptr};
  }
  static const ShaderInput kInputs[] = {{VERTEX_USAGE_POSITION, 0},
                                        {VERTEX_USAGE_COLOR, 0},
                                        {VERTEX_USAGE_NORMAL, 0},
                                        {VERTEX_USAGE_TEXCOORD, 0}};
  const ShaderInput inputs[] = {kInputs[0], kInputs[1], kInputs[textured ? 3 : 1],
                                kInputs[2]};
  const int32_t input_count = kind == BUILTIN_SHADER_16 ? 2 : kind == BUILTIN_SHADER_24 ? 3 : 4;
  CustomLayoutCache& cache = g_custom_layouts[kind];
  GpuShader* vertex = g_BuiltinShaders.vertex[kind];
  GpuInputLayout* layout = NativeShader_CreateInputLayout(format, &cache.last, &cache.entries,
                                                          inputs, input_count, vertex);
  return {layout, vertex, pixel[textured ? 1 : 0]};
}

// The built-in pair of a format.
Pipeline BuiltinPipeline(int32_t format) {
  if ((format & VERTEX_FORMAT_CUSTOM) != 0) return CustomPipeline(format);
  const BuiltinShaders& shaders = g_BuiltinShaders;
  GpuShader* const* pixel = PixelShaders();
  switch (format) {
    case 16:
      return {shaders.layout16, shaders.vertex[BUILTIN_SHADER_16], pixel[0]};
    case 24:
      return {shaders.layout24, shaders.vertex[BUILTIN_SHADER_24], pixel[1]};
    case 36: return {shaders.layout36, shaders.vertex[Kind36()], pixel[1]};
    default: return {nullptr, nullptr, nullptr};
  }
}

}  // namespace

void GR_D3D_DrawPrimitives(int32_t type, int32_t count, int32_t offset, int32_t format,
                           GpuBuffer* buffer) {
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  const int32_t stride = GR_D3D_FormatStride(format);
  NativeShader* user = Shader_CurrentNative();
  Pipeline pipeline;
  if (user != nullptr) {
    pipeline = {NativeShader_GetInputLayout(user, format), user->vertex, user->pixel};
  } else {
    pipeline = BuiltinPipeline(format);
  }
  if (pipeline.layout == nullptr || pipeline.vertex == nullptr || pipeline.pixel == nullptr) {
    DebugOutputConsole->Output("Draw failed due to invalid input layout\n");
    return;
  }
  device->SetVertexBuffer(buffer, stride, offset);
  device->SetTopology(Topology(type));
  device->SetInputLayout(pipeline.layout);
  device->SetVertexShader(pipeline.vertex);
  device->SetPixelShader(pipeline.pixel);
  if (user != nullptr) {
    NativeShader_Bind(user);
    // The built-in buffers are bound again for the next built-in draw.
    g_StateManager.dirty |= SM_DIRTY_CONSTANTS;
  }
  StateManager_Flush(user == nullptr);
  device->Draw(count, 0);
}

void GR_D3D_DrawVertexBuffer(int32_t type, int32_t count, int32_t offset, int32_t format,
                             D3DTexture* texture, VertexBufferNode* node) {
  if (node == nullptr) return;
  GR_D3D_FlushVerts();
  GR_D3D_SetTextureStage(g_ShaderState.base_texture_stage, texture);
  GR_D3D_DrawPrimitives(type, count, offset, format, node->buffer);
  ++g_VertexBatch.draws;
}

void GR_D3D_FreeCustomLayouts() {
  for (CustomLayoutCache& cache : g_custom_layouts) {
    NativeShader_FreeLayoutCache(&cache.entries, &cache.last);
  }
}

bool GR_D3D_PrimitiveDrawsFromBuffer(int32_t type) { return type != PRIMITIVE_TRIANGLE_FAN; }

bool GR_D3D_FormatHasPositionColour(uint32_t usage_mask) { return (usage_mask & 6) == 6; }
