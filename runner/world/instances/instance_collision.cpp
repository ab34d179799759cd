// The collision ladder of one instance: its integer bounding box first,
// then the rotated mask rectangle for sprites of that kind, and last, when
// the caller asks for precision and the sprite has masks, the mask pixels
// (the sprite's own tests, through the instances' sprite services) or the
// posed skeleton's bounds (through the skeleton services).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "runner/base/profiler.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/mask_quad.h"
#include "runner/world/instances/pixel_rounding.h"
#include "runner/world/instances/skeleton_services.h"

namespace {

void Refresh(CInstance* i) {
  if ((i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
}

// Every test starts here: a skeleton is posed and gives the box when it
// can; any other box out of date is recomputed. True with a skeleton state.
bool PoseAndRefresh(CInstance* i) {
  const bool skeletal = i->GetSkeletonInstance() != nullptr;
  if (skeletal) i->TakeSkeletonBox();
  Refresh(i);
  return skeletal;
}

bool Deleted(const CInstance* i) { return (i->instance_flags & INSTANCE_FLAG_DELETED) != 0; }

bool PreciseBox(const CInstance* i) {
  return (i->instance_flags & INSTANCE_FLAG_PRECISE_BOX) != 0;
}

// The mask sprite, which must exist with frames for any hit.
bool HasFrames(const CInstance* i, InstanceSprite* s) {
  return i->GetMaskSprite(s) && s->frame_count > 0;
}

MaskPlacement PlacementOf(const CInstance* i) {
  return {i->image_index,    Pixel_Nearest(i->x), Pixel_Nearest(i->y), i->image_xscale,
          i->image_yscale,   i->image_angle,      i->bbox_left,        i->bbox_top,
          i->bbox_right,     i->bbox_bottom};
}

// The box misses the rectangle spanned by the two corners (bounds
// inclusive, so the box's far edges reach one pixel on).
bool BoxMisses(const CInstance* i, float x1, float y1, float x2, float y2) {
  return double(std::min(x1, x2)) >= double(i->bbox_right) + 1.0 ||
         double(i->bbox_left) > std::max(x1, x2) ||
         double(std::min(y1, y2)) >= double(i->bbox_bottom) + 1.0 ||
         double(i->bbox_top) > std::max(y1, y2);
}

// One axis of the ellipse test. A radius of 0 (a rounded extent of one
// pixel) keeps only the centre line rather than dividing by it.
double AxisTerm(double d, double r) {
  if (r == 0.0) return d == 0.0 ? 0.0 : INFINITY;
  return (d / r) * (d / r);
}

}  // namespace

bool CInstance::CollisionPoint(float px, float py, bool precise) {
  const bool skeletal = PoseAndRefresh(this);
  if (double(px) >= double(bbox_right) + 1.0 || double(px) < double(bbox_left) ||
      double(py) >= double(bbox_bottom) + 1.0 || double(py) < double(bbox_top) || Deleted(this)) {
    return false;
  }
  InstanceSprite s;
  if (!HasFrames(this, &s)) return false;
  if (s.rotated_rectangle && !QuadContainsPoint(px, py)) return false;
  // The sprite's own kind decides here, whatever the box flag says.
  if (!(precise && s.precise)) return true;
  if (skeletal) return g_InstanceSkeletonServices.point(this, px, py);
  return g_InstanceSpriteServices.point(MaskSpriteIndex(), PlacementOf(this), Pixel_Nearest(px),
                                        Pixel_Nearest(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  const bool skeletal = PoseAndRefresh(this);
  if (BoxMisses(this, x1, y1, x2, y2) || Deleted(this)) return false;
  InstanceSprite s;
  if (!HasFrames(this, &s)) return false;
  if (s.rotated_rectangle && !QuadOverlapsRectangle(x1, y1, x2, y2)) return false;
  if (!(precise && PreciseBox(this))) return true;
  if (skeletal) return g_InstanceSkeletonServices.rectangle(this, x1, y1, x2, y2);
  return g_InstanceSpriteServices.rectangle(
      MaskSpriteIndex(), PlacementOf(this), Pixel_Nearest(std::min(x1, x2)),
      Pixel_Nearest(std::min(y1, y2)), Pixel_Nearest(std::max(x1, x2)),
      Pixel_Nearest(std::max(y1, y2)));
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  const bool skeletal = PoseAndRefresh(this);
  if (BoxMisses(this, x1, y1, x2, y2) || Deleted(this)) return false;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Clipped to the box's columns; x2 - x1 stays 0 or more, as the box
  // meets the segment's column range.
  const auto left = float(bbox_left);
  const float right = float(bbox_right) + 1.0f;
  if (left > x1) {
    y1 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (left - x1);
    x1 = left;
  }
  if (right < x2) {
    y2 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (right - x2);
    x2 = right;
  }
  const auto top = float(bbox_top);
  const float below = float(bbox_bottom) + 1.0f;
  if ((y1 < top && y2 < top) || (y1 >= below && y2 >= below)) return false;
  InstanceSprite s;
  if (!HasFrames(this, &s)) return false;
  if (s.rotated_rectangle && !QuadOverlapsLine(x1, y1, x2, y2)) return false;
  if (!(precise && PreciseBox(this))) return true;
  if (skeletal) return g_InstanceSkeletonServices.line(this, x1, y1, x2, y2);
  return g_InstanceSpriteServices.line(MaskSpriteIndex(), PlacementOf(this), Pixel_Nearest(x1),
                                       Pixel_Nearest(y1), Pixel_Nearest(x2), Pixel_Nearest(y2));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  const bool skeletal = PoseAndRefresh(this);
  if (BoxMisses(this, x1, y1, x2, y2) || Deleted(this)) return false;
  if (Pixel_Nearest(x1) == Pixel_Nearest(x2) || Pixel_Nearest(y1) == Pixel_Nearest(y2)) {
    return CollisionRectangle(x1, y1, x2, y2, precise);
  }
  const int32_t mx = Pixel_Nearest(std::min(x1, x2));
  const int32_t my = Pixel_Nearest(std::min(y1, y2));
  const int32_t big_x = Pixel_Nearest(std::max(x1, x2));
  const int32_t big_y = Pixel_Nearest(std::max(y1, y2));
  const double centre_x = (double(x1) + x2) * 0.5;
  const double centre_y = (double(y1) + y2) * 0.5;
  const bool beside = centre_x < bbox_left || centre_x > bbox_right;
  const bool above_or_below = centre_y < bbox_top || centre_y > bbox_bottom;
  if (beside && above_or_below) {
    // The box lies off a corner of the ellipse's rectangle: one of its
    // corners must be inside the ellipse.
    const int64_t cx = (int64_t(mx) + big_x) / 2;
    const int64_t rx = (int64_t(big_x) - mx) / 2;
    const int64_t cy = (int64_t(my) + big_y) / 2;
    const int64_t ry = (int64_t(big_y) - my) / 2;
    const int32_t corners[4][2] = {{bbox_left, bbox_top},
                                   {bbox_left, bbox_bottom},
                                   {bbox_right, bbox_top},
                                   {bbox_right, bbox_bottom}};
    bool inside = false;
    for (const auto& c : corners) {
      if (AxisTerm(double(c[0] - cx), double(rx)) + AxisTerm(double(c[1] - cy), double(ry)) <=
          1.0) {
        inside = true;
        break;
      }
    }
    if (!inside) return false;
  }
  InstanceSprite s;
  if (!HasFrames(this, &s)) return false;
  if (s.rotated_rectangle && !QuadOverlapsEllipse(x1, y1, x2, y2)) return false;
  if (!(precise && PreciseBox(this))) return true;
  if (skeletal) return g_InstanceSkeletonServices.ellipse(this, mx, my, big_x, big_y);
  return g_InstanceSpriteServices.ellipse(MaskSpriteIndex(), PlacementOf(this), mx, my, big_x,
                                          big_y);
}

bool CInstance::CollisionInstance(CInstance* other, bool precise, bool refresh) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_COLLISION_INSTANCE);
  if (other == this || Deleted(this) || Deleted(other)) return false;
  // A skeleton without a mask of its own answers with its bounds.
  if (mask_index < 0 && GetSkeletonInstance() != nullptr) {
    return CollisionSkeleton(this, other, precise);
  }
  if (other->mask_index < 0 && other->GetSkeletonInstance() != nullptr) {
    return CollisionSkeleton(other, this, precise);
  }
  if (refresh) {
    Refresh(other);
    Refresh(this);
  }
  if (!(other->bbox_left < int64_t(bbox_right) + 1 && other->bbox_right >= bbox_left &&
        other->bbox_top < int64_t(bbox_bottom) + 1 && other->bbox_bottom >= bbox_top)) {
    return false;
  }
  InstanceSprite a;
  InstanceSprite b;
  if (!HasFrames(this, &a) || !HasFrames(other, &b)) return false;
  const bool exact = precise && (a.precise || b.precise);
  if ((a.rotated_rectangle || b.rotated_rectangle || exact) && !QuadOverlapsInstance(other)) {
    return false;
  }
  if (!exact) return true;
  return g_InstanceSpriteServices.overlap(MaskSpriteIndex(), PlacementOf(this),
                                          other->MaskSpriteIndex(), PlacementOf(other));
}

bool CInstance::CollisionSkeleton(CInstance* a, CInstance* b, bool precise) {
  PoseAndRefresh(a);
  const bool b_skeletal = PoseAndRefresh(b);
  if (!(b->bbox_left < int64_t(a->bbox_right) + 1 && b->bbox_right >= a->bbox_left &&
        b->bbox_top < int64_t(a->bbox_bottom) + 1 && b->bbox_bottom >= a->bbox_top)) {
    return false;
  }
  InstanceSprite sb;
  if (!HasFrames(b, &sb)) return false;
  InstanceSprite sa;
  const bool a_precise = g_InstanceSpriteServices.find(a->sprite_index, &sa) && sa.precise;
  if (!precise || !(a_precise || sb.precise)) return true;
  return b_skeletal ? g_InstanceSkeletonServices.skeleton(a, b)
                    : g_InstanceSkeletonServices.mask(a, b);
}

// Local (u, v) goes to (X + c·u − s·v, Y + s·u + c·v) with θ = −angle and
// the position taken half a pixel up and left.
MaskQuad CInstance::GetMaskQuad() const {
  MaskQuad quad{};
  InstanceSprite s;
  if (!GetMaskSprite(&s)) return quad;
  const double x0 = (double(std::min(s.bbox_left, s.bbox_right)) - s.x_origin) * image_xscale;
  const double x1 =
      (double(std::max(s.bbox_left, s.bbox_right)) - s.x_origin + 1.0) * image_xscale;
  const double y0 = (double(std::min(s.bbox_top, s.bbox_bottom)) - s.y_origin) * image_yscale;
  const double y1 =
      (double(std::max(s.bbox_top, s.bbox_bottom)) - s.y_origin + 1.0) * image_yscale;
  const double theta = -double(image_angle) * 3.1415927 / 180.0;
  const double c = std::cos(theta);
  const double n = std::sin(theta);
  const double X = double(x) - 0.5;
  const double Y = double(y) - 0.5;
  const double local[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) {
    const double u = local[k][0];
    const double v = local[k][1];
    quad.corners[k] = {X + c * u - n * v, Y + n * u + c * v};
  }
  return quad;
}

bool CInstance::QuadOverlapsInstance(const CInstance* other) const {
  return GetMaskQuad().OverlapsQuad(other->GetMaskQuad());
}

bool CInstance::QuadOverlapsRectangle(float x1, float y1, float x2, float y2) const {
  const MaskQuad rectangle{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
  return GetMaskQuad().OverlapsQuad(rectangle);
}

bool CInstance::QuadOverlapsEllipse(float x1, float y1, float x2, float y2) const {
  return GetMaskQuad().OverlapsEllipse((double(x1) + x2) * 0.5, (double(y1) + y2) * 0.5,
                                       (double(x2) - x1) * 0.5, (double(y2) - y1) * 0.5);
}

bool CInstance::QuadOverlapsLine(float x1, float y1, float x2, float y2) const {
  return GetMaskQuad().OverlapsSegment(x1, y1, x2, y2);
}

bool CInstance::QuadContainsPoint(float px, float py) const {
  return GetMaskQuad().ContainsPoint(px, py);
}
