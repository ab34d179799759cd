// The immediate context of the OpenGL device: bindings, clears and draws.
// Viewport and scissor numbers pass unchanged into textures, whose row 0 is
// their top row; into the window's framebuffer they are turned upside down.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gpu/gl/gl_device.h"

namespace {

const GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};

constexpr GLenum kScratchUnit = GL_TEXTURE0 + GPU_MAX_SHADER_RESOURCES;

bool IsView(const GpuView* view, GlViewKind kind) {
  return view == nullptr || view->viewKind == kind;
}

// A software driver sends a run of some thousand vertices through its
// clipping pipeline when one of its triangles needs clipping, and there it
// walks every vertex of the run each time its small output buffer fills:
// a cost that grows with the square of the run. Triangle lists go to it in
// parts of this many vertices (whole triangles) through one multi-draw:
// the same triangles in the same order.
constexpr GLsizei kSoftwareTrianglePart = 255;
static_assert(kSoftwareTrianglePart % 3 == 0);

void DrawTriangleParts(const GlApi& gl, GLint first, GLsizei count) {
  constexpr int32_t kBatch = 64;
  GLint firsts[kBatch];
  GLsizei counts[kBatch];
  while (count > 0) {
    int32_t n = 0;
    for (; n < kBatch && count > 0; ++n) {
      firsts[n] = first;
      counts[n] = count < kSoftwareTrianglePart ? count : kSoftwareTrianglePart;
      first += counts[n];
      count -= counts[n];
    }
    gl.MultiDrawArrays(GL_TRIANGLES, firsts, counts, n);
  }
}

}  // namespace

int32_t GlDevice::SetRenderTargets(int32_t count, GpuView* const* colour, GpuView* depth) {
  if (count < 0 || count > GPU_MAX_RENDER_TARGETS || (count > 0 && colour == nullptr) ||
      !IsView(depth, GlViewKind::kDepthStencil)) {
    return GPU_ERROR_INVALID_ARG;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!IsView(colour[i], GlViewKind::kRenderTarget)) return GPU_ERROR_INVALID_ARG;
  }
  for (int32_t i = 0; i < GPU_MAX_RENDER_TARGETS; ++i) {
    targets_[i] = i < count ? colour[i] : nullptr;
  }
  depthTarget_ = depth;
  ApplyRenderTargets();
  return GPU_OK;
}

// drawFbo_ holds only what is bound through it, so no texture stays attached
// once it is unbound; a back buffer that is the window is bound alone. Only
// what changed reaches the context: a frame binds the same targets again.
void GlDevice::ApplyRenderTargets() {
  const GpuTexture* first = targets_[0] != nullptr ? targets_[0]->texture : nullptr;
  const bool window = first != nullptr && first->window;
  GLenum buffers[GPU_MAX_RENDER_TARGETS];
  bool any = false;
  bool others = false;
  bool changed = false;
  for (int32_t i = 0; i < GPU_MAX_RENDER_TARGETS; ++i) {
    GpuTexture* texture = targets_[i] != nullptr ? targets_[i]->texture : nullptr;
    if (texture != nullptr && (window || texture->window)) {
      others = others || i > 0;
      texture = nullptr;
    }
    GLuint name = texture != nullptr ? texture->name : 0;
    if (name != attached_[i]) {
      GLenum target = texture != nullptr ? texture->target : GL_TEXTURE_2D;
      state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
      gl_.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, target, name, 0);
      attached_[i] = name;
      changed = true;
    }
    buffers[i] = name != 0 ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    any = any || name != 0;
  }
  // The window's depth buffer lives in the window's framebuffer only.
  const bool windowDepth = depthTarget_ != nullptr && depthTarget_->texture->window;
  GpuTexture* depth = depthTarget_ != nullptr && !window && !windowDepth ? depthTarget_->texture
                                                                         : nullptr;
  GLuint depthName = depth != nullptr ? depth->name : 0;
  if (depthName != attachedDepth_) {
    GLenum target = depth != nullptr ? depth->target : GL_TEXTURE_2D;
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    gl_.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, target, depthName,
                             0);
    attachedDepth_ = depthName;
    changed = true;
  }
  bool sameBuffers = drawBuffersSet_;
  for (int32_t i = 0; i < GPU_MAX_RENDER_TARGETS; ++i) {
    sameBuffers = sameBuffers && buffers[i] == drawBuffers_[i];
  }
  if (!sameBuffers) {
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    gl_.DrawBuffers(GPU_MAX_RENDER_TARGETS, buffers);
    for (int32_t i = 0; i < GPU_MAX_RENDER_TARGETS; ++i) drawBuffers_[i] = buffers[i];
    drawBuffersSet_ = true;
    changed = true;
  }
  any = any || depthName != 0;
  // Completeness depends only on what is attached, and textures keep their
  // sizes and formats.
  if (changed) {
    fboComplete_ =
        any && gl_.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  const bool depthWasBound = windowDepthBound_;
  if (window) {
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int32_t width = 0;
    host_->GetDrawableSize(&width, &windowHeight_);
    // The window takes no other targets beside it, and only its own depth.
    targetsComplete_ = !others && (depthTarget_ == nullptr || windowDepth);
    windowDepthBound_ = targetsComplete_ && windowDepth;
    hasTargets_ = true;
  } else {
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    targetsComplete_ = any && !windowDepth && fboComplete_;
    windowDepthBound_ = false;
    hasTargets_ = any;
  }
  if (window != windowBound_ || windowDepthBound_ != depthWasBound) {
    windowBound_ = window;
    // Drawn the right way up, a clockwise triangle on screen is clockwise
    // for OpenGL too; the window's depth buffer is tested only when bound.
    state_.FrontFace(window ? GL_CW : GL_CCW);
    ApplyDepthStencil(depthDesc_, stencilRef_);
    ApplyViewport();
    ApplyScissor();
  } else if (window) {
    // The window may have changed its height.
    ApplyViewport();
    ApplyScissor();
  }
}

