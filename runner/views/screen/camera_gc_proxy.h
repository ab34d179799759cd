// The collector proxy of a camera: a global root that, while its camera
// lives, keeps the method values among the camera's scripts reachable.
#pragma once

#include "runner/core/foundation/kk_object.h"

class CCamera;

class Camera_GCProxy : public KKObjectBase {
 public:
  explicit Camera_GCProxy(CCamera* owner);

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  CCamera* camera;
};

// The camera lets its proxy go: no camera, no root; the collector frees it.
void Camera_GCProxy_Detach(Camera_GCProxy* proxy);
