// The root container: one object (kind 7) whose map of permanent objects
// keeps them alive, and the operations that enter and remove its members.
#pragma once

#include "runner/base/pointer_map.h"
#include "runner/core/foundation/kk_object.h"

class GCObjectContainer : public KKObjectBase {
 public:
  GCObjectContainer();
  ~GCObjectContainer() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  // Keys and values are the permanent objects.
  PointerMap objects;
};

// The container that start-up makes (member "ObjectContainer" of the global
// object); null until then and after shutdown.
extern GCObjectContainer* g_pObjectContainer;

// The struct of global variables, and the scope that name lookups start at
// (the same object at start-up). The loader makes it; the collector drops
// both at shutdown.
extern KKObjectBase* g_JSGlobalObject;
extern KKObjectBase* g_JSGlobalScope;

// Makes an object permanent; nothing while no container exists.
void GC_AddGlobalRoot(KKObjectBase* object);
void GCContainer_RemoveObject(KKObjectBase* object);
// Between these the set is shrunk only once, at the end, if it fell below a
// quarter full: a room that takes out all its instances would otherwise
// rebuild it at every halving. In a large set the objects removed stay in it
// until the end (or until an object is made permanent or the container is
// marked) and then leave it together, rather than each shifting entries back
// in the middle of the caller's work.
void GCContainer_BeginRemovals();
void GCContainer_EndRemovals();
// Removes an object from a pointer-keyed set, shrinking it when it falls
// below a quarter full.
void GCObjectSet_Remove(PointerMap* set, KKObjectBase* object);
