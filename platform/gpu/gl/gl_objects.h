// What the OpenGL backend keeps behind each handle. Every object starts with
// a GlObject, so Release can tell them apart from a plain pointer.
#pragma once

#include <cstdint>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gpu_types.h"

enum class GlKind : int32_t {
  kTexture = 1,
  kView,
  kBuffer,
  kShader,
  kInputLayout,
  kBlendState,
  kDepthStencilState,
  kRasterizerState,
  kSampler,
  kSwapChain,
};

struct GlObject {
  GlKind kind;
  int32_t refs;
};

struct GlFormat {
  GLenum internalFormat;
  GLenum format;
  GLenum type;
  int32_t bytes;  // per texel
};

struct GpuTexture {
  GlObject object;
  GLuint name;
  GLenum target;  // GL_TEXTURE_2D or GL_TEXTURE_2D_MULTISAMPLE
  GpuTextureDesc desc;
  const GlFormat* format;
  // The window's own framebuffer standing for a swap chain's back buffer
  // or its depth-stencil buffer (name 0): drawn into and read (colour),
  // never sampled or written to.
  bool window;
  // A depth-stencil clear asked for and not yet done (GPU_CLEAR_* flags
  // with their values): it is done before a draw tests or writes the
  // texture or samples it, so frames that never use their depth buffer
  // never pay for clearing it.
  uint32_t pendingClear = 0;
  float pendingDepth = 1.0f;
  uint8_t pendingStencil = 0;
};

enum class GlViewKind : int32_t { kShaderResource, kRenderTarget, kDepthStencil };

struct GpuView {
  GlObject object;
  GlViewKind viewKind;
  GpuTexture* texture;  // holds a reference
};

struct GpuBuffer {
  GlObject object;
  GLuint name;
  GpuBufferDesc desc;
  bool mapped;
};

struct GpuShader {
  GlObject object;
  GLuint name;
  GLenum stage;        // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER
  uint32_t inputMask;  // vertex shaders: the attribute locations read
};

constexpr int32_t kGlMaxAttributes = 16;

struct GlAttribute {
  GLuint location;
  GLint components;
  GLenum type;
  GLboolean normalized;
  bool integer;
  int32_t offset;
};

struct GpuInputLayout {
  GlObject object;
  int32_t count;
  uint32_t mask;  // locations with an attribute
  GlAttribute attributes[kGlMaxAttributes];
};

struct GpuBlendState {
  GlObject object;
  GpuBlendDesc desc;
};

struct GpuDepthStencilState {
  GlObject object;
  GpuDepthStencilDesc desc;
};

struct GpuRasterizerState {
  GlObject object;
  GpuRasterizerDesc desc;
};

struct GpuSampler {
  GlObject object;
  GLuint name;
};

struct GpuSwapChain {
  GlObject object;
  GpuTexture* backBuffer;  // holds a reference
  GpuTexture* depthBuffer;  // holds a reference; null where none could be had
  bool fullscreen;
};
