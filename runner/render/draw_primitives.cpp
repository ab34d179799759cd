// Drawing a run of vertices from a vertex buffer with the built-in shader
// pair and layout of its format, after the dirty states reach the device.
#include "runner/base/console.h"
#include "runner/render/builtin_shaders.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/state_manager.h"
#include "runner/render/vertex_batch.h"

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

// The built-in pair of a built-in format; none for custom formats, which
// the format table (still empty) would describe. Without alpha test and fog
// the plain pixel shader gives the same colour for less work.
Pipeline BuiltinPipeline(int32_t format) {
  const BuiltinShaders& shaders = g_BuiltinShaders;
  const StateManagerValues& values = g_StateManager.values;
  GpuShader* const* pixel = shaders.pixel[!values.alpha_test && !values.fog_enable ? 1 : 0];
  switch (format) {
    case 16:
      return {shaders.layout16, shaders.vertex[BUILTIN_SHADER_16], pixel[0]};
    case 24:
      return {shaders.layout24, shaders.vertex[BUILTIN_SHADER_24], pixel[1]};
    case 36: {
      const BuiltinShaderKind kind =
          g_StateManager.lighting_copy ? BUILTIN_SHADER_36_LIT : BUILTIN_SHADER_36;
      return {shaders.layout36, shaders.vertex[kind], pixel[1]};
    }
    default: return {nullptr, nullptr, nullptr};
  }
}

}  // namespace

void GR_D3D_DrawPrimitives(int32_t type, int32_t count, int32_t offset, int32_t format,
                           GpuBuffer* buffer) {
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  const int32_t stride = GR_D3D_FormatStride(format);
  const Pipeline pipeline = BuiltinPipeline(format);
  if (pipeline.layout == nullptr) {
    DebugOutputConsole->Output("Draw failed due to invalid input layout\n");
    return;
  }
  device->SetVertexBuffer(buffer, stride, offset);
  device->SetTopology(Topology(type));
  device->SetInputLayout(pipeline.layout);
  device->SetVertexShader(pipeline.vertex);
  device->SetPixelShader(pipeline.pixel);
  StateManager_Flush(true);
  device->Draw(count, 0);
}

void GR_D3D_DrawVertexBuffer(int32_t type, int32_t count, int32_t offset, int32_t format,
                             D3DTexture* texture, VertexBufferNode* node) {
  if (node == nullptr) return;
  GR_D3D_FlushVerts();
  GR_D3D_SetTextureStage(0, texture);
  GR_D3D_DrawPrimitives(type, count, offset, format, node->buffer);
  ++g_VertexBatch.draws;
}

bool GR_D3D_PrimitiveDrawsFromBuffer(int32_t type) { return type != PRIMITIVE_TRIANGLE_FAN; }

bool GR_D3D_FormatHasPositionColour(uint32_t usage_mask) { return (usage_mask & 6) == 6; }
