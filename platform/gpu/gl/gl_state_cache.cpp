// The record of the context's state and the calls it lets through.
#include "platform/gpu/gl/gl_state_cache.h"

#include <bit>

#include "platform/gpu/gpu_types.h"

namespace {

// The order must follow the Cap enum: Enable uses the cap both as the index here and as its bit,
// so kScissorTest (4) sends GL_SCISSOR_TEST and uses bit 0x10 of known_ and enabled_.
constexpr GLenum kCaps[GlStateCache::kCapCount] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                                   GL_CULL_FACE, GL_SCISSOR_TEST};
// Indexed by the face argument, 0 or 1, the same number that picks the front or back bit of the
// stencil records.
constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};

// Floats by their bits: the same bits set the same state.
bool SameFloats(const float* a, const float* b, int32_t count) {
  // Bit patterns, not ==: 0.0f and -0.0f differ here, so a change of sign still reaches the
  // context, and a held NaN matches the same NaN, which == would never report.
  for (int32_t i = 0; i < count; ++i) {
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  }
  return true;
}

// Stores the box and says whether it differed from what was held.
bool ChangeBox(GLint* box, GLint x, GLint y, GLsizei width, GLsizei height) {
  const GLint wanted[4] = {x, y, width, height};
  bool changed = false;
  for (int32_t i = 0; i < 4; ++i) {
    // No early exit: every element is compared and stored, so the box ends holding the wanted
    // values whatever is found first.
    changed |= box[i] != wanted[i];
    box[i] = wanted[i];
  }
  return changed;
}

}  // namespace

// Records the value and says whether the context must be told: not when
// the record already holds it.
template <typename T>
bool GlStateCache::Takes(uint32_t bit, T* held, T value) {
  // An unknown bit always lets the value through, even when it equals the zero the field started
  // with, so the first call of each kind reaches the context.
  if (Holds(bit) && *held == value) return false;
  *held = value;
  known_ |= bit;
  return true;
}

void GlStateCache::Enable(Cap cap, bool on) {
  const uint32_t bit = 1u << cap;
  // Skipped only when the cap is known and its enabled_ bit already equals on; otherwise the call
  // is made and both records are updated.
  if (Holds(bit) && ((enabled_ & bit) != 0) == on) return;
  if (on) {
    gl_.Enable(kCaps[cap]);
    enabled_ |= bit;
  } else {
    gl_.Disable(kCaps[cap]);
    enabled_ &= ~bit;
  }
  known_ |= bit;
}

void GlStateCache::ColorMask(uint8_t mask) {
  // Takes has stored the mask already; the call then turns its GPU_WRITE_* bits into the four
  // booleans.
  if (!Takes(kColorMask, &colorMask_, mask)) return;
  gl_.ColorMask((mask & GPU_WRITE_RED) != 0, (mask & GPU_WRITE_GREEN) != 0,
                (mask & GPU_WRITE_BLUE) != 0, (mask & GPU_WRITE_ALPHA) != 0);
}

