// An instance's skeleton state belongs to the skeletal sprites above the
// world: they make it when the instance first needs one and release it
// here, with the instance or when its sprite changes. Image counting, the
// bounding box and the precise collision tests of an instance whose sprite
// is a skeletal sprite reach the posed skeleton through these entries.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;

struct InstanceSkeletonServices {
  // Frees the instance's skeleton state, if any, and clears its pointer.
  void (*release)(CInstance* instance);
  // The instance's state, made on first use when its sprite is a skeletal
  // sprite whose skeleton loaded; null otherwise.
  CSkeletonInstance* (*state)(CInstance* instance);
  // Replaces the instance's state by a copy of the source's.
  void (*copy)(CInstance* instance, const CInstance* source);
  // True for a skeletal sprite, with its frames: the length of the current
  // animation of the instance's state (0 without one).
  bool (*frame_count)(CInstance* instance, float* count);
  // The state's frame scaled when its animation's length changed.
  void (*scale_frame)(CInstance* instance, float ratio);
  // True for a skeletal sprite, with its frames outside any instance: the
  // first animation's length, 1 without a loaded skeleton.
  bool (*sprite_frame_count)(int32_t sprite, float* count);
  // The state posed at the instance's image index, place, scales and angle
  // (the instance its current one), and its bounds' box, each bound + 0.5
  // truncated; false when the bounds held no polygon.
  bool (*bounding_box)(CInstance* instance, int32_t box[4]);
  // The precise tests against the posed bounds: a point, a segment, a
  // rectangle, the ellipse inscribed in a rectangle of whole pixels.
  bool (*point)(CInstance* instance, float px, float py);
  bool (*line)(CInstance* instance, float x1, float y1, float x2, float y2);
  bool (*rectangle)(CInstance* instance, float x1, float y1, float x2, float y2);
  bool (*ellipse)(CInstance* instance, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Another instance's posed skeleton, or its mask sprite's masks.
  bool (*skeleton)(CInstance* instance, CInstance* other);
  bool (*mask)(CInstance* instance, CInstance* other);
};
extern InstanceSkeletonServices g_InstanceSkeletonServices;
