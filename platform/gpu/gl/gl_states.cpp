// Blend, depth-stencil, rasterizer and sampler states: checked when made,
// turned into OpenGL state when bound.
#include <bit>
#include <cstdint>

#include "platform/gpu/gl/gl_device.h"

namespace {

// Past this many descriptions samplers are made and deleted as asked.
constexpr size_t kSamplerCacheLimit = 32;

// Floats compared by their bits: the same bits set the same parameters.
bool SameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool SameSampler(const GpuSamplerDesc& a, const GpuSamplerDesc& b) {
  return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.mipFilter == b.mipFilter &&
         a.anisotropic == b.anisotropic && a.addressU == b.addressU && a.addressV == b.addressV &&
         SameFloat(a.mipBias, b.mipBias) && a.maxAnisotropy == b.maxAnisotropy &&
         SameFloat(a.minLod, b.minLod) && SameFloat(a.maxLod, b.maxLod);
}

GLenum BlendFactor(GpuBlend blend) {
  switch (blend) {
    case GPU_BLEND_ZERO: return GL_ZERO;
    case GPU_BLEND_ONE: return GL_ONE;
    case GPU_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case GPU_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GPU_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case GPU_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GPU_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case GPU_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GPU_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case GPU_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case GPU_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case GPU_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case GPU_BLEND_INV_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ZERO;
}

bool BlendValid(GpuBlend blend) {
  return (blend >= GPU_BLEND_ZERO && blend <= GPU_BLEND_SRC_ALPHA_SAT) ||
         blend == GPU_BLEND_FACTOR || blend == GPU_BLEND_INV_FACTOR;
}

// Colour factors are refused for the alpha channel, as by the design's API.
bool AlphaFactor(GpuBlend blend) {
  return BlendValid(blend) && blend != GPU_BLEND_SRC_COLOR && blend != GPU_BLEND_INV_SRC_COLOR &&
         blend != GPU_BLEND_DEST_COLOR && blend != GPU_BLEND_INV_DEST_COLOR;
}

// Gives 0 for an operation outside the switch. No OpenGL blend equation is 0, so CreateBlendState
// takes 0 to mean the operation is invalid.
GLenum BlendEquation(GpuBlendOp op) {
  switch (op) {
    case GPU_BLEND_OP_ADD: return GL_FUNC_ADD;
    case GPU_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case GPU_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case GPU_BLEND_OP_MIN: return GL_MIN;
    case GPU_BLEND_OP_MAX: return GL_MAX;
  }
  return 0;
}

// Checks the range first, then offsets from GL_NEVER, so GPU_COMPARE_NEVER + 2 becomes GL_NEVER +
// 2. A 0 result marks a value out of range, and FaceValid and CreateDepthStencilState test for it.
GLenum Comparison(GpuComparison comparison) {
  if (comparison < GPU_COMPARE_NEVER || comparison > GPU_COMPARE_ALWAYS) return 0;
  // The engine's order is OpenGL's: never, less, equal, ... always.
  return GL_NEVER + static_cast<GLenum>(comparison - GPU_COMPARE_NEVER);
}

bool StencilOpValid(GpuStencilOp op) { return op >= GPU_STENCIL_KEEP && op <= GPU_STENCIL_DECR; }

// The saturating engine operations become OpenGL's clamping GL_INCR and GL_DECR. The plain INCR
// and DECR become the wrapping forms.
GLenum StencilOp(GpuStencilOp op) {
  switch (op) {
    case GPU_STENCIL_KEEP: return GL_KEEP;
    case GPU_STENCIL_ZERO: return GL_ZERO;
    case GPU_STENCIL_REPLACE: return GL_REPLACE;
    case GPU_STENCIL_INCR_SAT: return GL_INCR;
    case GPU_STENCIL_DECR_SAT: return GL_DECR;
    case GPU_STENCIL_INVERT: return GL_INVERT;
    case GPU_STENCIL_INCR: return GL_INCR_WRAP;
    case GPU_STENCIL_DECR: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

// A face is usable only when its three operations are in range and its comparison maps to a
// non-zero enum.
bool FaceValid(const GpuStencilFace& face) {
  return StencilOpValid(face.fail) && StencilOpValid(face.depthFail) && StencilOpValid(face.pass) &&
         Comparison(face.func) != 0;
}

bool FilterValid(GpuFilter filter) {
  return filter == GPU_FILTER_POINT || filter == GPU_FILTER_LINEAR;
}

// Any address other than WRAP becomes clamp to edge. CreateSampler has already limited both axes
// to WRAP or CLAMP.
GLint Wrap(GpuAddress address) {
  return address == GPU_ADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

}  // namespace

// Checks every factor and operation before allocating, so a failure leaves nothing to release.
// Alpha factors go through AlphaFactor, so GPU_BLEND_SRC_COLOR is accepted for srcColor but
// refused for srcAlpha. The enable flag is not checked. The object holds one reference for the
// caller and a copy of the description, which ApplyBlend turns into OpenGL state later.
int32_t GlDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** state) {
  *state = nullptr;
  if (!BlendValid(desc.srcColor) || !BlendValid(desc.destColor) || !AlphaFactor(desc.srcAlpha) ||
      !AlphaFactor(desc.destAlpha) || BlendEquation(desc.colorOp) == 0 ||
      BlendEquation(desc.alphaOp) == 0 || desc.writeMask > GPU_WRITE_ALL) {
    return GPU_ERROR_INVALID_ARG;
  }
  *state = new GpuBlendState{{GlKind::kBlendState, 1}, desc};
  return GPU_OK;
}

int32_t GlDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                          GpuDepthStencilState** state) {
  *state = nullptr;
  // The depth comparison and both stencil faces must be valid even when depth or stencil testing
  // is disabled.
  if (Comparison(desc.depthFunc) == 0 || !FaceValid(desc.front) || !FaceValid(desc.back)) {
    return GPU_ERROR_INVALID_ARG;
  }
  *state = new GpuDepthStencilState{{GlKind::kDepthStencilState, 1}, desc};
  return GPU_OK;
}

int32_t GlDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** state) {
  *state = nullptr;
  // Only fill and cull are checked; scissorEnable is taken as given.
  if ((desc.fill != GPU_FILL_SOLID && desc.fill != GPU_FILL_WIREFRAME) ||
      desc.cull < GPU_CULL_NONE || desc.cull > GPU_CULL_BACK) {
    return GPU_ERROR_INVALID_ARG;
  }
  *state = new GpuRasterizerState{{GlKind::kRasterizerState, 1}, desc};
  return GPU_OK;
}

int32_t GlDevice::CreateSampler(const GpuSamplerDesc& desc, GpuSampler** sampler) {
  *sampler = nullptr;
  bool addressValid = (desc.addressU == GPU_ADDRESS_WRAP || desc.addressU == GPU_ADDRESS_CLAMP) &&
                      (desc.addressV == GPU_ADDRESS_WRAP || desc.addressV == GPU_ADDRESS_CLAMP);
  // The test !(minLod <= maxLod) also refuses a NaN in either bound, because any comparison with
  // NaN is false. maxAnisotropy must lie between 0 and 16.
  if (!FilterValid(desc.minFilter) || !FilterValid(desc.magFilter) ||
      !FilterValid(desc.mipFilter) || !addressValid || desc.maxAnisotropy < 0 ||
      desc.maxAnisotropy > 16 || !(desc.minLod <= desc.maxLod)) {
    return GPU_ERROR_INVALID_ARG;
  }
  // A linear scan of at most kSamplerCacheLimit entries. On a hit the caller shares the same
  // OpenGL sampler, with one more reference.
  for (const CachedSampler& cached : samplerCache_) {
    if (SameSampler(cached.desc, desc)) {
      ++cached.sampler->object.refs;
      *sampler = cached.sampler;
      return GPU_OK;
    }
  }
  static const GLint kMinFilters[2][2] = {{GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
                                          {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
  // The row is chosen by the min filter and the column by the mip filter.
  GLint minFilter = kMinFilters[desc.minFilter][desc.mipFilter];
  GLint magFilter = desc.magFilter == GPU_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST;
  // Anisotropic filtering overrides both chosen filters with full linear filtering.
  if (desc.anisotropic) {
    minFilter = GL_LINEAR_MIPMAP_LINEAR;
    magFilter = GL_LINEAR;
  }
  GLuint name = 0;
  gl_.GenSamplers(1, &name);
  gl_.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER, minFilter);
  gl_.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magFilter);
  gl_.SamplerParameteri(name, GL_TEXTURE_WRAP_S, Wrap(desc.addressU));
  gl_.SamplerParameteri(name, GL_TEXTURE_WRAP_T, Wrap(desc.addressV));
  gl_.SamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mipBias);
  gl_.SamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.minLod);
  gl_.SamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.maxLod);
  if (desc.anisotropic && maxAnisotropy_ > 0.0f) {
    // A requested level below 1 becomes 1, and the result is capped at the device's limit. For
    // example, 16 on a device reporting 8 sets 8, and 0 sets 1. A device reporting 0 gets no
    // anisotropy parameter at all.
    float wanted = desc.maxAnisotropy < 1 ? 1.0f : static_cast<float>(desc.maxAnisotropy);
    gl_.SamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY,
                          wanted < maxAnisotropy_ ? wanted : maxAnisotropy_);
  }
  *sampler = new GpuSampler{{GlKind::kSampler, 1}, name};
  // A cached sampler holds an extra reference for the cache, so it starts at 2 and survives the
  // caller's Release for later hits. Once the cache is full, new samplers are not recorded and
  // live only as long as the caller's reference.
  if (samplerCache_.size() < kSamplerCacheLimit) {
    ++(*sampler)->object.refs;
    samplerCache_.push_back({desc, *sampler});
  }
  return GPU_OK;
}

