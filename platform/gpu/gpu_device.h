// The graphics device: what the rendering back end draws through. One
// interface holds the device (objects), its immediate context (bindings and
// draws) and the swap chain of the window, at the granularity the back end
// was designed against. Every call that can fail returns a GPU_* result.
//
// Conventions every backend keeps, so pixels match the design:
// - Rectangles, viewports and scissors are top-left based; row 0 of every
//   texture and render target is the top row (uploads and read-backs too).
// - Shaders are GLSL 330 source beginning with `#version`. Vertex inputs use
//   the locations of GpuSemantic_Location; uniform blocks are std140 with
//   layout(binding): vertex slot s -> s, pixel slot s -> 16 + s; samplers use
//   layout(binding = slot). Matrices stored row after row and read as GLSL
//   mat4 give `m * v` the engine's row-vector times matrix product.
// - A vertex shader's clip-space output is taken with the engine's y up and
//   depth 0..1; the backend adapts it, so depth values equal z / w.
// - Clears ignore the scissor rectangle and the write masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu_result.h"
#include "platform/gpu/gpu_types.h"

class IGpuDevice {
 public:
  // Destroying the device frees what it made; objects must not outlive it.
  virtual ~IGpuDevice() = default;

  // Device.
  virtual GpuDriverKind GetDriverKind() = 0;
  virtual void GetAdapterDesc(GpuAdapterDesc* desc) = 0;
  virtual GpuFeatureLevel GetFeatureLevel() = 0;
  virtual int32_t GetMaxTextureSize() = 0;
  // levels = the number of quality levels (0 when the count is unusable).
  virtual int32_t CheckMultisampleQualityLevels(GpuFormat format, int32_t samples,
                                                int32_t* levels) = 0;
  // GPU_OK while the device works, else why it stopped.
  virtual int32_t GetDeviceRemovedReason() = 0;

