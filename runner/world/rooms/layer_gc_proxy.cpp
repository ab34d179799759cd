// The layers' collector proxy.
#include "runner/world/rooms/layer_gc_proxy.h"

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/world/rooms/layer.h"

// The proxy joins the object list, takes the container kind and becomes a global root at once, so
// every collection marks it until it is detached.
Layer_GCProxy::Layer_GCProxy(CLayer* owner) : KKObjectBase(0, KIND_UNSET), layer(owner) {
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
  GC_AddGlobalRoot(this);
}

// The scripts are queued only when this call newly marked the proxy and a layer is still attached.
// After a detach, marking queues nothing.
bool Layer_GCProxy::Mark(uint32_t* bits, int32_t bit_count) {
  const bool marked = KKObjectBase::Mark(bits, bit_count);
  if (marked && layer != nullptr) {
    GC_QueueValue(&layer->begin_script);
    GC_QueueValue(&layer->end_script);
  }
  return marked;
}

// Nothing else owns the proxy, so it deletes itself after the base class frees its parts.
void Layer_GCProxy::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  delete this;
}

void Layer_GCProxy::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  delete this;
}

void Layer_GCProxy_Detach(Layer_GCProxy* proxy) {
  // The layer pointer is cleared before the proxy leaves the container, so no later marking reads
  // the layer.
  proxy->layer = nullptr;
  GCContainer_RemoveObject(proxy);
}
