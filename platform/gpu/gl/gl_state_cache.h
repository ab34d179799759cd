// The OpenGL state the device's context holds, as far as the device sets it:
// a call that would set what the context holds already is left out. Drivers
// revalidate their state on such calls even when nothing changed, and a
// frame sets much of its state again (the clears and copies put back what
// they changed, the runner's state objects are bound anew).
// Every call of these kinds goes through here, or the record goes stale. A
// device made anew has a new record, whose first call of each kind reaches
// the context.
#pragma once

#include <cstdint>

#include "platform/gpu/gl/gl_api.h"

class GlStateCache {
 public:
  enum Cap : uint32_t { kBlend, kDepthTest, kStencilTest, kCullFace, kScissorTest, kCapCount };
  // Binding points of uniform blocks: vertex slots, then the pixel slots
  // from their own base.
  static constexpr int32_t kUniformBindings = 32;
  static constexpr int32_t kTextureUnits = 16;

  explicit GlStateCache(const GlApi& gl) : gl_(gl) {}

  void Enable(Cap cap, bool on);
  void ColorMask(uint8_t mask);  // GPU_WRITE_* bits
  void DepthMask(bool write);
  void StencilMask(GLuint mask);
  void BlendFunc(GLenum srcColour, GLenum destColour, GLenum srcAlpha, GLenum destAlpha);
  void BlendEquation(GLenum colour, GLenum alpha);
  void BlendColor(const float rgba[4]);
  void DepthFunc(GLenum func);
  // face 0 is the front, 1 the back.
  void StencilFunc(int32_t face, GLenum func, GLint ref, GLuint mask);
  void StencilOp(int32_t face, GLenum fail, GLenum depthFail, GLenum pass);
  void PolygonMode(GLenum mode);
  void CullFace(GLenum face);
  void FrontFace(GLenum face);
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
  void DepthRange(float near, float far);
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
  // GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER.
  void BindFramebuffer(GLenum target, GLuint framebuffer);
  void BindUniformBuffer(GLuint index, GLuint buffer);
  // The texture of a unit's GL_TEXTURE_2D and GL_TEXTURE_2D_MULTISAMPLE
  // binding points; the active unit is the scratch unit before and after.
  void BindTextures(int32_t unit, GLuint plain, GLuint multisampled, GLenum scratchUnit);

  // The context unbinds a deleted object from every binding point; a name
  // made again later is then no longer bound.
  void BufferDeleted(GLuint buffer);
  void TextureDeleted(GLuint texture);

 private:
  enum Known : uint32_t {
    kColorMask = 1u << kCapCount,
    kDepthMask = kColorMask << 1,
    kStencilMask = kColorMask << 2,
    kBlendFunc = kColorMask << 3,
    kBlendEquation = kColorMask << 4,
    kBlendColor = kColorMask << 5,
    kDepthFunc = kColorMask << 6,
    kStencilFunc = kColorMask << 7,  // and the next bit: back faces
    kStencilOp = kColorMask << 9,    // and the next bit: back faces
    kPolygonMode = kColorMask << 11,
    kCullFaceMode = kColorMask << 12,
    kFrontFace = kColorMask << 13,
    kViewport = kColorMask << 14,
    kDepthRange = kColorMask << 15,
    kScissor = kColorMask << 16,
    kDrawFramebuffer = kColorMask << 17,
    kReadFramebuffer = kColorMask << 18,
  };

  bool Holds(uint32_t bit) const { return (known_ & bit) != 0; }
  template <typename T>
  bool Takes(uint32_t bit, T* held, T value);

  const GlApi& gl_;
  uint32_t known_ = 0;
  uint32_t enabled_ = 0;  // bit per Cap
  uint8_t colorMask_ = 0;
  bool depthMask_ = false;
  GLuint stencilMask_ = 0;
  GLenum blendFunc_[4] = {};
  GLenum blendEquation_[2] = {};
  float blendColor_[4] = {};
  GLenum depthFunc_ = 0;
  struct StencilFace {
    GLenum func;
    GLint ref;
    GLuint mask;
    GLenum ops[3];
  };
  StencilFace stencil_[2] = {};
  GLenum polygonMode_ = 0;
  GLenum cullFace_ = 0;
  GLenum frontFace_ = 0;
  GLint viewport_[4] = {};
  float depthRange_[2] = {};
  GLint scissor_[4] = {};
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  // Bindings not known are marked here and in the texture units below.
  uint32_t uniformKnown_ = 0;
  GLuint uniformBuffers_[kUniformBindings] = {};
  uint32_t texturesKnown_ = 0;
  GLuint textures_[kTextureUnits][2] = {};
};
