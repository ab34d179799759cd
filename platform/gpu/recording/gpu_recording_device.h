// A device decorator that records every draw with what it drew: topology,
// counts, vertex buffer stride and offset, the bound textures and shaders,
// a snapshot of the render states, viewport and scissor, and the bytes of
// the vertices drawn. Tests compare the records with the calls they expect.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gpu/recording/gpu_forwarding_device.h"

struct GpuDrawRecord {
  GpuTopology topology;
  int32_t vertexCount;
  int32_t startVertex;
  int32_t stride;
  int32_t offset;
  GpuTexture* textures[GPU_MAX_SHADER_RESOURCES];  // of the views bound per slot
  GpuShader* vertexShader;
  GpuShader* pixelShader;
  GpuBlendDesc blend;
  GpuDepthStencilDesc depthStencil;
  uint32_t stencilRef;
  GpuRasterizerDesc rasterizer;
  GpuViewport viewport;
  GpuRect scissor;
  // The sampler bound to slot 0 (all zero when none was made through this
  // device).
  GpuSamplerDesc sampler0;
  std::vector<uint8_t> vertices;  // vertexCount x stride bytes as drawn
};

class GpuRecordingDevice final : public GpuForwardingDevice {
 public:
  explicit GpuRecordingDevice(IGpuDevice* inner);

  const std::vector<GpuDrawRecord>& Draws() const { return draws_; }
  void ClearDraws() { draws_.clear(); }

  int32_t CreateShaderResourceView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) override;
  int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) override;
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                  GpuDepthStencilState** state) override;
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** state) override;
  int32_t CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) override;
  int32_t SetSamplers(int32_t first, int32_t count, GpuSampler* const* samplers) override;
  int32_t UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size, const void* data) override;
  int32_t MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) override;
  int32_t UnmapBuffer(GpuBuffer* buffer) override;
  int32_t SetViewport(const GpuViewport& viewport) override;
  int32_t SetScissorRect(const GpuRect& rect) override;
  int32_t SetTopology(GpuTopology topology) override;
  int32_t SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) override;
  int32_t SetVertexShader(GpuShader* shader) override;
  int32_t SetPixelShader(GpuShader* shader) override;
  int32_t SetShaderResource(int32_t slot, GpuView* view) override;
  int32_t SetBlendState(GpuBlendState* state, const float factor[4]) override;
  int32_t SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
  int32_t SetRasterizerState(GpuRasterizerState* state) override;
  int32_t Draw(int32_t vertexCount, int32_t startVertex) override;
  int32_t ClearState() override;

 private:
  // A vertex buffer's contents as written through this device; mapping
  // hands out this copy and unmapping writes it to the real buffer.
  struct Shadow {
    std::vector<uint8_t> bytes;
    void* mapped = nullptr;
  };

  void ResetBindings();

  std::unordered_map<const void*, GpuTexture*> viewTextures_;
  std::unordered_map<const void*, GpuBlendDesc> blends_;
  std::unordered_map<const void*, GpuDepthStencilDesc> depthStencils_;
  std::unordered_map<const void*, GpuRasterizerDesc> rasterizers_;
  std::unordered_map<const void*, GpuSamplerDesc> samplers_;
  std::unordered_map<const void*, Shadow> shadows_;
  GpuBuffer* vertexBuffer_ = nullptr;
  GpuDrawRecord bound_;  // the bindings in force, vertices left empty
  std::vector<GpuDrawRecord> draws_;
};