  // Objects. Out pointers are null after a failure. Views keep their texture
  // alive; every object is given back with Release.
  virtual int32_t CreateTexture(const GpuTextureDesc& desc, GpuTexture** texture) = 0;
  virtual int32_t CreateShaderResourceView(GpuTexture* texture, GpuView** view) = 0;
  virtual int32_t CreateRenderTargetView(GpuTexture* texture, GpuView** view) = 0;
  virtual int32_t CreateDepthStencilView(GpuTexture* texture, GpuView** view) = 0;
  virtual int32_t CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) = 0;
  virtual int32_t CreateVertexShader(const void* code, size_t size, GpuShader** shader) = 0;
  virtual int32_t CreatePixelShader(const void* code, size_t size, GpuShader** shader) = 0;
  // Made against the vertex shader object, not its code: a GLSL shader has
  // no bytecode signature, its inputs are known once it is compiled. Fails
  // when an input of the vertex shader has no element.
  virtual int32_t CreateInputLayout(const GpuInputElement* elements, int32_t count,
                                    GpuShader* vertexShader, GpuInputLayout** layout) = 0;
  virtual int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) = 0;
  virtual int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                          GpuDepthStencilState** state) = 0;
  virtual int32_t CreateRasterizerState(const GpuRasterizerDesc& desc,
                                        GpuRasterizerState** state) = 0;
  virtual int32_t CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) = 0;
  // Drops one reference to any object above (or a swap chain); null is fine.
  // A released object that is still bound is unbound.
  virtual void Release(void* object) = 0;

  // Contents. rowPitch is in bytes; read-backs give RGBA8 rows, top first,
  // width x 4 bytes each.
  virtual int32_t UpdateTexture(GpuTexture* texture, int32_t mip, const GpuRect& box,
                                const void* data, int32_t rowPitch) = 0;
  virtual int32_t ReadTexture(GpuTexture* texture, const GpuRect& box, void* pixels) = 0;
  // Resolves a multisampled texture into a single-sampled one of its size.
  virtual int32_t ResolveTexture(GpuTexture* dest, GpuTexture* source) = 0;
  // Copies a single-sampled colour texture whole onto another of its size
  // and format, either of which may be a swap chain's back buffer: texel
  // for texel, whatever the render states.
  virtual int32_t CopyTexture(GpuTexture* dest, GpuTexture* source) = 0;
  virtual int32_t UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size,
                               const void* data) = 0;
  virtual int32_t MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) = 0;
  virtual int32_t UnmapBuffer(GpuBuffer* buffer) = 0;

  // Context. A null state object selects the default state.
  virtual int32_t SetRenderTargets(int32_t count, GpuView* const* colour, GpuView* depth) = 0;
  virtual int32_t SetViewport(const GpuViewport& viewport) = 0;
  virtual int32_t SetScissorRect(const GpuRect& rect) = 0;
  virtual int32_t ClearRenderTarget(GpuView* view, const float rgba[4]) = 0;
  virtual int32_t ClearDepthStencil(GpuView* view, uint32_t flags, float depth,
                                    uint8_t stencil) = 0;
  virtual int32_t SetTopology(GpuTopology topology) = 0;
  virtual int32_t SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) = 0;
  virtual int32_t SetInputLayout(GpuInputLayout* layout) = 0;
  virtual int32_t SetVertexShader(GpuShader* shader) = 0;
  virtual int32_t SetPixelShader(GpuShader* shader) = 0;
  virtual int32_t SetShaderResource(int32_t slot, GpuView* view) = 0;
  virtual int32_t SetSamplers(int32_t first, int32_t count, GpuSampler* const* samplers) = 0;
  virtual int32_t SetVertexConstantBuffer(int32_t slot, GpuBuffer* buffer) = 0;
  virtual int32_t SetPixelConstantBuffer(int32_t slot, GpuBuffer* buffer) = 0;
  virtual int32_t SetBlendState(GpuBlendState* state, const float factor[4]) = 0;
  virtual int32_t SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) = 0;
  virtual int32_t SetRasterizerState(GpuRasterizerState* state) = 0;
  virtual int32_t Draw(int32_t vertexCount, int32_t startVertex) = 0;
  // Unbinds everything and selects the default states and an empty viewport.
  virtual int32_t ClearState() = 0;

  // Swap chain and outputs. The back buffer is a render-target texture of
  // the chain's size; Present shows it stretched to the window.
  virtual int32_t CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** chain) = 0;
  // Fails with GPU_ERROR_INVALID_CALL while the old back buffer is referenced.
  virtual int32_t ResizeSwapChain(GpuSwapChain* chain, int32_t width, int32_t height) = 0;
  virtual int32_t SetFullscreenState(GpuSwapChain* chain, bool fullscreen) = 0;
  // A new reference to the back buffer.
  virtual int32_t GetSwapChainBuffer(GpuSwapChain* chain, GpuTexture** texture) = 0;
  // A new reference to the depth-stencil buffer (D24S8) made with the back
  // buffer, of its size: bound with it, frames drawn straight into the
  // window have depth and stencil tests. Fails where the window's
  // framebuffer has none.
  virtual int32_t GetSwapChainDepthBuffer(GpuSwapChain* chain, GpuTexture** texture) = 0;
  virtual int32_t Present(GpuSwapChain* chain, int32_t syncInterval) = 0;
  // Fails where vertical-blank waits are not available (virtual or no display).
  virtual int32_t GetContainingOutput(GpuSwapChain* chain, int32_t* output) = 0;
  virtual int32_t WaitForVBlank(int32_t output) = 0;
  virtual int32_t GetOutputDesc(int32_t output, GpuOutputDesc* desc) = 0;
};

// Creates a device of the requested driver kind on a backend. A hardware
// request fails on a software renderer, so callers try hardware first.
int32_t Gpu_CreateDevice(const GpuBackend& backend, GpuDriverKind driver, IGpuDevice** device);