void GlDevice::ApplyBlend(const GpuBlendDesc& desc) {
  blendDesc_ = desc;
  // Factors, equations and mask are set even while blending is disabled, so they are already in
  // place when a later state enables it.
  state_.Enable(GlStateCache::kBlend, desc.enable);
  state_.BlendFunc(BlendFactor(desc.srcColor), BlendFactor(desc.destColor),
                   BlendFactor(desc.srcAlpha), BlendFactor(desc.destAlpha));
  state_.BlendEquation(BlendEquation(desc.colorOp), BlendEquation(desc.alphaOp));
  state_.ColorMask(desc.writeMask);
}

void GlDevice::ApplyDepthStencil(const GpuDepthStencilDesc& desc, uint32_t stencilRef) {
  depthDesc_ = desc;
  stencilRef_ = stencilRef;
  // The window's framebuffer has depth and stencil buffers of its own;
  // they are tested only while bound as the swap chain's depth buffer.
  const bool ours = !windowBound_ || windowDepthBound_;
  // With the window framebuffer bound but not its depth buffer, ours is false and the depth test
  // stays off even if depthEnable is set.
  state_.Enable(GlStateCache::kDepthTest, desc.depthEnable && ours);
  // The depth mask and function are set whatever the test's state, so they apply as soon as the
  // test is turned back on.
  state_.DepthMask(desc.depthWrite);
  state_.DepthFunc(Comparison(desc.depthFunc));
  state_.Enable(GlStateCache::kStencilTest, desc.stencilEnable && ours);
  state_.StencilMask(desc.stencilWriteMask);
  // Index 0 is the front face and 1 the back face. Both use the same reference and read mask.
  const GpuStencilFace* faces[] = {&desc.front, &desc.back};
  for (int32_t i = 0; i < 2; ++i) {
    state_.StencilFunc(i, Comparison(faces[i]->func), static_cast<GLint>(stencilRef),
                       desc.stencilReadMask);
    state_.StencilOp(i, StencilOp(faces[i]->fail), StencilOp(faces[i]->depthFail),
                     StencilOp(faces[i]->pass));
  }
}

void GlDevice::ApplyRasterizer(const GpuRasterizerDesc& desc) {
  rasterDesc_ = desc;
  state_.PolygonMode(desc.fill == GPU_FILL_WIREFRAME ? GL_LINE : GL_FILL);
  state_.Enable(GlStateCache::kCullFace, desc.cull != GPU_CULL_NONE);
  // The culled face is set only while culling is on; otherwise the previous face setting stays.
  if (desc.cull != GPU_CULL_NONE) state_.CullFace(desc.cull == GPU_CULL_FRONT ? GL_FRONT : GL_BACK);
  state_.Enable(GlStateCache::kScissorTest, desc.scissorEnable);
}
