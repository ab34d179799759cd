// Sprite drawing: the frame choice, culling against the visible rectangle,
// and the dispatch by kind to the textured quads or the nine-slice
// renderer, the vector body, or the skeleton (never culled).
#include <algorithm>
#include <cmath>

#include "runner/base/console.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/render/draw_states.h"
#include "runner/render/view_projection.h"
#include "runner/world/instances/instance.h"

namespace {

// Rotations arrive in degrees, but the page-entry and texture routines here take radians, so each
// one is multiplied by this once; for example, 90 degrees becomes about 1.5708.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// DrawPart, DrawGeneral, DrawPos and DrawTiled pass this text to VM_ReportError for a nine-slice
// sprite. They return without drawing anything, not even the plain frame.
const char kNineSliceRefused[] =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// Each bitmap road below checks this before it touches entries or frame_textures. A kind other
// than bitmap, vector or skeleton therefore passes through the drawing methods and draws nothing.
bool IsBitmap(const CSprite* sprite) { return sprite->kind == SPRITE_KIND_BITMAP; }

// A skeleton sprite's draw for the instance being drawn (null: the global
// as the caller left it).
void DrawSkeleton(CSprite* sprite, const CInstance* instance, float frame, float x, float y,
                  float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  // With no instance, SkeletonCurrentInstance is left as it is, so the draw uses whatever the
  // caller stored there.
  if (instance == nullptr) {
    g_SkeletonSpriteServices.draw(sprite, frame, x, y, xscale, yscale, angle, colour, alpha);
    return;
  }
  // The skeleton state the draw poses is the instance's own.
  SkeletonCurrentInstance = const_cast<CInstance*>(instance);
  // The global is set back to null straight after the draw. A later call with a null instance
  // therefore does not find this instance still in it.
  g_SkeletonSpriteServices.draw(sprite, frame, x, y, xscale, yscale, angle, colour, alpha);
  SkeletonCurrentInstance = nullptr;
}

}  // namespace

// Every draw road calls this when its page-entry or texture routine returns false. A sprite with a
// null name prints "<undefined>" instead.
void CSprite::ReportDrawFailure() const {
  DebugOutputConsole->Output("Error attempting to draw sprite %s\n",
                             name != nullptr ? name : "<undefined>");
}

// Tests a square of half-side radius around (x, y) against the view's local bounds. It returns
// true (skip the draw) only when the square lies wholly outside on one side. Skeleton sprites, and
// any sprite while ViewCullingOff is set, are never culled. For example, with local_left 0, x =
// -50 and radius 40, x + radius is -10 < 0, so the sprite is culled; with radius 60 it is 10 and
// the left test passes.
bool CSprite::Culled(float x, float y, float radius) const {
  if (kind == SPRITE_KIND_SKELETON || ViewCullingOff) return false;
  // The view bounds are refreshed before g_ViewState is read, so the test uses the view's current
  // rectangle.
  GR_D3D_UpdateViewBounds();
  const ViewState& view = g_ViewState;
  return y + radius < float(view.local_top) || y - radius > float(view.local_bottom) ||
         x + radius < float(view.local_left) || x - radius > float(view.local_right);
}

bool CSprite::DrawFrameTransformed(int32_t frame, float xorigin, float yorigin, float x, float y,
                                   float xscale, float yscale, float rotation, uint32_t colour,
                                   float alpha) {
  const float angle = rotation * kDegreesToRadians;
  // A sprite with page entries draws through its entry for the frame. Otherwise it draws through
  // its own frame texture, and -1 is passed when the frame lies beyond frame_textures. Callers in
  // this file wrap the frame into [0, frame_count) first.
  const bool drawn =
      entries != nullptr
          ? GR_PageEntry_DrawTransformed(entries[frame], xorigin, yorigin, x, y, xscale, yscale,
                                         angle, colour, alpha)
          : GR_Texture_DrawTransformed(frame < frame_texture_count ? frame_textures[frame] : -1,
                                       xorigin, yorigin, x, y, xscale, yscale, angle, colour,
                                       alpha);
  if (!drawn) ReportDrawFailure();
  return drawn;
}

