// Reading and writing array items through script values: copy-on-write for
// the current owner, growth, the whole-value index, the index-error record
// and the comparison behind array_equals.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"

ArrayIndexError g_ArrayIndexError = {};
KKObjectBase* g_CurrentAccessObject = nullptr;
RefDynamicArrayOfRValue* g_CurrentArrayContainer = nullptr;
RefDynamicArrayOfRValue* g_SavedArrayContainer = nullptr;

namespace {

bool HoldsArray(const RValue* v) { return RValue_Kind(v) == KIND_ARRAY && v->arr != nullptr; }

bool IsPropertyObject(const RValue* v) {
  return v->kind == KIND_OBJECT && v->obj != nullptr && v->obj->object_kind == OBJECT_KIND_PROPERTY;
}

KKObjectBase* OrGlobalObject(KKObjectBase* container) {
  return container != nullptr ? container : g_JSGlobalObject;
}

void SetArray(RValue* v, RefDynamicArrayOfRValue* array) {
  v->arr = array;
  v->flags = 0;
  v->kind = KIND_ARRAY;
}

// Exactly `length` items; the new ones are the number 0 (zero bytes).
void Grow(RefDynamicArrayOfRValue* array, int64_t length) {
  uint64_t bytes = uint64_t(length) * sizeof(RValue);
  if (length > INT32_MAX) OutOfMemoryHandler(size_t(bytes));
  // The block is asked half again as large as the items held, so an array
  // filled item by item is copied a bounded number of times per item, not
  // once per item added (the manager hands a block back unmoved while it is
  // large enough).
  const uint64_t reserve = (uint64_t(array->length) + uint64_t(array->length) / 2) * sizeof(RValue);
  const uint64_t asked = reserve > bytes && reserve <= uint64_t(INT32_MAX) ? reserve : bytes;
  // Null once the manager's failure report has returned (no callback, or
  // errors suppressed): blocks above 2^31 - 1 bytes are never handed out.
  auto* items = static_cast<RValue*>(MM_ReAlloc(array->items, asked));
  if (items == nullptr) OutOfMemoryHandler(size_t(bytes));
  array->items = items;
  std::memset(static_cast<void*>(array->items + array->length), 0,
              size_t(length - array->length) * sizeof(RValue));
  array->length = int32_t(length);
}

// Before a write through v: an array of another owner is copied unless the
// writer is its only holder (any_owner: copied whatever the count); then the
// array takes the current owner when it has none.
void CopyOnWrite(RValue* v, KKObjectBase* container, bool any_owner) {
  RefDynamicArrayOfRValue* array = v->arr;
  if (array->owner != CurrentArrayOwner && (any_owner || array->refcount != 1)) {
    array = Array_CopyForOwner(array, CurrentArrayOwner);
    v->arr = array;
    GC_WriteBarrier(container, array);
  }
  array->ClaimOwner();
}

void FillIndexError(int32_t index, int32_t length) {
  g_ArrayIndexError.index_error = 1;
  g_ArrayIndexError.index = index;
  g_ArrayIndexError.zero = 0;
  g_ArrayIndexError.length = length;
  g_ArrayIndexError.minus_one = -1;
}

// A pair of arrays whose comparison is under way further out. Meeting the
// same pair again means the arrays hold themselves; that branch counts as
// equal, which ends the walk.
struct ComparePair {
  const RefDynamicArrayOfRValue* a;
  const RefDynamicArrayOfRValue* b;
  const ComparePair* outer;
};

int32_t CompareArrays(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b,
                      const ComparePair* outer) {
  int32_t length_a = a != nullptr ? a->length : 0;
  int32_t length_b = b != nullptr ? b->length : 0;
  int32_t result = length_b - length_a;
  for (const ComparePair* p = outer; p != nullptr; p = p->outer) {
    if (p->a == a && p->b == b) return 0;
  }
  const ComparePair here = {a, b, outer};
  for (int32_t i = 0; result == 0 && i < length_a; ++i) {
    const RValue* x = &a->items[i];
    const RValue* y = &b->items[i];
    if (x->kind == KIND_ARRAY && y->kind == KIND_ARRAY) {
      result = CompareArrays(x->arr, y->arr, &here);
    } else {
      // The epsilon math_set_epsilon chose (1e-5 until set), as for ==, so
      // array_equals agrees with comparing the items one by one.
      result = RValue_Compare(x, y, Math_GetEpsilon(), false);
    }
  }
  return result;
}

}  // namespace

void Array_SetCurrentOwner(void* owner) { CurrentArrayOwner = owner; }

RefDynamicArrayOfRValue* Array_CopyForOwner(RefDynamicArrayOfRValue* array, void* owner) {
  if (array == nullptr) return nullptr;
  RefDynamicArrayOfRValue* copy = Array_New();
  copy->owner = owner;
  int32_t length = array->length;
  if (length > 0) {
    copy->items = static_cast<RValue*>(MM_Alloc(uint64_t(length) * sizeof(RValue)));
    copy->length = length;
    GCOwner_Push(copy);
    for (int32_t i = 0; i < length; ++i) RValue_Copy(&copy->items[i], &array->items[i]);
    GCOwner_Pop(1);
  }
  array->DecRef();
  return copy;
}