void GlDevice::BindDrawFramebuffer() {
  state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, windowBound_ ? 0 : drawFbo_);
}

int32_t GlDevice::SetViewport(const GpuViewport& viewport) {
  if (!(viewport.width >= 0.0f) || !(viewport.height >= 0.0f) || !(viewport.minDepth >= 0.0f) ||
      !(viewport.maxDepth <= 1.0f) || viewport.minDepth > viewport.maxDepth) {
    return GPU_ERROR_INVALID_ARG;
  }
  // A frame sets the same viewport and scissor again and again; what the
  // context holds follows them and the bound targets throughout.
  if (viewportSet_ && std::memcmp(&viewport, &viewport_, sizeof viewport) == 0) return GPU_OK;
  viewport_ = viewport;
  viewportSet_ = true;
  ApplyViewport();
  return GPU_OK;
}

void GlDevice::ApplyViewport() {
  const GLint x = static_cast<GLint>(std::lround(viewport_.x));
  GLint y = static_cast<GLint>(std::lround(viewport_.y));
  const GLsizei width = static_cast<GLsizei>(std::lround(viewport_.width));
  const GLsizei height = static_cast<GLsizei>(std::lround(viewport_.height));
  if (windowBound_) y = windowHeight_ - (y + height);
  state_.Viewport(x, y, width, height);
  state_.DepthRange(viewport_.minDepth, viewport_.maxDepth);
}

int32_t GlDevice::SetScissorRect(const GpuRect& rect) {
  if (scissorSet_ && std::memcmp(&rect, &scissor_, sizeof rect) == 0) return GPU_OK;
  scissor_ = rect;
  scissorSet_ = true;
  ApplyScissor();
  return GPU_OK;
}

// The box as OpenGL takes it: x, y from the bottom, width, height.
void GlDevice::ScissorBox(GLint box[4]) const {
  const GpuRect& rect = scissor_;
  const int32_t width = rect.right > rect.left ? rect.right - rect.left : 0;
  const int32_t height = rect.bottom > rect.top ? rect.bottom - rect.top : 0;
  box[0] = rect.left;
  box[1] = windowBound_ ? windowHeight_ - (rect.top + height) : rect.top;
  box[2] = width;
  box[3] = height;
}

void GlDevice::ApplyScissor() {
  GLint box[4];
  ScissorBox(box);
  state_.Scissor(box[0], box[1], box[2], box[3]);
}

