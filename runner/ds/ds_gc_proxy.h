// The collector's view of a data structure: a permanent root object that
// stands for one structure and, when marked, queues every value the
// structure holds. A structure makes its proxy on the first store of a
// value that refers to a collectable object and detaches it when cleared
// or destroyed; the collector frees a detached proxy later.
#pragma once

#include <cstdint>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"

class DS_GCProxy : public KKObjectBase {
 public:
  DS_GCProxy(int32_t kind, void* structure);

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  int32_t kind;     // DsKind of the structure; -1 once detached
  void* structure;  // not owned
};

// Whether storing the value makes the structure need its proxy: arrays,
// objects and accessors.
inline bool DS_NeedsProxy(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  return kind == KIND_ARRAY || kind == KIND_OBJECT || kind == KIND_ACCESSOR;
}
// Makes the structure's proxy when it has none.
DS_GCProxy* DS_EnsureProxy(DS_GCProxy** holder, int32_t kind, void* structure);
// Detaches the structure's proxy (kind -1, no longer a root) and clears the
// structure's pointer; nothing when it has none.
void DS_ReleaseProxy(DS_GCProxy** holder);

// Puts copies of source's `count` slots in place of the `old_count` slots
// at *items, the copies made under the proxy as collector owner. The old
// values go only after the copy, so that one the source shares stays.
void DS_ReplaceValues(RValue** items, int32_t old_count, const RValue* source, int32_t count,
                      DS_GCProxy* proxy);

// The structure's proxy, when it has one, as collector owner while the
// scope lives: stores under it tell the write barrier who holds the value.
class DS_ProxyOwnerScope {
 public:
  explicit DS_ProxyOwnerScope(DS_GCProxy* proxy) : proxy_(proxy) {
    if (proxy_ != nullptr) GCOwner_Push(proxy_);
  }
  ~DS_ProxyOwnerScope() {
    if (proxy_ != nullptr) GCOwner_PopOne();
  }
  DS_ProxyOwnerScope(const DS_ProxyOwnerScope&) = delete;
  DS_ProxyOwnerScope& operator=(const DS_ProxyOwnerScope&) = delete;

 private:
  DS_GCProxy* proxy_;
};
