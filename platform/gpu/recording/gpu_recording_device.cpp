// Recording of draws over a working device.
#include "platform/gpu/recording/gpu_recording_device.h"

#include <cstring>

// Starts from the bindings ClearState leaves, so draws made before any Set call are recorded with
// the null-state defaults.
GpuRecordingDevice::GpuRecordingDevice(IGpuDevice* inner) : GpuForwardingDevice(inner) {
  ResetBindings();
}

void GpuRecordingDevice::ResetBindings() {
  vertexBuffer_ = nullptr;
  // Value-initializing first zeroes every field, including shaders, textures and the sampler. Only
  // then are the three state descriptions set to what binding a null state selects.
  bound_ = GpuDrawRecord();
  bound_.blend = GPU_DEFAULT_BLEND;
  bound_.depthStencil = GPU_DEFAULT_DEPTH_STENCIL;
  bound_.rasterizer = GPU_DEFAULT_RASTERIZER;
}

// Maps each view to its texture so SetShaderResource can record textures rather than views. The
// out handle is tested because the forwarding layer sets it to null when the call is refused.
int32_t GpuRecordingDevice::CreateShaderResourceView(GpuTexture* texture, GpuView** view) {
  int32_t result = GpuForwardingDevice::CreateShaderResourceView(texture, view);
  if (*view != nullptr) viewTextures_[*view] = texture;
  return result;
}

int32_t GpuRecordingDevice::CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) {
  int32_t result = GpuForwardingDevice::CreateBuffer(desc, buffer);
  // Only vertex buffers get a zero-filled CPU-side shadow of the buffer's size, because Draw reads
  // vertex bytes from it. assign replaces any earlier contents stored under the same handle.
  if (*buffer != nullptr && desc.kind == GPU_BUFFER_VERTEX) {
    Shadow& shadow = shadows_[*buffer];
    shadow.bytes.assign(static_cast<size_t>(desc.size), 0);
    shadow.mapped = nullptr;
  }
  return result;
}

int32_t GpuRecordingDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) {
  int32_t result = GpuForwardingDevice::CreateBlendState(desc, state);
  if (*state != nullptr) blends_[*state] = desc;
  return result;
}

int32_t GpuRecordingDevice::CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) {
  int32_t result = GpuForwardingDevice::CreateSampler(desc, sampler);
  if (*sampler != nullptr) samplers_[*sampler] = desc;
  return result;
}

int32_t GpuRecordingDevice::SetSamplers(int32_t first, int32_t count,
                                        GpuSampler* const* samplers) {
  int32_t result = GpuForwardingDevice::SetSamplers(first, count, samplers);
  // Only slot 0 is recorded. The range first to first + count - 1 must cover slot 0, and
  // samplers[-first] is that slot's entry: with first 0 and count 2 it is samplers[0]. A sampler
  // not made through this device, or null, records a zeroed description.
  if (!Gpu_Failed(result) && first <= 0 && first + count > 0) {
    auto found = samplers_.find(samplers[-first]);
    bound_.sampler0 = found != samplers_.end() ? found->second : GpuSamplerDesc{};
  }
  return result;
}

int32_t GpuRecordingDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                                    GpuDepthStencilState** state) {
  int32_t result = GpuForwardingDevice::CreateDepthStencilState(desc, state);
  if (*state != nullptr) depthStencils_[*state] = desc;
  return result;
}

int32_t GpuRecordingDevice::CreateRasterizerState(const GpuRasterizerDesc& desc,
                                                  GpuRasterizerState** state) {
  int32_t result = GpuForwardingDevice::CreateRasterizerState(desc, state);
  if (*state != nullptr) rasterizers_[*state] = desc;
  return result;
}

int32_t GpuRecordingDevice::UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size,
                                         const void* data) {
  int32_t result = GpuForwardingDevice::UpdateBuffer(buffer, offset, size, data);
  auto found = shadows_.find(buffer);
  // The shadow follows the device only when the update succeeded, so a refused update leaves both
  // copies unchanged.
  if (!Gpu_Failed(result) && found != shadows_.end() && size > 0) {
    std::memcpy(found->second.bytes.data() + offset, data, static_cast<size_t>(size));
  }
  return result;
}

int32_t GpuRecordingDevice::MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) {
  int32_t result = GpuForwardingDevice::MapBuffer(buffer, mode, data);
  auto found = shadows_.find(buffer);
  // The caller is handed the shadow instead of the device's memory, and the device pointer is kept
  // for UnmapBuffer. Every byte written while mapped therefore lands in the shadow that Draw
  // reads.
  if (*data != nullptr && found != shadows_.end()) {
    found->second.mapped = *data;
    *data = found->second.bytes.data();
  }
  return result;
}

int32_t GpuRecordingDevice::UnmapBuffer(GpuBuffer* buffer) {
  auto found = shadows_.find(buffer);
  if (found != shadows_.end() && found->second.mapped != nullptr) {
    // Bytes in use keep their values, so writing the whole copy is safe
    // under either map mode.
    std::memcpy(found->second.mapped, found->second.bytes.data(), found->second.bytes.size());
    found->second.mapped = nullptr;
  }
  // The copy above runs before the device unmap, while the device pointer is still valid.
  return GpuForwardingDevice::UnmapBuffer(buffer);
}

