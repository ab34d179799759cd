// The bounding box of an instance and the instance-overlap test of the
// collision ladder.
#include "runner/instances/instance.h"

namespace {

// Toward zero; a NaN or a value outside the 32-bit range gives 0.
int32_t Truncate(float v) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return 0;
  return int32_t(v);
}

}  // namespace

// No sprite table is loaded yet, so no mask sprite exists: the box is the
// one pixel at the position, and the collision tree is not told.
void CInstance::ComputeBoundingBox(bool /*update_tree*/) {
  bbox_left = bbox_right = Truncate(x);
  bbox_top = bbox_bottom = Truncate(y);
  instance_flags &= ~(INSTANCE_FLAG_PRECISE_BOX | INSTANCE_FLAG_BBOX_DIRTY);
}

// The bounds are inclusive pixels.
bool CInstance::CollisionInstance(CInstance* other, bool /*precise*/, bool refresh) {
  if (other == this || ((instance_flags | other->instance_flags) & INSTANCE_FLAG_DELETED) != 0) {
    return false;
  }
  if (refresh) {
    if ((other->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) other->ComputeBoundingBox(true);
    if ((instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) ComputeBoundingBox(true);
  }
  if (!(other->bbox_left < bbox_right + 1 && other->bbox_right >= bbox_left &&
        other->bbox_top < bbox_bottom + 1 && other->bbox_bottom >= bbox_top)) {
    return false;
  }
  // Both mask sprites must exist with frames. No sprite table is loaded
  // yet, so no instance has one.
  return false;
}