void CSprite::Draw(int32_t frame, float x, float y) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_SPRITE_DRAW_SIMPLE);
  // A sprite with no frames draws nothing. This also keeps a zero count away from
  // Sprite_WrapFrame.
  if (frame_count < 1) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  // Skeleton sprites are handed over before culling and with no instance. They draw at scale 1,
  // angle 0, colour 0xFFFFFF and alpha 1.
  if (kind == SPRITE_KIND_SKELETON) {
    DrawSkeleton(this, nullptr, float(frame), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    return;
  }
  // Culling here uses the plain culling_radius, because this road never scales.
  if (Culled(x, y, float(culling_radius))) return;
  if (kind == SPRITE_KIND_VECTOR) {
    DrawVector(frame, float(x_origin), float(y_origin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    return;
  }
  if (!IsBitmap(this)) return;
  // The nine-slice road stretches to the sprite's own width and height, so the result keeps the
  // frame's normal size.
  if (NineSliceEnabled()) {
    nine_slice->Draw(x, y, float(width), float(height), 0.0f, 0xFFFFFF, 1.0f, frame, this);
    return;
  }
  // The origin is subtracted to find the top-left corner. For example, origin (16, 16) drawn at
  // (100, 50) puts the corner at (84, 34).
  const float left = x - float(x_origin);
  const float top = y - float(y_origin);
  const bool drawn =
      entries != nullptr
          ? GR_PageEntry_Draw(entries[frame], left, top)
          : GR_Texture_Draw(frame < frame_texture_count ? frame_textures[frame] : -1, left, top);
  if (!drawn) ReportDrawFailure();
}

void CSprite::DrawExt(float frame, float x, float y, float xscale, float yscale, float rotation,
                      uint32_t colour, float alpha) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_SPRITE_DRAW);
  if (frame_count < 1) return;
  // The skeleton receives the fractional frame as given. Every other kind uses its floor, below.
  if (kind == SPRITE_KIND_SKELETON) {
    DrawSkeleton(this, nullptr, frame, x, y, xscale, yscale, rotation, colour, alpha);
    return;
  }
  // floor rounds down, so 2.7 gives 2 and -0.5 gives -1 before wrapping. DrawInstance truncates
  // instead, which turns -0.5 into 0.
  const int32_t index = Sprite_WrapFrame(std::floor(double(frame)), frame_count);
  // The radius follows the larger absolute scale, and the absolute values keep a mirrored sprite
  // from getting a negative radius. For example, radius 20 with xscale -3 and yscale 0.5 gives
  // max(60, 10) = 60.
  const float radius =
      std::max(std::fabs(culling_radius * xscale), std::fabs(culling_radius * yscale));
  // While g_DrawStates.force_draw_depth is set, no culling is done here.
  if (!g_DrawStates.force_draw_depth && Culled(x, y, radius)) return;
  if (kind == SPRITE_KIND_VECTOR) {
    DrawVector(index, float(x_origin), float(y_origin), x, y, xscale, yscale, rotation, colour,
               alpha);
    return;
  }
  if (!IsBitmap(this)) return;
  if (NineSliceEnabled()) {
    // The nine-slice target is the sprite size times the scales, so 32×16 at (2, 3) becomes 64×48.
    // The rotation is passed still in degrees.
    nine_slice->Draw(x, y, width * xscale, height * yscale, rotation, colour, alpha, index,
                     this);
    return;
  }
  DrawFrameTransformed(index, float(x_origin), float(y_origin), x, y, xscale, yscale, rotation,
                       colour, alpha);
}

void CSprite::DrawInstance(const CInstance* instance) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_SPRITE_DRAW);
  const float xscale = instance->image_xscale;
  const float yscale = instance->image_yscale;
  // The skeleton gets the instance, so the instance's own skeleton state is posed. The image index
  // is passed unwrapped.
  if (kind == SPRITE_KIND_SKELETON) {
    DrawSkeleton(this, instance, instance->image_index, instance->x, instance->y, xscale, yscale,
                 instance->image_angle, instance->image_blend, instance->image_alpha);
    return;
  }
  const float radius =
      std::max(std::fabs(culling_radius * xscale), std::fabs(culling_radius * yscale));
  // Culling runs before the frame-count test here, the reverse of the order in DrawExt.
  if (!g_DrawStates.force_draw_depth && Culled(instance->x, instance->y, radius)) return;
  if (frame_count < 1) return;
  // The index is truncated toward zero: 3.9 gives 3 and -1.5 gives -1.
  const int32_t index = Sprite_WrapFrame(std::trunc(double(instance->image_index)), frame_count);
  if (kind == SPRITE_KIND_VECTOR) {
    DrawVector(index, float(x_origin), float(y_origin), instance->x, instance->y, xscale, yscale,
               instance->image_angle, instance->image_blend, instance->image_alpha);
    return;
  }
  if (!IsBitmap(this)) return;
  if (NineSliceEnabled()) {
    nine_slice->Draw(instance->x, instance->y, width * xscale, height * yscale,
                     instance->image_angle, instance->image_blend, instance->image_alpha, index,
                     this);
    return;
  }
  DrawFrameTransformed(index, float(x_origin), float(y_origin), instance->x, instance->y, xscale,
                       yscale, instance->image_angle, instance->image_blend,
                       instance->image_alpha);
}

// Draw's culling is the simple road's: the instance's place, unscaled.
void CSprite::DrawInstanceSimple(const CInstance* instance) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_SPRITE_DRAW_SIMPLE);
  if (frame_count < 1) return;
  // Even with the instance attached, the skeleton is drawn at scale 1, angle 0, colour 0xFFFFFF
  // and alpha 1.
  if (kind == SPRITE_KIND_SKELETON) {
    DrawSkeleton(this, instance, instance->image_index, instance->x, instance->y, 1.0f, 1.0f,
                 0.0f, 0xFFFFFF, 1.0f);
    return;
  }
  // Draw repeats the frame-count check and does its own culling. The instance therefore
  // contributes only its position and truncated index; its scale, angle, blend and alpha are not
  // applied.
  Draw(Sprite_WrapFrame(std::trunc(double(instance->image_index)), frame_count), instance->x,
       instance->y);
}