RValue* RValue_GetWritableElement(RValue* value, int32_t index) {
  KKObjectBase* container = OrGlobalObject(GCOwner_Top());
  if (HoldsArray(value)) {
    CopyOnWrite(value, container, false);
  } else {
    RValue_Free(value);
    RefDynamicArrayOfRValue* array = Array_New();
    array->owner = CurrentArrayOwner;
    SetArray(value, array);
    GC_WriteBarrier(container, array);
  }
  RefDynamicArrayOfRValue* array = value->arr;
  if ((array->array_flags & ARRAY_FLAG_IMMUTABLE) != 0) {
    VM_ReportError("Unable to write to immutable array");
  }
  if (index >= array->length) Grow(array, int64_t(index) + 1);
  return index < 0 ? nullptr : &array->items[index];
}

RValue* RValue_TryArrayElement(RValue* value, int32_t index) {
  if (HoldsArray(value)) {
    RefDynamicArrayOfRValue* array = value->arr;
    return index >= 0 && index < array->length ? &array->items[index] : nullptr;
  }
  if (RValue_Kind(value) == KIND_UNSET) VM_ReportError("ARRAY argument is unset");
  return nullptr;
}

bool RValue_GetIndexed(RValue* result, RValue* source, CInstance* self, int32_t index, bool create,
                       bool grow) {
  if (!HoldsArray(source)) {
    if (index == WHOLE_VALUE_INDEX || (!create && IsPropertyObject(source))) {
      Property_Get(result, source, self, index);
      return true;
    }
    if (!create) {
      VM_ReportError("trying to index a variable which is not an array");
      return false;
    }
    RValue_Free(source);
    RefDynamicArrayOfRValue* array = Array_New();
    SetArray(source, array);
    GC_WriteBarrier(OrGlobalObject(g_CurrentAccessObject), array);
  }
  source->arr->ClaimOwner();
  if (index == WHOLE_VALUE_INDEX) {
    RValue_Copy(result, source);
    return true;
  }
  if (index >= 0 && create && grow) {
    // Copied before it grows: the other holders keep the array as it was.
    CopyOnWrite(source, OrGlobalObject(g_CurrentAccessObject), true);
    if (index >= source->arr->length) Grow(source->arr, int64_t(index) + 1);
  }
  RefDynamicArrayOfRValue* array = source->arr;
  if (index < 0 || index >= array->length) {
    FillIndexError(index, array->length);
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return false;
  }
  RValue* item = &array->items[index];
  if (!create) {
    Property_Get(result, item, self, WHOLE_VALUE_INDEX);
    return true;
  }
  if (!HoldsArray(item)) {
    RValue_Free(item);
    RefDynamicArrayOfRValue* inner = Array_New();
    SetArray(item, inner);
    GC_WriteBarrier(array, inner);
  }
  RValue_Free(result);
  RValue_SetElementRef(result, array, index);
  g_CurrentArrayContainer = array;
  return true;
}

void RValue_SetIndexed(RValue* dest, const RValue* value, CInstance* self, int32_t index) {
  bool holds_array = HoldsArray(dest);
  if ((!holds_array && index == WHOLE_VALUE_INDEX) || IsPropertyObject(dest)) {
    Property_Set(dest, value, self, index);
    return;
  }
  if (index == WHOLE_VALUE_INDEX) {
    if (HoldsArray(value)) value->arr->ClaimOwner();
    RValue_Copy(dest, value);
    return;
  }
  if (!holds_array) {
    RValue_Free(dest);
    SetArray(dest, Array_New());
  }
  CopyOnWrite(dest, GCOwner_Top(), false);
  GC_WriteBarrier(GCOwner_Top(), dest->arr);
  Array_SetElement(dest, value, self, index);
}

void Array_SetElement(RValue* array_value, const RValue* value, CInstance* /*self*/,
                      int32_t index) {
  RefDynamicArrayOfRValue* array = array_value->arr;
  if ((array->array_flags & ARRAY_FLAG_IMMUTABLE) != 0) {
    VM_ReportError("Unable to write to immutable array");
  }
  if (index >= array->length) {
    // An item of this array as the value moves with the block.
    auto old_begin = reinterpret_cast<uintptr_t>(array->items);
    auto at = reinterpret_cast<uintptr_t>(value);
    bool inside = at >= old_begin && at < old_begin + uintptr_t(array->length) * sizeof(RValue);
    Grow(array, int64_t(index) + 1);
    if (inside) value = reinterpret_cast<const RValue*>(reinterpret_cast<uintptr_t>(array->items) + (at - old_begin));
  }
  if (index < 0) {
    FillIndexError(index, array->length);
    return;
  }
  GCOwner_Push(array);
  RValue_Copy(&array->items[index], value);
  GCOwner_Pop(1);
}

int32_t Array_Compare(const RValue* a, const RValue* b) {
  return CompareArrays(HoldsArray(a) ? a->arr : nullptr,
                       HoldsArray(b) ? b->arr : nullptr, nullptr);
}

void Array_ResetState() {
  CurrentArrayOwner = nullptr;
  g_CurrentAccessObject = nullptr;
  g_CurrentArrayContainer = nullptr;
  g_SavedArrayContainer = nullptr;
  g_ArrayIndexError = {};
}