int32_t GpuRecordingDevice::SetViewport(const GpuViewport& viewport) {
  int32_t result = GpuForwardingDevice::SetViewport(viewport);
  // Each setter updates bound_ only after the device accepted the call, so bound_ follows what the
  // device has bound.
  if (!Gpu_Failed(result)) bound_.viewport = viewport;
  return result;
}

int32_t GpuRecordingDevice::SetScissorRect(const GpuRect& rect) {
  int32_t result = GpuForwardingDevice::SetScissorRect(rect);
  if (!Gpu_Failed(result)) bound_.scissor = rect;
  return result;
}

int32_t GpuRecordingDevice::SetTopology(GpuTopology topology) {
  int32_t result = GpuForwardingDevice::SetTopology(topology);
  if (!Gpu_Failed(result)) bound_.topology = topology;
  return result;
}

int32_t GpuRecordingDevice::SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) {
  int32_t result = GpuForwardingDevice::SetVertexBuffer(buffer, stride, offset);
  if (!Gpu_Failed(result)) {
    // The buffer handle is kept outside bound_ because a record stores vertex bytes, not the
    // handle.
    vertexBuffer_ = buffer;
    bound_.stride = stride;
    bound_.offset = offset;
  }
  return result;
}

int32_t GpuRecordingDevice::SetVertexShader(GpuShader* shader) {
  int32_t result = GpuForwardingDevice::SetVertexShader(shader);
  if (!Gpu_Failed(result)) bound_.vertexShader = shader;
  return result;
}

int32_t GpuRecordingDevice::SetPixelShader(GpuShader* shader) {
  int32_t result = GpuForwardingDevice::SetPixelShader(shader);
  if (!Gpu_Failed(result)) bound_.pixelShader = shader;
  return result;
}

int32_t GpuRecordingDevice::SetShaderResource(int32_t slot, GpuView* view) {
  int32_t result = GpuForwardingDevice::SetShaderResource(slot, view);
  if (!Gpu_Failed(result)) {
    auto found = viewTextures_.find(view);
    // A view not created through CreateShaderResourceView here, or a null view, records a null
    // texture.
    bound_.textures[slot] = found != viewTextures_.end() ? found->second : nullptr;
  }
  return result;
}

int32_t GpuRecordingDevice::SetBlendState(GpuBlendState* state, const float factor[4]) {
  int32_t result = GpuForwardingDevice::SetBlendState(state, factor);
  if (!Gpu_Failed(result)) {
    auto found = blends_.find(state);
    // An unknown or null state records GPU_DEFAULT_BLEND, which is what binding a null state
    // selects on the device.
    bound_.blend = found != blends_.end() ? found->second : GPU_DEFAULT_BLEND;
  }
  return result;
}

int32_t GpuRecordingDevice::SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) {
  int32_t result = GpuForwardingDevice::SetDepthStencilState(state, stencilRef);
  if (!Gpu_Failed(result)) {
    auto found = depthStencils_.find(state);
    // The same fallback to the null-state default applies here; the stencil reference is recorded
    // either way.
    bound_.depthStencil = found != depthStencils_.end() ? found->second : GPU_DEFAULT_DEPTH_STENCIL;
    bound_.stencilRef = stencilRef;
  }
  return result;
}

int32_t GpuRecordingDevice::SetRasterizerState(GpuRasterizerState* state) {
  int32_t result = GpuForwardingDevice::SetRasterizerState(state);
  if (!Gpu_Failed(result)) {
    auto found = rasterizers_.find(state);
    bound_.rasterizer = found != rasterizers_.end() ? found->second : GPU_DEFAULT_RASTERIZER;
  }
  return result;
}

int32_t GpuRecordingDevice::Draw(int32_t vertexCount, int32_t startVertex) {
  int32_t result = GpuForwardingDevice::Draw(vertexCount, startVertex);
  if (Gpu_Failed(result)) return result;
  // The record starts as a copy of the current bindings; a failed draw adds no record.
  draws_.push_back(bound_);
  GpuDrawRecord& record = draws_.back();
  record.vertexCount = vertexCount;
  record.startVertex = startVertex;
  // A draw from a buffer with no shadow, such as a null or constant buffer, keeps an empty vertex
  // list.
  auto found = shadows_.find(vertexBuffer_);
  if (found != shadows_.end()) {
    const std::vector<uint8_t>& bytes = found->second.bytes;
    // For example, offset 16, stride 24, startVertex 2 and vertexCount 3 give begin 64 and end
    // 136. End is then clamped to the shadow size, and when begin lies at or past that size no
    // vertices are copied.
    size_t begin = static_cast<size_t>(bound_.offset) +
                   static_cast<size_t>(startVertex) * static_cast<size_t>(bound_.stride);
    size_t end = begin + static_cast<size_t>(vertexCount) * static_cast<size_t>(bound_.stride);
    if (end > bytes.size()) end = bytes.size();
    if (begin < end) record.vertices.assign(bytes.begin() + begin, bytes.begin() + end);
  }
  return result;
}

int32_t GpuRecordingDevice::ClearState() {
  int32_t result = GpuForwardingDevice::ClearState();
  // A successful ClearState unbinds everything on the device, so the recorded bindings go back to
  // the defaults too; a refused one leaves them as they were.
  if (!Gpu_Failed(result)) ResetBindings();
  return result;
}
