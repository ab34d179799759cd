// The instance setters that do more than store a value: every change of
// place or shape marks the bounding box out of date, and the image values
// keep the simple-draw flag right.
#include <cmath>

#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/sequence_image_services.h"
#include "runner/world/instances/skeleton_services.h"

void CInstance::SetPosition(float new_x, float new_y) {
  // A skeleton's bounds move with its pose, so its box is always redone.
  if (new_x == x && new_y == y && GetSkeletonInstance() == nullptr) return;
  MarkBoundingBoxDirty();
  x = new_x;
  y = new_y;
}

// A NaN never equals the old value, so it always counts as a change.
void CInstance::SetImageAngle(float angle) {
  if (angle == image_angle) return;
  image_angle = angle;
  UpdateSimpleDrawFlag();
  MarkBoundingBoxDirty();
}

void CInstance::SetImageXScale(float scale) {
  if (scale == image_xscale) return;
  image_xscale = scale;
  UpdateSimpleDrawFlag();
  MarkBoundingBoxDirty();
}

void CInstance::SetImageYScale(float scale) {
  if (scale == image_yscale) return;
  image_yscale = scale;
  UpdateSimpleDrawFlag();
  MarkBoundingBoxDirty();
}

void CInstance::UpdateSimpleDrawFlag() {
  const bool simple = image_xscale == 1.0f && image_yscale == 1.0f && image_angle == 0.0f &&
                      image_blend == 0xFFFFFF && image_alpha == 1.0f;
  instance_flags = simple ? instance_flags | INSTANCE_FLAG_SIMPLE_DRAW
                          : instance_flags & ~INSTANCE_FLAG_SIMPLE_DRAW;
}

void CInstance::SetSpriteIndex(int32_t sprite) {
  if (sprite == sprite_index) return;
  // The old skeleton state goes even when the new sprite does not exist:
  // kept, it would pose another sprite's skeleton.
  if (skeleton != nullptr) g_InstanceSkeletonServices.release(this);
  last_frame_count = -1.0f;
  sprite_index = sprite;
  InstanceSprite s;
  float frames = 0.0f;
  if (g_InstanceSpriteServices.find(sprite, &s)) {
    frames = float(s.frame_count);
    GetSkeletonInstance();
  }
  if (std::trunc(image_index) >= frames) SetImageIndex(0.0f);
  MarkBoundingBoxDirty();
}

void CInstance::SetImageIndex(float index) {
  float head = 0.0f;
  if (g_InstanceSequenceServices.frames_head(sprite_index, index, &head)) sequence_head = head;
  image_index = index;
}

CSkeletonInstance* CInstance::GetSkeletonInstance() {
  return g_InstanceSkeletonServices.state(this);
}

float CInstance::GetImageIndex() {
  if (skeleton == nullptr) return image_index;
  const float frames = GetSpriteFrameCount();
  if (frames > 0.0f) {
    // The animation's length changed (another animation, another rate):
    // the index keeps its place in proportion.
    if (last_frame_count > 0.0f && last_frame_count != frames) {
      const float ratio = frames / last_frame_count;
      image_index = ratio * image_index;
      g_InstanceSkeletonServices.scale_frame(this, ratio);
    }
    last_frame_count = frames;
  }
  return image_index;
}

float CInstance::GetSpriteFrameCount() const {
  InstanceSprite s;
  if (!g_InstanceSpriteServices.find(sprite_index, &s)) return 0.0f;
  // Asking for a skeletal sprite's frames may make the instance's state.
  float frames = 0.0f;
  if (g_InstanceSkeletonServices.frame_count(const_cast<CInstance*>(this), &frames)) {
    return frames;
  }
  return float(s.frame_count);
}

void CInstance::SetMaskIndex(int32_t sprite) {
  if (sprite == mask_index) return;
  MarkBoundingBoxDirty();
  mask_index = sprite;
}

int32_t CInstance::GetAlarm(int32_t index) const {
  return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
  if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

void CInstance::SetDeactivated(bool deactivated) {
  if (deactivated == IsDeactivated()) return;
  instance_flags ^= INSTANCE_FLAG_DEACTIVATED;
  Instance_NoteFlags(this);
  Instance_MarkSnapshotsStale();
}
