// Drawing a surface's texture through the textured-quad routines; an id
// without a surface draws nothing.
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/views/screen/surface.h"

namespace {

// The rotation arrives in degrees and is passed on multiplied by this (pi / 180), so 90 degrees
// becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// An id with no surface draws nothing and reports nothing; only Surface_DrawPart reports a missing
// surface.
void Surface_Draw(int32_t id, float x, float y) {
  const CSurface* s = Surface_Find(id);
  if (s != nullptr) GR_Texture_Draw(s->texture, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float rotation,
                     uint32_t colour, float alpha) {
  const CSurface* s = Surface_Find(id);
  if (s == nullptr) return;
  // The 0, 0 origin puts the texture's top-left corner at (x, y), and rotation turns about that
  // corner.
  GR_Texture_DrawTransformed(s->texture, 0.0f, 0.0f, x, y, xscale, yscale,
                             rotation * kDegreesToRadians, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height,
                           uint32_t colour, float alpha) {
  const CSurface* s = Surface_Find(id);
  // The !(width > 0) form also rejects NaN, and a surface with zero width or height would
  // otherwise divide by zero in the scales below.
  if (s == nullptr || !(width > 0.0f) || !(height > 0.0f) || s->width < 1 || s->height <= 0) {
    return;
  }
  // The scale is the wanted size over the surface's size: a 64 x 32 surface stretched to 128 x 16
  // draws with xscale 2 and yscale 0.5.
  GR_Texture_DrawTransformed(s->texture, 0.0f, 0.0f, x, y, width / float(s->width),
                             height / float(s->height), 0.0f, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x,
                      float y, float xscale, float yscale, uint32_t colour, float alpha) {
  const CSurface* s = Surface_Find(id);
  if (s == nullptr) {
    // This is the one draw call here that reports the error and tells the caller whether anything
    // was drawn.
    VM_ReportError("Trying to use non-existing surface.");
    return false;
  }
  // The part is drawn unrotated; only DrawGeneral passes a rotation.
  GR_Texture_DrawPart(s->texture, left, top, width, height, x, y, xscale, yscale, 0.0f, colour,
                      alpha);
  return true;
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float rotation, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const CSurface* s = Surface_Find(id);
  if (s == nullptr) return;
  GR_Texture_DrawGeneral(s->texture, left, top, width, height, x, y, xscale, yscale,
                         rotation * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled,
                       bool vtiled, float left, float top, float width, float height,
                       uint32_t colour, float alpha) {
  const CSurface* s = Surface_Find(id);
  if (s == nullptr) return;
  // As in DrawExt, the origin is the texture's top-left corner.
  GR_Texture_DrawTiled(s->texture, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, left, top,
                       width, height, colour, alpha);
}
