// An instance's skeleton state belongs to the skeletal sprites above the
// world: they make it when the instance first draws a skeletal sprite and
// release it here, with the instance or when its sprite changes.
#pragma once

class CInstance;

struct InstanceSkeletonServices {
  // Frees the instance's skeleton state, if any, and clears its pointer.
  void (*release)(CInstance* instance);
};
extern InstanceSkeletonServices g_InstanceSkeletonServices;
