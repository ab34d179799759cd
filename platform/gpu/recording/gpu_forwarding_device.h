// The base of the device decorators: passes every call to the device it
// wraps (and owns). Before each call that returns a result, Intercept may
// answer in its place; the creation calls then hand out null.
#pragma once

#include "platform/gpu/gpu_device.h"

// Subclasses override Intercept to refuse calls, and override single methods to observe them.
// Those overrides call the base method, so forwarding and interception still happen.
class GpuForwardingDevice : public IGpuDevice {
 public:
  // inner must not be null: every forwarded method dereferences it without a check.
  explicit GpuForwardingDevice(IGpuDevice* inner) : inner_(inner) {}
  ~GpuForwardingDevice() override;
  // Copying is deleted because two copies would delete the same wrapped device.
  GpuForwardingDevice(const GpuForwardingDevice&) = delete;
  GpuForwardingDevice& operator=(const GpuForwardingDevice&) = delete;

  // These queries, like GetDeviceRemovedReason and Release, bypass Intercept.
  GpuDriverKind GetDriverKind() override;
  void GetAdapterDesc(GpuAdapterDesc* desc) override;
  GpuFeatureLevel GetFeatureLevel() override;
  int32_t GetMaxTextureSize() override;
  // On a refused call levels is set to zero.
  int32_t CheckMultisampleQualityLevels(GpuFormat format, int32_t samples,
                                        int32_t* levels) override;
  int32_t GetDeviceRemovedReason() override;

  // Creation methods give a null handle whenever Intercept answers for them, whether the answer is
  // a failure or a nonzero success code.
  int32_t CreateTexture(const GpuTextureDesc& desc, GpuTexture** texture) override;
  int32_t CreateShaderResourceView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateRenderTargetView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateDepthStencilView(GpuTexture* texture, GpuView** view) override;
  int32_t CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) override;
  int32_t CreateVertexShader(const void* code, size_t size, GpuShader** shader) override;
  int32_t CreatePixelShader(const void* code, size_t size, GpuShader** shader) override;
  int32_t CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuShader* vertexShader,
                            GpuInputLayout** layout) override;
  int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) override;
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                  GpuDepthStencilState** state) override;
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** state) override;
  int32_t CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) override;
  // Never intercepted, so objects can still be released after a simulated device loss.
  void Release(void* object) override;

  int32_t UpdateTexture(GpuTexture* texture, int32_t mip, const GpuRect& box, const void* data,
                        int32_t rowPitch) override;
  int32_t ReadTexture(GpuTexture* texture, const GpuRect& box, void* pixels) override;
  int32_t ResolveTexture(GpuTexture* dest, GpuTexture* source) override;
  int32_t CopyTexture(GpuTexture* dest, GpuTexture* source) override;
  int32_t UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size, const void* data) override;
  // A refused map stores null in data.
  int32_t MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) override;
  int32_t UnmapBuffer(GpuBuffer* buffer) override;

  int32_t SetRenderTargets(int32_t count, GpuView* const* colour, GpuView* depth) override;
  int32_t SetViewport(const GpuViewport& viewport) override;
  int32_t SetScissorRect(const GpuRect& rect) override;
  int32_t ClearRenderTarget(GpuView* view, const float rgba[4]) override;
  int32_t ClearDepthStencil(GpuView* view, uint32_t flags, float depth, uint8_t stencil) override;
  int32_t SetTopology(GpuTopology topology) override;
  int32_t SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) override;
  int32_t SetInputLayout(GpuInputLayout* layout) override;
  int32_t SetVertexShader(GpuShader* shader) override;
  int32_t SetPixelShader(GpuShader* shader) override;
  int32_t SetShaderResource(int32_t slot, GpuView* view) override;
  int32_t SetSamplers(int32_t first, int32_t count, GpuSampler* const* samplers) override;
  int32_t SetVertexConstantBuffer(int32_t slot, GpuBuffer* buffer) override;
  int32_t SetPixelConstantBuffer(int32_t slot, GpuBuffer* buffer) override;
  int32_t SetBlendState(GpuBlendState* state, const float factor[4]) override;
  int32_t SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
  int32_t SetRasterizerState(GpuRasterizerState* state) override;
  int32_t Draw(int32_t vertexCount, int32_t startVertex) override;
  int32_t ClearState() override;

  int32_t CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** chain) override;
  int32_t ResizeSwapChain(GpuSwapChain* chain, int32_t width, int32_t height) override;
  int32_t SetFullscreenState(GpuSwapChain* chain, bool fullscreen) override;
  int32_t GetSwapChainBuffer(GpuSwapChain* chain, GpuTexture** texture) override;
  int32_t GetSwapChainDepthBuffer(GpuSwapChain* chain, GpuTexture** texture) override;
  int32_t Present(GpuSwapChain* chain, int32_t syncInterval) override;
  // A refused lookup stores -1; a refused GetOutputDesc zeroes the whole description.
  int32_t GetContainingOutput(GpuSwapChain* chain, int32_t* output) override;
  int32_t WaitForVBlank(int32_t output) override;
  int32_t GetOutputDesc(int32_t output, GpuOutputDesc* desc) override;

 protected:
  // The result to give instead of making the named call, or GPU_OK to make
  // it. Names are the method names ("Present", "CreateTexture").
  virtual int32_t Intercept(const char* call);
  // Lets a subclass call the wrapped device directly, bypassing this layer's Intercept.
  IGpuDevice* Inner() { return inner_; }

 private:
  // Deleted in the destructor.
  IGpuDevice* inner_;
};
