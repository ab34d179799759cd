// Forwarding of every device call to the wrapped device.
#include "platform/gpu/recording/gpu_forwarding_device.h"

// A call replaced by Intercept returns its result; creations give null.
#define GPU_FORWARD(call, expr)                     \
  int32_t intercepted = Intercept(call);            \
  if (intercepted != GPU_OK) return intercepted;    \
  return expr;

// Like GPU_FORWARD, but an intercepted result also sets the out pointer to null before returning,
// so a caller that tests the handle instead of the result sees no object. Both macros declare a
// local and return, so each must be the whole method body. The wrapped expression runs only when
// Intercept returned GPU_OK, so the inner device never sees a replaced call.
#define GPU_FORWARD_CREATE(call, out, expr)         \
  int32_t intercepted = Intercept(call);            \
  if (intercepted != GPU_OK) {                      \
    *(out) = nullptr;                               \
    return intercepted;                             \
  }                                                 \
  return expr;

// Each layer deletes the device it wraps, so deleting the outermost decorator frees the whole
// stack down to the real device.
GpuForwardingDevice::~GpuForwardingDevice() { delete inner_; }

// The plain forwarder replaces nothing; GpuFaultDevice overrides this to return injected results.
int32_t GpuForwardingDevice::Intercept(const char*) { return GPU_OK; }

// These four queries and GetDeviceRemovedReason skip Intercept here, so in this class they always
// reach the wrapped device and cannot be made to fail.
GpuDriverKind GpuForwardingDevice::GetDriverKind() { return inner_->GetDriverKind(); }

void GpuForwardingDevice::GetAdapterDesc(GpuAdapterDesc* desc) { inner_->GetAdapterDesc(desc); }

GpuFeatureLevel GpuForwardingDevice::GetFeatureLevel() { return inner_->GetFeatureLevel(); }

int32_t GpuForwardingDevice::GetMaxTextureSize() { return inner_->GetMaxTextureSize(); }

// Written out rather than through a macro because the out value is a count, not a handle. A
// refused call stores zero quality levels, so a caller that reads levels without checking the
// result still reads zero.
int32_t GpuForwardingDevice::CheckMultisampleQualityLevels(GpuFormat format, int32_t samples,
                                                           int32_t* levels) {
  int32_t intercepted = Intercept("CheckMultisampleQualityLevels");
  if (intercepted != GPU_OK) {
    *levels = 0;
    return intercepted;
  }
  return inner_->CheckMultisampleQualityLevels(format, samples, levels);
}

// Not intercepted here; GpuFaultDevice overrides it to report its own injected reason.
int32_t GpuForwardingDevice::GetDeviceRemovedReason() { return inner_->GetDeviceRemovedReason(); }

// Each call passes its method name to Intercept; that string is what an injected fault must name
// to match it.
int32_t GpuForwardingDevice::CreateTexture(const GpuTextureDesc& desc, GpuTexture** texture) {
  GPU_FORWARD_CREATE("CreateTexture", texture, inner_->CreateTexture(desc, texture))
}

int32_t GpuForwardingDevice::CreateShaderResourceView(GpuTexture* texture, GpuView** view) {
  GPU_FORWARD_CREATE("CreateShaderResourceView", view,
                     inner_->CreateShaderResourceView(texture, view))
}

int32_t GpuForwardingDevice::CreateRenderTargetView(GpuTexture* texture, GpuView** view) {
  GPU_FORWARD_CREATE("CreateRenderTargetView", view, inner_->CreateRenderTargetView(texture, view))
}

int32_t GpuForwardingDevice::CreateDepthStencilView(GpuTexture* texture, GpuView** view) {
  GPU_FORWARD_CREATE("CreateDepthStencilView", view, inner_->CreateDepthStencilView(texture, view))
}

int32_t GpuForwardingDevice::CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) {
  GPU_FORWARD_CREATE("CreateBuffer", buffer, inner_->CreateBuffer(desc, buffer))
}

int32_t GpuForwardingDevice::CreateVertexShader(const void* code, size_t size,
                                                GpuShader** shader) {
  GPU_FORWARD_CREATE("CreateVertexShader", shader, inner_->CreateVertexShader(code, size, shader))
}

int32_t GpuForwardingDevice::CreatePixelShader(const void* code, size_t size, GpuShader** shader) {
  GPU_FORWARD_CREATE("CreatePixelShader", shader, inner_->CreatePixelShader(code, size, shader))
}

int32_t GpuForwardingDevice::CreateInputLayout(const GpuInputElement* elements, int32_t count,
                                               GpuShader* vertexShader, GpuInputLayout** layout) {
  GPU_FORWARD_CREATE("CreateInputLayout", layout,
                     inner_->CreateInputLayout(elements, count, vertexShader, layout))
}

