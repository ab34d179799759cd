// The collector proxy of a layer: a permanent root that, whenever the
// collector marks it, queues the layer's begin and end scripts, so a method
// value stored as a layer script lives as long as its layer.
#pragma once

#include "runner/core/foundation/kk_object.h"

class CLayer;

class Layer_GCProxy : public KKObjectBase {
 public:
  explicit Layer_GCProxy(CLayer* owner);

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  CLayer* layer;
};

// The layer lets its proxy go: no layer, no root; the collector frees it.
void Layer_GCProxy_Detach(Layer_GCProxy* proxy);