// Clears and blits set their own masks and scissor; this puts back the
// bound states' ones.
void GlDevice::RestoreMasks() {
  state_.Enable(GlStateCache::kScissorTest, rasterDesc_.scissorEnable);
  state_.ColorMask(blendDesc_.writeMask);
  state_.DepthMask(depthDesc_.depthWrite);
  state_.StencilMask(depthDesc_.stencilWriteMask);
}

// Whether the scissor test leaves a target of that size whole, so a clear
// or copy need not turn it off and on again.
bool GlDevice::ScissorCovers(const GpuTexture* texture) const {
  if (!rasterDesc_.scissorEnable) return true;
  int32_t width = texture->desc.width;
  int32_t height = texture->desc.height;
  if (texture->window) host_->GetDrawableSize(&width, &height);
  GLint box[4];
  ScissorBox(box);
  return box[0] <= 0 && box[1] <= 0 && box[0] + box[2] >= width && box[1] + box[3] >= height;
}

int32_t GlDevice::ClearRenderTarget(GpuView* view, const float rgba[4]) {
  if (view == nullptr || rgba == nullptr || view->viewKind != GlViewKind::kRenderTarget) {
    return GPU_ERROR_INVALID_ARG;
  }
  GpuTexture* texture = view->texture;
  if (!ScissorCovers(texture)) state_.Enable(GlStateCache::kScissorTest, false);
  state_.ColorMask(GPU_WRITE_ALL);
  // A bound target is cleared where it is, which spares the driver a
  // framebuffer change.
  int32_t slot = -1;
  if (targetsComplete_ && !windowBound_ && !texture->window) {
    for (int32_t i = 0; i < GPU_MAX_RENDER_TARGETS && slot < 0; ++i) {
      if (attached_[i] == texture->name) slot = i;
    }
  }
  if (texture->window) {
    // The window's draw buffer 0 is its back buffer.
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.ClearBufferfv(GL_COLOR, 0, rgba);
    BindDrawFramebuffer();
  } else if (slot >= 0) {
    gl_.ClearBufferfv(GL_COLOR, slot, rgba);
  } else {
    AttachScratch(GL_DRAW_FRAMEBUFFER, writeFbo_, texture);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    gl_.DrawBuffers(1, &buffer);
    gl_.ClearBufferfv(GL_COLOR, 0, rgba);
    DetachScratch(GL_DRAW_FRAMEBUFFER, texture);
    BindDrawFramebuffer();
  }
  RestoreMasks();
  return GPU_OK;
}

int32_t GlDevice::ClearDepthStencil(GpuView* view, uint32_t flags, float depth, uint8_t stencil) {
  if (view == nullptr || view->viewKind != GlViewKind::kDepthStencil || !(depth >= 0.0f) ||
      !(depth <= 1.0f)) {
    return GPU_ERROR_INVALID_ARG;
  }
  flags &= GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL;
  if (flags == 0) return GPU_OK;
  // A later clear overwrites what it clears of an earlier one still owed.
  GpuTexture* texture = view->texture;
  texture->pendingClear |= flags;
  if ((flags & GPU_CLEAR_DEPTH) != 0) texture->pendingDepth = depth;
  if ((flags & GPU_CLEAR_STENCIL) != 0) texture->pendingStencil = stencil;
  return GPU_OK;
}

void GlDevice::DoPendingClear(GpuTexture* texture) {
  const uint32_t flags = texture->pendingClear;
  if (flags == 0) return;
  texture->pendingClear = 0;
  // The window's depth buffer is cleared in the window's framebuffer.
  const bool bound = texture->window
                         ? windowBound_
                         : targetsComplete_ && !windowBound_ && attachedDepth_ == texture->name;
  if (!bound && texture->window) {
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  } else if (!bound) {
    AttachScratch(GL_DRAW_FRAMEBUFFER, writeFbo_, texture);
    const GLenum none = GL_NONE;
    gl_.DrawBuffers(1, &none);
  }
  if (!ScissorCovers(texture)) state_.Enable(GlStateCache::kScissorTest, false);
  state_.DepthMask(true);
  state_.StencilMask(0xFF);
  GLint stencilValue = texture->pendingStencil;
  const float depth = texture->pendingDepth;
  if (flags == (GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL)) {
    gl_.ClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencilValue);
  } else if (flags == GPU_CLEAR_DEPTH) {
    gl_.ClearBufferfv(GL_DEPTH, 0, &depth);
  } else {
    gl_.ClearBufferiv(GL_STENCIL, 0, &stencilValue);
  }
  RestoreMasks();
  if (!bound) {
    if (!texture->window) DetachScratch(GL_DRAW_FRAMEBUFFER, texture);
    BindDrawFramebuffer();
  }
}

