// Element references: ptr values made for a write through an array item,
// recorded with their array and index until the collector's next step.
#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/base/pointer_map.h"
#include "runner/core/foundation/array.h"

namespace {

struct ElementRef {
  RefDynamicArrayOfRValue* array;
  int32_t index;
};

// The references made since the collector's last step, found by the address
// they hold (the map's value is the record's number + 1). No collection
// runs while script code does, so every recorded array is alive.
PointerMap g_by_address;
ElementRef* g_refs = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

}  // namespace

void RValue_SetElementRef(RValue* v, RefDynamicArrayOfRValue* array, int32_t index) {
  RValue* item = &array->items[index];
  if (g_by_address.Capacity() == 0) g_by_address.Init(16);
  // One address, one record: the address can only have moved to another
  // array's item since, and the newer reference is the one that holds.
  const int32_t found = g_by_address.Find(item);
  if (found >= 0) {
    g_refs[reinterpret_cast<uintptr_t>(g_by_address.ValueAt(found)) - 1] = {array, index};
  } else {
    if (g_count == g_capacity) {
      g_capacity = g_capacity > 0 ? g_capacity * 2 : 16;
      g_refs = static_cast<ElementRef*>(
          MM_ReAlloc(g_refs, uint64_t(g_capacity) * sizeof(ElementRef)));
    }
    g_refs[g_count] = {array, index};
    ++g_count;
    g_by_address.Insert(item, reinterpret_cast<void*>(uintptr_t(g_count)));
  }
  RValue_SetPtr(v, item);
}

RValue* RValue_ElementRefTarget(const RValue* v) {
  if (RValue_Kind(v) != KIND_PTR || v->ptr == nullptr || g_count == 0) return nullptr;
  const int32_t found = g_by_address.Find(v->ptr);
  if (found < 0) return nullptr;
  const ElementRef& ref = g_refs[reinterpret_cast<uintptr_t>(g_by_address.ValueAt(found)) - 1];
  if (ref.index >= ref.array->length) return nullptr;
  return &ref.array->items[ref.index];
}

void Array_ForgetReferences() {
  if (g_count > 0) {
    g_by_address.Init(16);
    g_count = 0;
  }
  g_CurrentArrayContainer = nullptr;
  g_SavedArrayContainer = nullptr;
}
