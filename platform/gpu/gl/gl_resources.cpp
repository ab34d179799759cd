// Textures, views and buffers of the OpenGL device, and the calls that fill
// and read them. Texture row 0 is the top row: uploads and read-backs pass
// rows in memory order, and the vertex shaders' y flip puts the top of the
// picture at row 0 of every render target. A back buffer that is the
// window's framebuffer is read bottom row first and turned over.
#include <algorithm>

#include "platform/gpu/gl/gl_device.h"

namespace {

const GlFormat kFormats[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},                          // GPU_FORMAT_RGBA8
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},                   // GPU_FORMAT_B5G6R5
    {GL_R16F, GL_RED, GL_HALF_FLOAT, 2},                               // GPU_FORMAT_R16F
    {GL_R32F, GL_RED, GL_FLOAT, 4},                                    // GPU_FORMAT_R32F
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4},  // GPU_FORMAT_D24S8
};

const GlFormat* FormatOf(GpuFormat format) {
  if (format < GPU_FORMAT_RGBA8 || format > GPU_FORMAT_D24S8) return nullptr;
  return &kFormats[format - GPU_FORMAT_RGBA8];
}

int32_t LevelCount(int32_t width, int32_t height) {
  int32_t largest = width > height ? width : height;
  int32_t levels = 1;
  while (largest > 1) {
    largest /= 2;
    ++levels;
  }
  return levels;
}

int32_t LevelSize(int32_t size, int32_t mip) {
  int32_t value = size >> mip;
  return value > 0 ? value : 1;
}

bool IsDepth(const GpuTexture* texture) { return texture->desc.format == GPU_FORMAT_D24S8; }

GLenum AttachmentOf(const GpuTexture* texture) {
  return IsDepth(texture) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
}

bool BoxInside(const GpuRect& box, int32_t width, int32_t height) {
  return box.left >= 0 && box.top >= 0 && box.left <= box.right && box.top <= box.bottom &&
         box.right <= width && box.bottom <= height;
}

}  // namespace

// Maps the error the last calls left (if any) to a result.
int32_t GlDevice::GlResult(int32_t failure) {
  GLenum error = gl_.GetError();
  if (error == GL_NO_ERROR) return GPU_OK;
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  return error == GL_OUT_OF_MEMORY ? GPU_ERROR_OUT_OF_MEMORY : failure;
}

