// The cameras' collector proxy.
#include "runner/views/screen/camera_gc_proxy.h"

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/views/screen/camera.h"

// The proxy joins the object list as a container and becomes a global root, so the collector
// visits it until it is detached.
Camera_GCProxy::Camera_GCProxy(CCamera* owner) : KKObjectBase(0, KIND_UNSET), camera(owner) {
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
  GC_AddGlobalRoot(this);
}

bool Camera_GCProxy::Mark(uint32_t* bits, int32_t bit_count) {
  const bool marked = KKObjectBase::Mark(bits, bit_count);
  // When the base Mark returns true and a camera is attached, the three script values are queued.
  if (marked && camera != nullptr) {
    GC_QueueValue(&camera->begin_script);
    GC_QueueValue(&camera->end_script);
    GC_QueueValue(&camera->update_script);
  }
  return marked;
}

void Camera_GCProxy::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  // The proxy deletes itself, so no pointer to it may be used afterwards.
  delete this;
}

void Camera_GCProxy::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  delete this;
}

void Camera_GCProxy_Detach(Camera_GCProxy* proxy) {
  // The camera link is cleared first so Mark no longer touches it.
  proxy->camera = nullptr;
  GCContainer_RemoveObject(proxy);
}
