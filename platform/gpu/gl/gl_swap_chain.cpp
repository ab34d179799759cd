// The swap chain of the OpenGL device. Its back buffer is the window's own
// framebuffer when the chain has the window's drawable size: frames are
// drawn straight into it and presenting only swaps. Otherwise (no window,
// or a chain of another size) it is an ordinary render-target texture, and
// presenting copies it to the window, turned right way up for OpenGL's
// bottom-left window origin and stretched to the drawable size. Either way
// what a frame drew reads back the same. The depth-stencil buffer goes
// with the back buffer: the window's own where the back buffer is the
// window (when it has one of 24 depth and 8 stencil bits), else a texture.
#include "platform/gpu/gl/gl_device.h"

bool GlDevice::WindowHasDepthStencil() {
  GLint depth = 0;
  GLint stencil = 0;
  state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl_.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
  gl_.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
  BindDrawFramebuffer();
  // A framebuffer without the buffer may report an error instead of 0.
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  return depth >= 24 && stencil >= 8;
}

int32_t GlDevice::MakeBackBuffer(int32_t width, int32_t height, GpuTexture** colour,
                                 GpuTexture** depth) {
  *colour = nullptr;
  *depth = nullptr;
  int32_t result = GPU_OK;
  bool window = false;
  if (host_->Window() != nullptr) {
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    host_->GetDrawableSize(&drawableWidth, &drawableHeight);
    window = drawableWidth == width && drawableHeight == height;
  }
  if (window) {
    result = CreateWindowTexture(width, height, GPU_FORMAT_RGBA8, colour);
    if (!Gpu_Failed(result) && WindowHasDepthStencil()) {
      CreateWindowTexture(width, height, GPU_FORMAT_D24S8, depth);
    }
    return result;
  }
  GpuTextureDesc desc = {
      width, height, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET};
  result = CreateTexture(desc, colour);
  if (Gpu_Failed(result)) return result;
  desc.format = GPU_FORMAT_D24S8;
  desc.bindFlags = GPU_BIND_DEPTH_STENCIL;
  // Without one the frames simply have no depth and stencil to test.
  if (Gpu_Failed(CreateTexture(desc, depth))) *depth = nullptr;
  return result;
}

int32_t GlDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** chain) {
  *chain = nullptr;
  SDL_Window* window = host_->Window();
  if (desc.window != nullptr && window != nullptr && desc.window != window) {
    return GPU_ERROR_INVALID_ARG;
  }
  GpuTexture* backBuffer = nullptr;
  GpuTexture* depthBuffer = nullptr;
  int32_t result = MakeBackBuffer(desc.width, desc.height, &backBuffer, &depthBuffer);
  if (Gpu_Failed(result)) return result;
  GpuSwapChain* created =
      new GpuSwapChain{{GlKind::kSwapChain, 1}, backBuffer, depthBuffer, false};
  result = GPU_OK;
  if (desc.fullscreen) {
    if (Gpu_Failed(host_->SetFullscreen(true))) {
      result = GPU_STATUS_OCCLUDED;
    } else {
      created->fullscreen = true;
    }
  }
  *chain = created;
  return result;
}

int32_t GlDevice::ResizeSwapChain(GpuSwapChain* chain, int32_t width, int32_t height) {
  if (chain == nullptr) return GPU_ERROR_INVALID_ARG;
  // Like the design's API: views or references to the old buffers block it.
  if (chain->backBuffer->object.refs != 1 ||
      (chain->depthBuffer != nullptr && chain->depthBuffer->object.refs != 1)) {
    return GPU_ERROR_INVALID_CALL;
  }
  GpuTexture* backBuffer = nullptr;
  GpuTexture* depthBuffer = nullptr;
  int32_t result = MakeBackBuffer(width, height, &backBuffer, &depthBuffer);
  if (Gpu_Failed(result)) return result;
  Release(chain->backBuffer);
  Release(chain->depthBuffer);
  chain->backBuffer = backBuffer;
  chain->depthBuffer = depthBuffer;
  return GPU_OK;
}

int32_t GlDevice::SetFullscreenState(GpuSwapChain* chain, bool fullscreen) {
  if (chain == nullptr) return GPU_ERROR_INVALID_ARG;
  int32_t result = host_->SetFullscreen(fullscreen);
  if (!Gpu_Failed(result)) chain->fullscreen = fullscreen;
  return result;
}

int32_t GlDevice::GetSwapChainBuffer(GpuSwapChain* chain, GpuTexture** texture) {
  *texture = nullptr;
  if (chain == nullptr) return GPU_ERROR_INVALID_ARG;
  ++chain->backBuffer->object.refs;
  *texture = chain->backBuffer;
  return GPU_OK;
}

int32_t GlDevice::GetSwapChainDepthBuffer(GpuSwapChain* chain, GpuTexture** texture) {
  *texture = nullptr;
  if (chain == nullptr) return GPU_ERROR_INVALID_ARG;
  if (chain->depthBuffer == nullptr) return GPU_ERROR_UNSUPPORTED;
  ++chain->depthBuffer->object.refs;
  *texture = chain->depthBuffer;
  return GPU_OK;
}

int32_t GlDevice::Present(GpuSwapChain* chain, int32_t syncInterval) {
  if (chain == nullptr || syncInterval < 0 || syncInterval > 4) return GPU_ERROR_INVALID_ARG;
  if (host_->Window() == nullptr) {
    // Nothing to show; the frame's work is handed to the driver.
    gl_.Flush();
    return GPU_OK;
  }
  GpuTexture* backBuffer = chain->backBuffer;
  int32_t width = backBuffer->desc.width;
  int32_t height = backBuffer->desc.height;
  int32_t drawableWidth = 0;
  int32_t drawableHeight = 0;
  host_->GetDrawableSize(&drawableWidth, &drawableHeight);
  if (!backBuffer->window && drawableWidth > 0 && drawableHeight > 0) {
    AttachScratch(GL_READ_FRAMEBUFFER, readFbo_, backBuffer);
    gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window is not the back buffer here: its scissor box is another's.
    state_.Enable(GlStateCache::kScissorTest, false);
    bool sameSize = drawableWidth == width && drawableHeight == height;
    gl_.BlitFramebuffer(0, 0, width, height, 0, drawableHeight, drawableWidth, 0,
                        GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    RestoreMasks();
    DetachScratch(GL_READ_FRAMEBUFFER, backBuffer);
    BindDrawFramebuffer();
  }
  host_->Swap(syncInterval);
  return GPU_OK;
}

int32_t GlDevice::GetContainingOutput(GpuSwapChain* chain, int32_t* output) {
  *output = -1;
  if (chain == nullptr) return GPU_ERROR_INVALID_ARG;
  return host_->GetContainingOutput(output);
}

int32_t GlDevice::WaitForVBlank(int32_t output) { return host_->WaitForVBlank(output); }

int32_t GlDevice::GetOutputDesc(int32_t output, GpuOutputDesc* desc) {
  return host_->GetOutputDesc(output, desc);
}
