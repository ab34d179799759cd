// The bounding box of an instance: one pixel at its position without a
// mask sprite, else the mask sprite's box placed, scaled and rotated; for
// a skeleton, the box of its posed bounds.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/base/profiler.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/pixel_rounding.h"
#include "runner/world/instances/rtree.h"
#include "runner/world/instances/skeleton_services.h"

namespace {

// A bound one less, wrapping rather than overflowing at the 32-bit edge.
int32_t Before(int32_t v) { return int32_t(uint32_t(v) - 1u); }

}  // namespace

bool CInstance::GetMaskSprite(InstanceSprite* out) const {
  return g_InstanceSpriteServices.find(MaskSpriteIndex(), out);
}

void CInstance::ComputeBoundingBox(bool update_tree) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_COMPUTE_BOUNDING_BOX);
  const RTreeBox old{bbox_left, bbox_top, bbox_right, bbox_bottom};
  InstanceSprite s;
  if (!GetMaskSprite(&s)) {
    bbox_left = bbox_right = Pixel_Truncate(x);
    bbox_top = bbox_bottom = Pixel_Truncate(y);
    instance_flags &= ~(INSTANCE_FLAG_PRECISE_BOX | INSTANCE_FLAG_BBOX_DIRTY);
    return;
  }
  // Sprite boxes come from the data file: differences in double cannot
  // overflow.
  const double xs = image_xscale;
  const double ys = image_yscale;
  if (image_angle == 0.0f) {
    const double w = double(s.bbox_right) - s.bbox_left + 1.0;
    const double h = double(s.bbox_bottom) - s.bbox_top + 1.0;
    int32_t left = Pixel_Nearest((double(s.bbox_left) - s.x_origin) * xs + x);
    int32_t right = Pixel_Nearest(w * xs + left);
    if (left > right) std::swap(left, right);
    int32_t top = Pixel_Nearest((double(s.bbox_top) - s.y_origin) * ys + y);
    int32_t bottom = Pixel_Nearest(h * ys + top);
    if (top > bottom) std::swap(top, bottom);
    bbox_left = left;
    bbox_right = Before(right);
    bbox_top = top;
    bbox_bottom = Before(bottom);
  } else {
    // A local point (u, v) lands at (x + c·u + s·v, y − s·u + c·v): the
    // angle turns counter-clockwise on screen.
    const double x0 = (double(std::min(s.bbox_left, s.bbox_right)) - s.x_origin) * xs;
    const double x1 = (double(std::max(s.bbox_left, s.bbox_right)) - s.x_origin + 1.0) * xs;
    const double y0 = (double(std::min(s.bbox_top, s.bbox_bottom)) - s.y_origin) * ys;
    const double y1 = (double(std::max(s.bbox_top, s.bbox_bottom)) - s.y_origin + 1.0) * ys;
    const double radians = double(image_angle) * 3.1415927 / 180.0;
    const double c = std::cos(radians);
    const double n = std::sin(radians);
    bbox_left = Pixel_Nearest(x + std::min(c * x0, c * x1) + std::min(n * y0, n * y1));
    bbox_right = Before(Pixel_Nearest(x + std::max(c * x0, c * x1) + std::max(n * y0, n * y1)));
    bbox_top = Pixel_Nearest(y + std::min(c * y0, c * y1) - std::max(n * x0, n * x1));
    bbox_bottom = Before(Pixel_Nearest(y + std::max(c * y0, c * y1) - std::min(n * x0, n * x1)));
  }
  instance_flags = s.precise ? instance_flags | INSTANCE_FLAG_PRECISE_BOX
                             : instance_flags & ~INSTANCE_FLAG_PRECISE_BOX;
  instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
  if (update_tree) CollisionTree_UpdateEntry(this, old);
}

bool CInstance::TakeSkeletonBox() {
  if (GetSkeletonInstance() == nullptr) return false;
  int32_t box[4];
  if (!g_InstanceSkeletonServices.bounding_box(this, box)) return false;
  bbox_left = box[0];
  bbox_top = box[1];
  bbox_right = box[2];
  bbox_bottom = box[3];
  instance_flags = (instance_flags | INSTANCE_FLAG_PRECISE_BOX) & ~INSTANCE_FLAG_BBOX_DIRTY;
  return true;
}