int32_t GpuForwardingDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) {
  GPU_FORWARD_CREATE("CreateBlendState", state, inner_->CreateBlendState(desc, state))
}

int32_t GpuForwardingDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                                     GpuDepthStencilState** state) {
  GPU_FORWARD_CREATE("CreateDepthStencilState", state,
                     inner_->CreateDepthStencilState(desc, state))
}

int32_t GpuForwardingDevice::CreateRasterizerState(const GpuRasterizerDesc& desc,
                                                   GpuRasterizerState** state) {
  GPU_FORWARD_CREATE("CreateRasterizerState", state, inner_->CreateRasterizerState(desc, state))
}

int32_t GpuForwardingDevice::CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) {
  GPU_FORWARD_CREATE("CreateSampler", sampler, inner_->CreateSampler(desc, sampler))
}

// Release never goes through Intercept, so objects are still freed on the wrapped device after an
// injected removal.
void GpuForwardingDevice::Release(void* object) { inner_->Release(object); }

// State-changing and data calls use GPU_FORWARD: an intercepted result is returned and nothing
// reaches the wrapped device, so its state stays as it was before the call.
int32_t GpuForwardingDevice::UpdateTexture(GpuTexture* texture, int32_t mip, const GpuRect& box,
                                           const void* data, int32_t rowPitch) {
  GPU_FORWARD("UpdateTexture", inner_->UpdateTexture(texture, mip, box, data, rowPitch))
}

int32_t GpuForwardingDevice::ReadTexture(GpuTexture* texture, const GpuRect& box, void* pixels) {
  GPU_FORWARD("ReadTexture", inner_->ReadTexture(texture, box, pixels))
}

int32_t GpuForwardingDevice::ResolveTexture(GpuTexture* dest, GpuTexture* source) {
  GPU_FORWARD("ResolveTexture", inner_->ResolveTexture(dest, source))
}

int32_t GpuForwardingDevice::CopyTexture(GpuTexture* dest, GpuTexture* source) {
  GPU_FORWARD("CopyTexture", inner_->CopyTexture(dest, source))
}

int32_t GpuForwardingDevice::UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size,
                                          const void* data) {
  GPU_FORWARD("UpdateBuffer", inner_->UpdateBuffer(buffer, offset, size, data))
}

int32_t GpuForwardingDevice::MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) {
  // Uses the creation macro so a refused map leaves *data null; GpuRecordingDevice::MapBuffer
  // tests that pointer to decide whether to hand out its shadow copy.
  GPU_FORWARD_CREATE("MapBuffer", data, inner_->MapBuffer(buffer, mode, data))
}

int32_t GpuForwardingDevice::UnmapBuffer(GpuBuffer* buffer) {
  GPU_FORWARD("UnmapBuffer", inner_->UnmapBuffer(buffer))
}

int32_t GpuForwardingDevice::SetRenderTargets(int32_t count, GpuView* const* colour,
                                              GpuView* depth) {
  GPU_FORWARD("SetRenderTargets", inner_->SetRenderTargets(count, colour, depth))
}

int32_t GpuForwardingDevice::SetViewport(const GpuViewport& viewport) {
  GPU_FORWARD("SetViewport", inner_->SetViewport(viewport))
}

int32_t GpuForwardingDevice::SetScissorRect(const GpuRect& rect) {
  GPU_FORWARD("SetScissorRect", inner_->SetScissorRect(rect))
}

int32_t GpuForwardingDevice::ClearRenderTarget(GpuView* view, const float rgba[4]) {
  GPU_FORWARD("ClearRenderTarget", inner_->ClearRenderTarget(view, rgba))
}

int32_t GpuForwardingDevice::ClearDepthStencil(GpuView* view, uint32_t flags, float depth,
                                               uint8_t stencil) {
  GPU_FORWARD("ClearDepthStencil", inner_->ClearDepthStencil(view, flags, depth, stencil))
}

int32_t GpuForwardingDevice::SetTopology(GpuTopology topology) {
  GPU_FORWARD("SetTopology", inner_->SetTopology(topology))
}

int32_t GpuForwardingDevice::SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) {
  GPU_FORWARD("SetVertexBuffer", inner_->SetVertexBuffer(buffer, stride, offset))
}

int32_t GpuForwardingDevice::SetInputLayout(GpuInputLayout* layout) {
  GPU_FORWARD("SetInputLayout", inner_->SetInputLayout(layout))
}

int32_t GpuForwardingDevice::SetVertexShader(GpuShader* shader) {
  GPU_FORWARD("SetVertexShader", inner_->SetVertexShader(shader))
}

int32_t GpuForwardingDevice::SetPixelShader(GpuShader* shader) {
  GPU_FORWARD("SetPixelShader", inner_->SetPixelShader(shader))
}