void GlStateCache::DepthMask(bool write) {
  if (Takes(kDepthMask, &depthMask_, write)) gl_.DepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlStateCache::StencilMask(GLuint mask) {
  if (Takes(kStencilMask, &stencilMask_, mask)) gl_.StencilMask(mask);
}

void GlStateCache::BlendFunc(GLenum srcColour, GLenum destColour, GLenum srcAlpha,
                             GLenum destAlpha) {
  const GLenum wanted[4] = {srcColour, destColour, srcAlpha, destAlpha};
  // All four factors must match the held ones; the record is written only after the call.
  if (Holds(kBlendFunc) && wanted[0] == blendFunc_[0] && wanted[1] == blendFunc_[1] &&
      wanted[2] == blendFunc_[2] && wanted[3] == blendFunc_[3]) {
    return;
  }
  gl_.BlendFuncSeparate(srcColour, destColour, srcAlpha, destAlpha);
  for (int32_t i = 0; i < 4; ++i) blendFunc_[i] = wanted[i];
  known_ |= kBlendFunc;
}

void GlStateCache::BlendEquation(GLenum colour, GLenum alpha) {
  if (Holds(kBlendEquation) && blendEquation_[0] == colour && blendEquation_[1] == alpha) return;
  gl_.BlendEquationSeparate(colour, alpha);
  blendEquation_[0] = colour;
  blendEquation_[1] = alpha;
  known_ |= kBlendEquation;
}

void GlStateCache::BlendColor(const float rgba[4]) {
  if (Holds(kBlendColor) && SameFloats(blendColor_, rgba, 4)) return;
  gl_.BlendColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  for (int32_t i = 0; i < 4; ++i) blendColor_[i] = rgba[i];
  known_ |= kBlendColor;
}

void GlStateCache::DepthFunc(GLenum func) {
  if (Takes(kDepthFunc, &depthFunc_, func)) gl_.DepthFunc(func);
}

void GlStateCache::StencilFunc(int32_t face, GLenum func, GLint ref, GLuint mask) {
  // For the back face (1) this is the next bit up, which the Known enum leaves free by starting
  // kStencilOp two bits above kStencilFunc; a face other than 0 or 1 would reach other records.
  const uint32_t bit = kStencilFunc << face;
  StencilFace& held = stencil_[face];
  if (Holds(bit) && held.func == func && held.ref == ref && held.mask == mask) return;
  gl_.StencilFuncSeparate(kFaces[face], func, ref, mask);
  held.func = func;
  held.ref = ref;
  held.mask = mask;
  known_ |= bit;
}

void GlStateCache::StencilOp(int32_t face, GLenum fail, GLenum depthFail, GLenum pass) {
  const uint32_t bit = kStencilOp << face;
  StencilFace& held = stencil_[face];
  if (Holds(bit) && held.ops[0] == fail && held.ops[1] == depthFail && held.ops[2] == pass) {
    return;
  }
  gl_.StencilOpSeparate(kFaces[face], fail, depthFail, pass);
  held.ops[0] = fail;
  held.ops[1] = depthFail;
  held.ops[2] = pass;
  known_ |= bit;
}

void GlStateCache::PolygonMode(GLenum mode) {
  if (Takes(kPolygonMode, &polygonMode_, mode)) gl_.PolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlStateCache::CullFace(GLenum face) {
  if (Takes(kCullFaceMode, &cullFace_, face)) gl_.CullFace(face);
}

void GlStateCache::FrontFace(GLenum face) {
  if (Takes(kFrontFace, &frontFace_, face)) gl_.FrontFace(face);
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // The box is stored before the known check, so the record is right even when this first call
  // goes through unconditionally.
  const bool changed = ChangeBox(viewport_, x, y, width, height);
  if (Holds(kViewport) && !changed) return;
  gl_.Viewport(x, y, width, height);
  known_ |= kViewport;
}

void GlStateCache::DepthRange(float near, float far) {
  const float wanted[2] = {near, far};
  if (Holds(kDepthRange) && SameFloats(depthRange_, wanted, 2)) return;
  gl_.DepthRange(near, far);
  depthRange_[0] = near;
  depthRange_[1] = far;
  known_ |= kDepthRange;
}

void GlStateCache::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  const bool changed = ChangeBox(scissor_, x, y, width, height);
  if (Holds(kScissor) && !changed) return;
  gl_.Scissor(x, y, width, height);
  known_ |= kScissor;
}

void GlStateCache::BindFramebuffer(GLenum target, GLuint framebuffer) {
  // Any target other than GL_DRAW_FRAMEBUFFER is recorded as the read binding.
  const bool draw = target == GL_DRAW_FRAMEBUFFER;
  const uint32_t bit = draw ? kDrawFramebuffer : kReadFramebuffer;
  GLuint* held = draw ? &drawFramebuffer_ : &readFramebuffer_;
  if (Takes(bit, held, framebuffer)) gl_.BindFramebuffer(target, framebuffer);
}

void GlStateCache::BindUniformBuffer(GLuint index, GLuint buffer) {
  // The index must be below kUniformBindings (32), both for this shift and for the array.
  const uint32_t bit = 1u << index;
  if ((uniformKnown_ & bit) != 0 && uniformBuffers_[index] == buffer) return;
  gl_.BindBufferBase(GL_UNIFORM_BUFFER, index, buffer);
  uniformBuffers_[index] = buffer;
  uniformKnown_ |= bit;
}

void GlStateCache::BindTextures(int32_t unit, GLuint plain, GLuint multisampled,
                                GLenum scratchUnit) {
  const uint32_t bit = 1u << unit;
  GLuint* held = textures_[unit];
  const bool known = (texturesKnown_ & bit) != 0;
  // Only when the unit is known and both names match is the call skipped; an unknown unit rebinds
  // both binding points.
  if (known && held[0] == plain && held[1] == multisampled) return;
  gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  if (!known || held[0] != plain) gl_.BindTexture(GL_TEXTURE_2D, plain);
  if (!known || held[1] != multisampled) gl_.BindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampled);
  // Set back without checking, so the active unit is the scratch unit on return whether zero, one
  // or two binds were made.
  gl_.ActiveTexture(scratchUnit);
  held[0] = plain;
  held[1] = multisampled;
  texturesKnown_ |= bit;
}

// Whether the context reset the binding or not, the next bind goes through.
void GlStateCache::BufferDeleted(GLuint buffer) {
  // Only the known bit is cleared, not the stored name, so a later bind of any name to this index,
  // the same one made again included, is sent.
  for (int32_t index = 0; index < kUniformBindings; ++index) {
    if (uniformBuffers_[index] == buffer) uniformKnown_ &= ~(1u << index);
  }
}

void GlStateCache::TextureDeleted(GLuint texture) {
  for (int32_t unit = 0; unit < kTextureUnits; ++unit) {
    // A match in either binding point forgets the whole unit, and its next BindTextures call
    // rebinds both points.
    if (textures_[unit][0] == texture || textures_[unit][1] == texture) {
      texturesKnown_ &= ~(1u << unit);
    }
  }
}