int32_t GlDevice::CreateTexture(const GpuTextureDesc& desc, GpuTexture** texture) {
  *texture = nullptr;
  const GlFormat* format = FormatOf(desc.format);
  if (format == nullptr || desc.width < 1 || desc.height < 1 || desc.width > maxTextureSize_ ||
      desc.height > maxTextureSize_ || desc.mipLevels < 1 ||
      desc.mipLevels > LevelCount(desc.width, desc.height)) {
    return GPU_ERROR_INVALID_ARG;
  }
  uint32_t bindings = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET | GPU_BIND_DEPTH_STENCIL;
  bool depth = desc.format == GPU_FORMAT_D24S8;
  if ((desc.bindFlags & ~bindings) != 0 ||
      depth != ((desc.bindFlags & GPU_BIND_DEPTH_STENCIL) != 0) ||
      (depth && (desc.bindFlags & GPU_BIND_RENDER_TARGET) != 0)) {
    return GPU_ERROR_INVALID_ARG;
  }
  if (desc.samples != 1) {
    int32_t levels = 0;
    CheckMultisampleQualityLevels(desc.format, desc.samples, &levels);
    if (levels == 0 || desc.samples < 2 || desc.mipLevels != 1) return GPU_ERROR_INVALID_ARG;
  }

  GlResult(GPU_OK);
  GpuTexture* created =
      new GpuTexture{{GlKind::kTexture, 1}, 0, GL_TEXTURE_2D, desc, format, false};
  gl_.GenTextures(1, &created->name);
  if (desc.samples > 1) {
    created->target = GL_TEXTURE_2D_MULTISAMPLE;
    gl_.BindTexture(created->target, created->name);
    gl_.TexImage2DMultisample(created->target, desc.samples, format->internalFormat, desc.width,
                              desc.height, GL_TRUE);
  } else {
    gl_.BindTexture(GL_TEXTURE_2D, created->name);
    if (!AllocateInWindowOrder(desc)) {
      for (int32_t mip = 0; mip < desc.mipLevels; ++mip) {
        gl_.TexImage2D(GL_TEXTURE_2D, mip, static_cast<GLint>(format->internalFormat),
                       LevelSize(desc.width, mip), LevelSize(desc.height, mip), 0,
                       format->format, format->type, nullptr);
      }
    }
    // Without the level range a single-level texture is incomplete under a
    // mip filter and samples black. The filters are what an unbound sampler
    // slot gives.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.mipLevels - 1);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  gl_.BindTexture(created->target, 0);
  int32_t result = GlResult(GPU_ERROR_INVALID_ARG);
  if (Gpu_Failed(result)) {
    DestroyTexture(created);
    return result;
  }
  *texture = created;
  return GPU_OK;
}

// A colour target can end up copied into the window, whose pixels are
// stored blue first on the usual desktops. Stored in the window's order, the copy is a plain
// memory copy for drivers that copy; in any other order software drivers
// draw it, a second full-window pass per frame. Only the unsized format
// takes the byte order given as a hint, so the storage is checked to have
// eight bits a channel, and is given the sized format otherwise.
// Uploads and reads keep passing RGBA bytes; the driver swaps them.
bool GlDevice::AllocateInWindowOrder(const GpuTextureDesc& desc) {
  if (host_->Window() == nullptr || desc.format != GPU_FORMAT_RGBA8 ||
      (desc.bindFlags & GPU_BIND_RENDER_TARGET) == 0) {
    return false;
  }
  for (int32_t mip = 0; mip < desc.mipLevels; ++mip) {
    gl_.TexImage2D(GL_TEXTURE_2D, mip, GL_RGBA, LevelSize(desc.width, mip),
                   LevelSize(desc.height, mip), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                         GL_TEXTURE_ALPHA_SIZE}) {
    GLint bits = 0;
    gl_.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
    if (bits != 8) return false;
  }
  return true;
}

int32_t GlDevice::CreateWindowTexture(int32_t width, int32_t height, GpuFormat format,
                                      GpuTexture** texture) {
  const uint32_t bind = format == GPU_FORMAT_D24S8 ? GPU_BIND_DEPTH_STENCIL : GPU_BIND_RENDER_TARGET;
  const GpuTextureDesc desc = {width, height, 1, 1, format, bind};
  *texture = new GpuTexture{{GlKind::kTexture, 1}, 0, GL_TEXTURE_2D, desc, FormatOf(format), true};
  return GPU_OK;
}

void GlDevice::DestroyTexture(GpuTexture* texture) {
  state_.TextureDeleted(texture->name);
  gl_.DeleteTextures(1, &texture->name);
  delete texture;
}

int32_t GlDevice::CreateView(GpuTexture* texture, GlViewKind kind, GpuView** view) {
  *view = nullptr;
  if (texture == nullptr) return GPU_ERROR_INVALID_ARG;
  uint32_t needed = kind == GlViewKind::kShaderResource ? GPU_BIND_SHADER_RESOURCE
                    : kind == GlViewKind::kRenderTarget ? GPU_BIND_RENDER_TARGET
                                                        : GPU_BIND_DEPTH_STENCIL;
  if ((texture->desc.bindFlags & needed) == 0) return GPU_ERROR_INVALID_ARG;
  ++texture->object.refs;
  *view = new GpuView{{GlKind::kView, 1}, kind, texture};
  return GPU_OK;
}

int32_t GlDevice::CreateShaderResourceView(GpuTexture* texture, GpuView** view) {
  return CreateView(texture, GlViewKind::kShaderResource, view);
}

int32_t GlDevice::CreateRenderTargetView(GpuTexture* texture, GpuView** view) {
  return CreateView(texture, GlViewKind::kRenderTarget, view);
}

int32_t GlDevice::CreateDepthStencilView(GpuTexture* texture, GpuView** view) {
  return CreateView(texture, GlViewKind::kDepthStencil, view);
}

int32_t GlDevice::UpdateTexture(GpuTexture* texture, int32_t mip, const GpuRect& box,
                                const void* data, int32_t rowPitch) {
  if (texture == nullptr || data == nullptr || texture->desc.samples != 1 || IsDepth(texture) ||
      texture->window || mip < 0 || mip >= texture->desc.mipLevels) {
    return GPU_ERROR_INVALID_ARG;
  }
  int32_t bytes = texture->format->bytes;
  int32_t width = box.right - box.left;
  if (!BoxInside(box, LevelSize(texture->desc.width, mip), LevelSize(texture->desc.height, mip)) ||
      rowPitch < width * bytes || rowPitch % bytes != 0) {
    return GPU_ERROR_INVALID_ARG;
  }
  if (width == 0 || box.bottom == box.top) return GPU_OK;
  gl_.BindTexture(GL_TEXTURE_2D, texture->name);
  gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch / bytes);
  gl_.TexSubImage2D(GL_TEXTURE_2D, mip, box.left, box.top, width, box.bottom - box.top,
                    texture->format->format, texture->format->type, data);
  gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  return GlResult(GPU_ERROR_INVALID_ARG);
}