int32_t GlDevice::SetTopology(GpuTopology topology) {
  if (topology < GPU_TOPOLOGY_POINT_LIST || topology > GPU_TOPOLOGY_TRIANGLE_STRIP) {
    return GPU_ERROR_INVALID_ARG;
  }
  mode_ = kModes[topology - GPU_TOPOLOGY_POINT_LIST];
  hasTopology_ = true;
  return GPU_OK;
}

int32_t GlDevice::SetVertexBuffer(GpuBuffer* buffer, int32_t stride, int32_t offset) {
  if ((buffer != nullptr && buffer->desc.kind != GPU_BUFFER_VERTEX) || stride < 0 || offset < 0) {
    return GPU_ERROR_INVALID_ARG;
  }
  vertexBuffer_ = buffer;
  stride_ = stride;
  offset_ = offset;
  return GPU_OK;
}

int32_t GlDevice::SetInputLayout(GpuInputLayout* layout) {
  layout_ = layout;
  return GPU_OK;
}

int32_t GlDevice::SetVertexShader(GpuShader* shader) {
  if (shader != nullptr && shader->stage != GL_VERTEX_SHADER) return GPU_ERROR_INVALID_ARG;
  vertexShader_ = shader;
  return GPU_OK;
}

int32_t GlDevice::SetPixelShader(GpuShader* shader) {
  if (shader != nullptr && shader->stage != GL_FRAGMENT_SHADER) return GPU_ERROR_INVALID_ARG;
  pixelShader_ = shader;
  return GPU_OK;
}

int32_t GlDevice::SetShaderResource(int32_t slot, GpuView* view) {
  if (slot < 0 || slot >= GPU_MAX_SHADER_RESOURCES || !IsView(view, GlViewKind::kShaderResource)) {
    return GPU_ERROR_INVALID_ARG;
  }
  if (resources_[slot] == view) return GPU_OK;
  resources_[slot] = view;
  resourcesChanged_ |= 1u << slot;
  return GPU_OK;
}

// A dying view is unbound first; the context unbinds a dying texture itself.
void GlDevice::ApplyTextures() {
  for (uint32_t changed = resourcesChanged_; changed != 0; changed &= changed - 1) {
    const int32_t slot = std::countr_zero(changed);
    const GpuTexture* texture = resources_[slot] != nullptr ? resources_[slot]->texture : nullptr;
    const bool multisampled = texture != nullptr && texture->target == GL_TEXTURE_2D_MULTISAMPLE;
    const GLuint name = texture != nullptr ? texture->name : 0;
    state_.BindTextures(slot, multisampled ? 0 : name, multisampled ? name : 0, kScratchUnit);
  }
  resourcesChanged_ = 0;
}

int32_t GlDevice::SetSamplers(int32_t first, int32_t count, GpuSampler* const* samplers) {
  if (first < 0 || count < 0 || count > GPU_MAX_SAMPLERS - first ||
      (count > 0 && samplers == nullptr)) {
    return GPU_ERROR_INVALID_ARG;
  }
  for (int32_t i = 0; i < count; ++i) {
    const GLuint name = samplers[i] != nullptr ? samplers[i]->name : 0;
    if (boundSamplers_[first + i] == name) continue;
    gl_.BindSampler(static_cast<GLuint>(first + i), name);
    boundSamplers_[first + i] = name;
  }
  return GPU_OK;
}

int32_t GlDevice::SetVertexConstantBuffer(int32_t slot, GpuBuffer* buffer) {
  if (slot < 0 || slot >= GPU_MAX_CONSTANT_BUFFERS ||
      (buffer != nullptr && buffer->desc.kind != GPU_BUFFER_CONSTANT)) {
    return GPU_ERROR_INVALID_ARG;
  }
  state_.BindUniformBuffer(static_cast<GLuint>(slot), buffer != nullptr ? buffer->name : 0);
  return GPU_OK;
}

