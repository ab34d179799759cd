// The array object's core: reference count, owner claim, and what the array
// does for the collector (marking its items, freeing them directly or
// through the collector thread's free context).
#include "runner/core/foundation/array.h"

#include <atomic>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"

void* CurrentArrayOwner = nullptr;

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : KKObjectBase(0, KIND_UNSET) {
  EnterObjectList();
  object_kind = OBJECT_KIND_ARRAY;
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
  for (int32_t i = 0; i < length; ++i) RValue_Free(&items[i]);
  MM_Free(items);
}

int32_t RefDynamicArrayOfRValue::DecRef() {
  // One atomic step, so that no drop is lost to another thread's.
  return std::atomic_ref<int32_t>(refcount).fetch_sub(1) - 1;
}

void RefDynamicArrayOfRValue::ClaimOwner() {
  if (owner == nullptr) owner = CurrentArrayOwner;
}

bool RefDynamicArrayOfRValue::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < length; ++i) GC_QueueValue(&items[i]);
  return true;
}

void RefDynamicArrayOfRValue::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  delete this;
}

void RefDynamicArrayOfRValue::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  if (context == nullptr) {
    delete this;
    return;
  }
  // String and array items wait for the main thread; the block stays until
  // the context deletes the array.
  for (int32_t i = 0; i < length; ++i) {
    uint32_t kind = RValue_Kind(&items[i]);
    if (kind == KIND_STRING || kind == KIND_ARRAY) {
      context->DeferValue(&items[i], false);
    } else {
      RValue_Free(&items[i]);
    }
  }
  length = 0;
  context->DeleteArray(this);
}

RefDynamicArrayOfRValue* Array_New() {
  auto* array = new RefDynamicArrayOfRValue();
  array->refcount = 1;
  return array;
}
