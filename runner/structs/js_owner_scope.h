// Keeps a container on the collector's owner stack for the life of a scope,
// so that copies made meanwhile record their stores against it. The pop also
// runs when a script exception unwinds through the scope.
#pragma once

#include "runner/foundation/gc.h"

class GCOwnerScope {
 public:
  explicit GCOwnerScope(KKObjectBase* container) { GCOwner_Push(container); }
  ~GCOwnerScope() { GCOwner_PopOne(); }
  GCOwnerScope(const GCOwnerScope&) = delete;
  GCOwnerScope& operator=(const GCOwnerScope&) = delete;
};