int32_t GpuForwardingDevice::SetShaderResource(int32_t slot, GpuView* view) {
  GPU_FORWARD("SetShaderResource", inner_->SetShaderResource(slot, view))
}

int32_t GpuForwardingDevice::SetSamplers(int32_t first, int32_t count,
                                         GpuSampler* const* samplers) {
  GPU_FORWARD("SetSamplers", inner_->SetSamplers(first, count, samplers))
}

int32_t GpuForwardingDevice::SetVertexConstantBuffer(int32_t slot, GpuBuffer* buffer) {
  GPU_FORWARD("SetVertexConstantBuffer", inner_->SetVertexConstantBuffer(slot, buffer))
}

int32_t GpuForwardingDevice::SetPixelConstantBuffer(int32_t slot, GpuBuffer* buffer) {
  GPU_FORWARD("SetPixelConstantBuffer", inner_->SetPixelConstantBuffer(slot, buffer))
}

int32_t GpuForwardingDevice::SetBlendState(GpuBlendState* state, const float factor[4]) {
  GPU_FORWARD("SetBlendState", inner_->SetBlendState(state, factor))
}

int32_t GpuForwardingDevice::SetDepthStencilState(GpuDepthStencilState* state,
                                                  uint32_t stencilRef) {
  GPU_FORWARD("SetDepthStencilState", inner_->SetDepthStencilState(state, stencilRef))
}

int32_t GpuForwardingDevice::SetRasterizerState(GpuRasterizerState* state) {
  GPU_FORWARD("SetRasterizerState", inner_->SetRasterizerState(state))
}

// An injected failure here drops the draw on the wrapped device; GpuRecordingDevice checks the
// result and records nothing for it.
int32_t GpuForwardingDevice::Draw(int32_t vertexCount, int32_t startVertex) {
  GPU_FORWARD("Draw", inner_->Draw(vertexCount, startVertex))
}

int32_t GpuForwardingDevice::ClearState() { GPU_FORWARD("ClearState", inner_->ClearState()) }

// A refused swap chain creation yields a null chain, as the other creations do.
int32_t GpuForwardingDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** chain) {
  GPU_FORWARD_CREATE("CreateSwapChain", chain, inner_->CreateSwapChain(desc, chain))
}

int32_t GpuForwardingDevice::ResizeSwapChain(GpuSwapChain* chain, int32_t width, int32_t height) {
  GPU_FORWARD("ResizeSwapChain", inner_->ResizeSwapChain(chain, width, height))
}

int32_t GpuForwardingDevice::SetFullscreenState(GpuSwapChain* chain, bool fullscreen) {
  GPU_FORWARD("SetFullscreenState", inner_->SetFullscreenState(chain, fullscreen))
}

// The swap chain buffer getters hand out textures, so they take the creation macro and give null
// when refused.
int32_t GpuForwardingDevice::GetSwapChainBuffer(GpuSwapChain* chain, GpuTexture** texture) {
  GPU_FORWARD_CREATE("GetSwapChainBuffer", texture, inner_->GetSwapChainBuffer(chain, texture))
}

int32_t GpuForwardingDevice::GetSwapChainDepthBuffer(GpuSwapChain* chain, GpuTexture** texture) {
  GPU_FORWARD_CREATE("GetSwapChainDepthBuffer", texture,
                     inner_->GetSwapChainDepthBuffer(chain, texture))
}

// Any nonzero injected value replaces the call, success codes included: injecting
// GPU_STATUS_OCCLUDED makes the caller see success while the wrapped device is never asked to
// present.
int32_t GpuForwardingDevice::Present(GpuSwapChain* chain, int32_t syncInterval) {
  GPU_FORWARD("Present", inner_->Present(chain, syncInterval))
}

// A refused lookup stores -1, so the out value never keeps whatever the caller left in it.
int32_t GpuForwardingDevice::GetContainingOutput(GpuSwapChain* chain, int32_t* output) {
  int32_t intercepted = Intercept("GetContainingOutput");
  if (intercepted != GPU_OK) {
    *output = -1;
    return intercepted;
  }
  return inner_->GetContainingOutput(chain, output);
}

int32_t GpuForwardingDevice::WaitForVBlank(int32_t output) {
  GPU_FORWARD("WaitForVBlank", inner_->WaitForVBlank(output))
}

// A refused call value-initializes the description, so every field is zero; the refresh rate then
// reads 0 / 0, which GpuOutputDesc documents as unknown.
int32_t GpuForwardingDevice::GetOutputDesc(int32_t output, GpuOutputDesc* desc) {
  int32_t intercepted = Intercept("GetOutputDesc");
  if (intercepted != GPU_OK) {
    *desc = GpuOutputDesc();
    return intercepted;
  }
  return inner_->GetOutputDesc(output, desc);
}