int32_t GlDevice::SetPixelConstantBuffer(int32_t slot, GpuBuffer* buffer) {
  if (slot < 0 || slot >= GPU_MAX_CONSTANT_BUFFERS ||
      (buffer != nullptr && buffer->desc.kind != GPU_BUFFER_CONSTANT)) {
    return GPU_ERROR_INVALID_ARG;
  }
  state_.BindUniformBuffer(static_cast<GLuint>(GPU_PIXEL_CONSTANT_BINDING + slot),
                           buffer != nullptr ? buffer->name : 0);
  return GPU_OK;
}

int32_t GlDevice::SetBlendState(GpuBlendState* state, const float factor[4]) {
  static const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float* colour = factor != nullptr ? factor : kOnes;
  state_.BlendColor(colour);
  ApplyBlend(state != nullptr ? state->desc : GPU_DEFAULT_BLEND);
  return GPU_OK;
}

int32_t GlDevice::SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) {
  ApplyDepthStencil(state != nullptr ? state->desc : GPU_DEFAULT_DEPTH_STENCIL, stencilRef);
  return GPU_OK;
}

int32_t GlDevice::SetRasterizerState(GpuRasterizerState* state) {
  ApplyRasterizer(state != nullptr ? state->desc : GPU_DEFAULT_RASTERIZER);
  return GPU_OK;
}

size_t GlDevice::VertexInputHash::operator()(const VertexInput& input) const {
  uint64_t h = reinterpret_cast<uintptr_t>(input.buffer) * 0x9E3779B97F4A7C15ull;
  h ^= reinterpret_cast<uintptr_t>(input.layout) + (h << 6) + (h >> 2);
  h ^= (static_cast<uint64_t>(static_cast<uint32_t>(input.stride)) << 32 |
        static_cast<uint32_t>(input.base)) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 29));
}

// Attribute pointers take the buffer offset modulo the stride; the whole
// vertices before it become the draw's first vertex, so a ring of draws
// through one buffer rarely needs new pointers. Each vertex input has a
// vertex array of its own, set up once: pointing one array at buffer after
// buffer makes a software driver take it for an ever-changing one and build
// its vertex fetch anew, a compile of tens of milliseconds in mid-game.
GLuint GlDevice::VertexArrayFor(int32_t base) {
  const VertexInput key{layout_, vertexBuffer_, stride_, base};
  if (auto found = vertexInputs_.find(key); found != vertexInputs_.end()) return found->second;
  GLuint name = 0;
  gl_.GenVertexArrays(1, &name);
  gl_.BindVertexArray(name);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_->name);
  for (int32_t i = 0; i < layout_->count; ++i) {
    const GlAttribute& attribute = layout_->attributes[i];
    const void* pointer =
        reinterpret_cast<const void*>(static_cast<intptr_t>(base + attribute.offset));
    if (attribute.integer) {
      gl_.VertexAttribIPointer(attribute.location, attribute.components, attribute.type, stride_,
                               pointer);
    } else {
      gl_.VertexAttribPointer(attribute.location, attribute.components, attribute.type,
                              attribute.normalized, stride_, pointer);
    }
  }
  for (uint32_t wanted = layout_->mask; wanted != 0; wanted &= wanted - 1) {
    gl_.EnableVertexAttribArray(static_cast<GLuint>(std::countr_zero(wanted)));
  }
  vertexInputs_.emplace(key, name);
  return name;
}