// The scratch framebuffers hold a texture only for the call that needs it,
// so they never refer to a texture that is gone.
void GlDevice::AttachScratch(GLenum binding, GLuint framebuffer, GpuTexture* texture) {
  state_.BindFramebuffer(binding, framebuffer);
  gl_.FramebufferTexture2D(binding, AttachmentOf(texture), texture->target, texture->name, 0);
}

void GlDevice::DetachScratch(GLenum binding, GpuTexture* texture) {
  gl_.FramebufferTexture2D(binding, AttachmentOf(texture), texture->target, 0, 0);
}

int32_t GlDevice::ReadTexture(GpuTexture* texture, const GpuRect& box, void* pixels) {
  if (texture == nullptr || pixels == nullptr || texture->desc.samples != 1 || IsDepth(texture) ||
      !BoxInside(box, texture->desc.width, texture->desc.height)) {
    return GPU_ERROR_INVALID_ARG;
  }
  if (box.right == box.left || box.bottom == box.top) return GPU_OK;
  if (texture->window) return ReadWindow(box, pixels);
  AttachScratch(GL_READ_FRAMEBUFFER, readFbo_, texture);
  gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl_.ReadPixels(box.left, box.top, box.right - box.left, box.bottom - box.top, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
  DetachScratch(GL_READ_FRAMEBUFFER, texture);
  return GlResult(GPU_ERROR_INVALID_ARG);
}

// The window's back buffer, bottom row first, turned over into the rows
// every read gives.
int32_t GlDevice::ReadWindow(const GpuRect& box, void* pixels) {
  const int32_t width = box.right - box.left;
  const int32_t height = box.bottom - box.top;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  host_->GetDrawableSize(&windowWidth, &windowHeight);
  state_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.ReadBuffer(GL_BACK);
  gl_.ReadPixels(box.left, windowHeight - box.bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
  state_.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  uint8_t* rows = static_cast<uint8_t*>(pixels);
  const size_t pitch = static_cast<size_t>(width) * 4;
  for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(rows + pitch * top, rows + pitch * (top + 1), rows + pitch * bottom);
  }
  return GlResult(GPU_ERROR_INVALID_ARG);
}

int32_t GlDevice::ResolveTexture(GpuTexture* dest, GpuTexture* source) {
  if (dest == nullptr || source == nullptr || source->desc.samples < 2 || dest->desc.samples != 1 ||
      dest->window || IsDepth(source) || source->desc.format != dest->desc.format ||
      source->desc.width != dest->desc.width || source->desc.height != dest->desc.height) {
    return GPU_ERROR_INVALID_ARG;
  }
  AttachScratch(GL_READ_FRAMEBUFFER, readFbo_, source);
  gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
  AttachScratch(GL_DRAW_FRAMEBUFFER, writeFbo_, dest);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  gl_.DrawBuffers(1, &buffer);
  if (!ScissorCovers(dest)) state_.Enable(GlStateCache::kScissorTest, false);
  gl_.BlitFramebuffer(0, 0, source->desc.width, source->desc.height, 0, 0, dest->desc.width,
                      dest->desc.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  RestoreMasks();
  DetachScratch(GL_DRAW_FRAMEBUFFER, dest);
  BindDrawFramebuffer();
  DetachScratch(GL_READ_FRAMEBUFFER, source);
  return GlResult(GPU_ERROR_INVALID_ARG);
}

int32_t GlDevice::CopyTexture(GpuTexture* dest, GpuTexture* source) {
  if (dest == nullptr || source == nullptr || dest == source || (source->window && dest->window) ||
      source->desc.samples != 1 || dest->desc.samples != 1 || IsDepth(source) ||
      source->desc.format != dest->desc.format || source->desc.width != dest->desc.width ||
      source->desc.height != dest->desc.height) {
    return GPU_ERROR_INVALID_ARG;
  }
  const int32_t width = source->desc.width;
  const int32_t height = source->desc.height;
  // The window's rows go bottom first: a copy to or from it turns them.
  int32_t windowHeight = 0;
  if (source->window || dest->window) {
    int32_t drawableWidth = 0;
    host_->GetDrawableSize(&drawableWidth, &windowHeight);
  }
  int32_t sourceTop = 0;
  int32_t sourceBottom = height;
  if (source->window) {
    sourceTop = windowHeight;
    sourceBottom = windowHeight - height;
    state_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl_.ReadBuffer(GL_BACK);
  } else {
    AttachScratch(GL_READ_FRAMEBUFFER, readFbo_, source);
    gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  int32_t destTop = 0;
  int32_t destBottom = height;
  if (dest->window) {
    destTop = windowHeight;
    destBottom = windowHeight - height;
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  } else {
    AttachScratch(GL_DRAW_FRAMEBUFFER, writeFbo_, dest);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    gl_.DrawBuffers(1, &buffer);
  }
  if (!ScissorCovers(dest)) state_.Enable(GlStateCache::kScissorTest, false);
  state_.ColorMask(GPU_WRITE_ALL);
  gl_.BlitFramebuffer(0, sourceTop, width, sourceBottom, 0, destTop, width, destBottom,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  RestoreMasks();
  if (!dest->window) DetachScratch(GL_DRAW_FRAMEBUFFER, dest);
  BindDrawFramebuffer();
  if (source->window) {
    state_.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  } else {
    DetachScratch(GL_READ_FRAMEBUFFER, source);
  }
  return GlResult(GPU_ERROR_INVALID_ARG);
}

int32_t GlDevice::CreateBuffer(const GpuBufferDesc& desc, GpuBuffer** buffer) {
  *buffer = nullptr;
  bool kindKnown = desc.kind == GPU_BUFFER_VERTEX || desc.kind == GPU_BUFFER_CONSTANT;
  bool usageKnown = desc.usage == GPU_USAGE_DEFAULT || desc.usage == GPU_USAGE_DYNAMIC;
  bool constantSize =
      desc.kind != GPU_BUFFER_CONSTANT || (desc.size % 16 == 0 && desc.size <= 65536);
  if (!kindKnown || !usageKnown || desc.size < 1 || !constantSize) return GPU_ERROR_INVALID_ARG;
  GlResult(GPU_OK);
  GpuBuffer* created = new GpuBuffer{{GlKind::kBuffer, 1}, 0, desc, false};
  gl_.GenBuffers(1, &created->name);
  gl_.BindBuffer(GL_COPY_WRITE_BUFFER, created->name);
  gl_.BufferData(GL_COPY_WRITE_BUFFER, desc.size, nullptr,
                 desc.usage == GPU_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_DYNAMIC_DRAW);
  int32_t result = GlResult(GPU_ERROR_INVALID_ARG);
  if (Gpu_Failed(result)) {
    DestroyBuffer(created);
    return result;
  }
  *buffer = created;
  return GPU_OK;
}

void GlDevice::DestroyBuffer(GpuBuffer* buffer) {
  state_.BufferDeleted(buffer->name);
  gl_.DeleteBuffers(1, &buffer->name);
  delete buffer;
}

int32_t GlDevice::UpdateBuffer(GpuBuffer* buffer, int32_t offset, int32_t size, const void* data) {
  if (buffer == nullptr || data == nullptr || buffer->desc.usage != GPU_USAGE_DEFAULT ||
      offset < 0 || size < 0 || size > buffer->desc.size - offset) {
    return GPU_ERROR_INVALID_ARG;
  }
  if (size == 0) return GPU_OK;
  gl_.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
  if (size == buffer->desc.size) {
    // New storage for a whole update, so draws still queued keep the old
    // contents without the driver waiting for them.
    gl_.BufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
  }
  gl_.BufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
  return GlResult(GPU_ERROR_INVALID_ARG);
}

int32_t GlDevice::MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) {
  *data = nullptr;
  if (buffer == nullptr || buffer->desc.usage != GPU_USAGE_DYNAMIC || buffer->mapped ||
      (mode != GPU_MAP_DISCARD && mode != GPU_MAP_NO_OVERWRITE)) {
    return GPU_ERROR_INVALID_ARG;
  }
  gl_.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
  // Discard invalidates the contents, which queued draws keep (the driver
  // renames the storage or lets them finish; new storage through
  // glBufferData would cost a software driver clearing it); no-overwrite
  // needs no wait, as its caller writes only bytes no queued draw reads.
  const GLbitfield access = mode == GPU_MAP_DISCARD ? GL_MAP_INVALIDATE_BUFFER_BIT
                                                    : GL_MAP_UNSYNCHRONIZED_BIT;
  *data = gl_.MapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->desc.size, GL_MAP_WRITE_BIT | access);
  if (*data == nullptr) {
    GlResult(GPU_OK);
    return GPU_ERROR_OUT_OF_MEMORY;
  }
  buffer->mapped = true;
  return GPU_OK;
}

int32_t GlDevice::UnmapBuffer(GpuBuffer* buffer) {
  if (buffer == nullptr || !buffer->mapped) return GPU_ERROR_INVALID_ARG;
  buffer->mapped = false;
  gl_.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
  gl_.UnmapBuffer(GL_COPY_WRITE_BUFFER);
  return GPU_OK;
}