// The frame is fitted to a w×h box whose top-left corner is (x, y), so the origin passed is (0,
// 0). For example, a 32×16 sprite into a 64×64 box gets scales 2 and 4.
void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour,
                            float alpha) {
  // The negated comparisons also turn away NaN sizes. The width and height checks keep the
  // divisions at the end from dividing by zero.
  if (!(w > 0.0f) || !(h > 0.0f) || width < 1 || height < 1) return;
  if (frame_count < 1 || !IsBitmap(this)) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  if (NineSliceEnabled()) {
    nine_slice->Draw(x, y, w, h, 0.0f, colour, alpha, frame, this);
    return;
  }
  DrawFrameTransformed(frame, 0.0f, 0.0f, x, y, w / float(width), h / float(height), 0.0f, colour,
                       alpha);
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) {
  // There is no culling on this road, and the rotation is always 0.
  if (!IsBitmap(this) || frame_count < 1) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  // Nine-slice sprites raise a runtime error here instead of drawing the frame unsliced.
  if (NineSliceEnabled()) {
    VM_ReportError("%s", kNineSliceRefused);
    return;
  }
  const bool drawn =
      entries != nullptr
          ? GR_PageEntry_DrawPart(entries[frame], left, top, w, h, x, y, xscale, yscale, 0.0f,
                                  colour, alpha)
          : GR_Texture_DrawPart(frame < frame_texture_count ? frame_textures[frame] : -1, left,
                                top, w, h, x, y, xscale, yscale, 0.0f, colour, alpha);
  if (!drawn) ReportDrawFailure();
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x,
                          float y, float xscale, float yscale, float rotation, uint32_t c1,
                          uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (!IsBitmap(this) || frame_count < 1) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  // The part is culled by a circle around its rotated centre. The centre offset and the radius are
  // both multiplied by the larger of the two scales, taken as given.
  const float angle = rotation * kDegreesToRadians;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float m = std::max(xscale, yscale);
  // For a 40×30 part at angle 0 with m = 1, the centre is (x+20, y+15). At 90 degrees (c = 0, s =
  // 1) it is (x+15, y-20).
  const float cx = x + (c * w / 2.0f + s * h / 2.0f) * m;
  const float cy = y - (s * w / 2.0f - c * h / 2.0f) * m;
  // The radius is half the part's diagonal: a 40×30 part gives sqrt(1600+900)/2 = 25, times m.
  if (Culled(cx, cy, std::sqrt(w * w + h * h) * m / 2.0f)) return;
  // Culling comes before this check, so a culled nine-slice sprite reports no error.
  if (NineSliceEnabled()) {
    VM_ReportError("%s", kNineSliceRefused);
    return;
  }
  const bool drawn =
      entries != nullptr
          ? GR_PageEntry_DrawGeneral(entries[frame], left, top, w, h, x, y, xscale, yscale,
                                     angle, c1, c2, c3, c4, alpha)
          : GR_Texture_DrawGeneral(frame < frame_texture_count ? frame_textures[frame] : -1, left,
                                   top, w, h, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
  if (!drawn) ReportDrawFailure();
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
                      float x4, float y4, uint32_t colour, float alpha) {
  // Skeletons are excluded here, but vector sprites are not; they pass on to the entries test.
  if (frame_count < 1 || kind == SPRITE_KIND_SKELETON) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  if (NineSliceEnabled()) {
    VM_ReportError("%s", kNineSliceRefused);
    return;
  }
  // Only the page-entry road exists here. Without entries, nothing is drawn and no failure is
  // reported.
  if (entries == nullptr) return;
  if (!GR_PageEntry_DrawCorners(entries[frame], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) {
    ReportDrawFailure();
  }
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled,
                        bool vtiled, float left, float top, float w, float h, uint32_t colour,
                        float alpha) {
  // Vector sprites take their own tiled road with the frame unwrapped. That is why the frame-count
  // test is repeated inside this condition.
  if (kind == SPRITE_KIND_VECTOR && frame_count >= 1) {
    DrawVectorTiled(frame, x, y, xscale, yscale, htiled, vtiled, left, top, w, h, colour, alpha);
    return;
  }
  if (frame_count < 1 || !IsBitmap(this)) return;
  frame = Sprite_WrapFrame(frame, frame_count);
  if (NineSliceEnabled()) {
    VM_ReportError("%s", kNineSliceRefused);
    return;
  }
  // Only the texture call receives left, top, w and h; the page-entry call tiles from the origin
  // and scales alone.
  const bool drawn =
      entries != nullptr
          ? GR_PageEntry_DrawTiled(entries[frame], float(x_origin), float(y_origin), x, y, xscale,
                                   yscale, htiled, vtiled, colour, alpha)
          : GR_Texture_DrawTiled(frame < frame_texture_count ? frame_textures[frame] : -1,
                                 float(x_origin), float(y_origin), x, y, xscale, yscale, htiled,
                                 vtiled, left, top, w, h, colour, alpha);
  if (!drawn) ReportDrawFailure();
}
