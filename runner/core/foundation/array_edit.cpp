#include "runner/core/foundation/array_edit.h"

#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"

namespace {

// Drops the reference a counted copy took and nothing more: an owned
// pointer stays with the value it was copied from.
void ReleaseCopy(RValue* v) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  RValue_Copy(v, &undefined);
}

// Exactly n items of storage (none for 0); existing items stay, new bytes
// are zero (the number 0). Lengths beyond what a 32-bit block holds are out
// of memory.
void SetStorage(RefDynamicArrayOfRValue* array, int64_t n) {
  if (n == 0) {
    MM_Free(array->items);
    array->items = nullptr;
    return;
  }
  uint64_t bytes = uint64_t(n) * sizeof(RValue);
  if (bytes > uint64_t(INT32_MAX)) OutOfMemoryHandler(size_t(bytes));
  auto* items = static_cast<RValue*>(MM_ReAlloc(array->items, bytes));
  if (items == nullptr) OutOfMemoryHandler(size_t(bytes));
  array->items = items;
  if (n > array->length) {
    std::memset(static_cast<void*>(items + array->length), 0,
                size_t(n - array->length) * sizeof(RValue));
  }
}

void ReleaseItems(RefDynamicArrayOfRValue* array, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i) RValue_Free(&array->items[i]);
}

}  // namespace

void Array_Resize(RefDynamicArrayOfRValue* array, int32_t n) {
  if (n < 0) n = 0;
  if (n < array->length) {
    ReleaseItems(array, n, array->length);
    array->length = n;
  }
  SetStorage(array, n);
  array->length = n;
}

void Array_Pop(RefDynamicArrayOfRValue* array, RValue* out) {
  RValue_Free(out);
  if (array->length == 0) return;
  // The item's reference moves to out.
  RValue* last = &array->items[array->length - 1];
  *out = *last;
  RValue_SetUndefined(last);
  Array_Resize(array, array->length - 1);
}

void Array_OpenGap(RefDynamicArrayOfRValue* array, int32_t index, int32_t count) {
  if (count <= 0) return;
  int64_t old_length = array->length;
  int64_t n = old_length + count;
  SetStorage(array, n);
  RValue* at = array->items + index;
  std::memmove(static_cast<void*>(at + count), at, size_t(old_length - index) * sizeof(RValue));
  std::memset(static_cast<void*>(at), 0, size_t(count) * sizeof(RValue));
  array->length = int32_t(n);
}

void Array_RemoveRange(RefDynamicArrayOfRValue* array, int32_t index, int32_t count) {
  int64_t left = int64_t(array->length) - index;
  int64_t n = count < left ? count : left;
  if (n <= 0) return;
  ReleaseItems(array, index, index + n);
  RValue* at = array->items + index;
  std::memmove(static_cast<void*>(at), at + n, size_t(left - n) * sizeof(RValue));
  std::memset(static_cast<void*>(array->items + array->length - n), 0, size_t(n) * sizeof(RValue));
  array->length = int32_t(array->length - n);
  SetStorage(array, array->length);
}

void Array_CopyRange(RefDynamicArrayOfRValue* dest, int32_t dest_index,
                     RefDynamicArrayOfRValue* src, int32_t src_index, int32_t count) {
  // Only the k with an existing source item and a destination index of 0 or
  // more are copied.
  int64_t first = 0;
  if (-int64_t(src_index) > first) first = -int64_t(src_index);
  if (-int64_t(dest_index) > first) first = -int64_t(dest_index);
  int64_t end = int64_t(src->length) - src_index;
  if (count < end) end = count;
  if (first >= end) return;

  // Counted copies of the source range, so that writes into the same array
  // cannot change what is still to be read.
  std::vector<RValue> values(size_t(end - first));
  for (int64_t k = first; k < end; ++k) {
    RValue_CopyConstruct(&values[size_t(k - first)], &src->items[src_index + k]);
  }
  int64_t last_index = dest_index + end - 1;
  if (last_index >= dest->length) {
    SetStorage(dest, last_index + 1);
    dest->length = int32_t(last_index + 1);
  }
  GCOwner_Push(dest);
  for (int64_t k = end; k-- > first;) {
    RValue_Copy(&dest->items[dest_index + k], &values[size_t(k - first)]);
  }
  GCOwner_Pop(1);
  for (RValue& v : values) ReleaseCopy(&v);
}