int32_t GlDevice::Draw(int32_t vertexCount, int32_t startVertex) {
  if (vertexCount < 0 || startVertex < 0) return GPU_ERROR_INVALID_ARG;
  if (vertexCount == 0 || !hasTargets_) return GPU_OK;
  if (!hasTopology_ || vertexShader_ == nullptr || pixelShader_ == nullptr || layout_ == nullptr ||
      vertexBuffer_ == nullptr || stride_ <= 0 || vertexBuffer_->mapped || !targetsComplete_) {
    return GPU_ERROR_INVALID_CALL;
  }
  Program* program = ProgramFor(vertexShader_, pixelShader_);
  if (program->name == 0) return GPU_ERROR_INVALID_CALL;
  if (program->name != program_) {
    gl_.UseProgram(program->name);
    program_ = program->name;
  }
  if (program->window != windowBound_) {
    gl_.Uniform1i(program->windowLocation, windowBound_ ? 1 : 0);
    program->window = windowBound_;
  }
  // Depth and stencil are neither tested nor written with both tests off.
  if (depthTarget_ != nullptr && (!windowBound_ || windowDepthBound_) &&
      (depthDesc_.depthEnable || depthDesc_.stencilEnable)) {
    DoPendingClear(depthTarget_->texture);
  }
  for (GpuView* resource : resources_) {
    if (resource != nullptr) DoPendingClear(resource->texture);
  }
  ApplyTextures();
  int32_t base = offset_ % stride_;
  if (layout_ != inputLayout_ || vertexBuffer_ != inputBuffer_ || stride_ != inputStride_ ||
      base != inputBase_) {
    gl_.BindVertexArray(VertexArrayFor(base));
    inputLayout_ = layout_;
    inputBuffer_ = vertexBuffer_;
    inputStride_ = stride_;
    inputBase_ = base;
  }
  const GLint first = startVertex + offset_ / stride_;
  if (mode_ == GL_TRIANGLES && driverKind_ == GPU_DRIVER_SOFTWARE &&
      vertexCount > kSoftwareTrianglePart) {
    DrawTriangleParts(gl_, first, vertexCount);
  } else {
    gl_.DrawArrays(mode_, first, vertexCount);
  }
  return GPU_OK;
}

int32_t GlDevice::ClearState() {
  SetRenderTargets(0, nullptr, nullptr);
  for (int32_t slot = 0; slot < GPU_MAX_SHADER_RESOURCES; ++slot) SetShaderResource(slot, nullptr);
  GpuSampler* const none[GPU_MAX_SAMPLERS] = {};
  SetSamplers(0, GPU_MAX_SAMPLERS, none);
  for (int32_t slot = 0; slot < GPU_MAX_CONSTANT_BUFFERS; ++slot) {
    SetVertexConstantBuffer(slot, nullptr);
    SetPixelConstantBuffer(slot, nullptr);
  }
  vertexBuffer_ = nullptr;
  stride_ = 0;
  offset_ = 0;
  layout_ = nullptr;
  vertexShader_ = nullptr;
  pixelShader_ = nullptr;
  mode_ = 0;
  hasTopology_ = false;
  SetBlendState(nullptr, nullptr);
  SetDepthStencilState(nullptr, 0);
  SetRasterizerState(nullptr);
  SetViewport(GpuViewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  SetScissorRect(GpuRect{0, 0, 0, 0});
  return GPU_OK;
}

// Forgets a dying object wherever it is bound, so no binding outlives it.
// OpenGL itself unbinds deleted buffers and samplers; state objects leave
// their state applied, as nothing refers back to them.
void GlDevice::Unbind(const void* object) {
  bool targetsChanged = false;
  for (GpuView*& target : targets_) {
    if (target == object) {
      target = nullptr;
      targetsChanged = true;
    }
  }
  if (depthTarget_ == object) {
    depthTarget_ = nullptr;
    targetsChanged = true;
  }
  if (targetsChanged) ApplyRenderTargets();
  for (int32_t slot = 0; slot < GPU_MAX_SHADER_RESOURCES; ++slot) {
    if (resources_[slot] == object) SetShaderResource(slot, nullptr);
  }
  if (vertexBuffer_ == object) vertexBuffer_ = nullptr;
  if (layout_ == object) layout_ = nullptr;
  if (inputBuffer_ == object || inputLayout_ == object) {
    inputBuffer_ = nullptr;
    inputLayout_ = nullptr;
  }
  const GlKind kind = static_cast<const GlObject*>(object)->kind;
  if (kind == GlKind::kBuffer || kind == GlKind::kInputLayout) {
    std::erase_if(vertexInputs_, [&](const auto& entry) {
      if (entry.first.buffer != object && entry.first.layout != object) return false;
      gl_.DeleteVertexArrays(1, &entry.second);
      return true;
    });
  }
  if (vertexShader_ == object) vertexShader_ = nullptr;
  if (pixelShader_ == object) pixelShader_ = nullptr;
}
