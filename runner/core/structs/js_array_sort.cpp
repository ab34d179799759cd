// Sorting Array objects: the default and the user comparator, the
// quicksort, and Array.prototype.sort over the element store.
#include "runner/core/structs/js_array_sort.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/sort_block.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

int StatusAbort(int status) {
  return status == JS_STATUS_UNWINDING ? JS_SORT_ABORT_UNWINDING : JS_SORT_ABORT_CONVERSION;
}

const char* TextOf(const RValue* v) {
  return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
}

// The comparator's result as a number: numeric kinds by their value, any
// other kind as 0 (equal).
double NumberOf(const RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: return v->real;
    case KIND_INT32: return v->i32;
    case KIND_INT64: return double(v->i64);
    default: return 0;
  }
}

}  // namespace

int JS_SortCompareDefault(const RValue*, const RValue* a, const RValue* b) {
  if (RValue_Kind(a) == KIND_UNDEFINED) return 1;
  if (RValue_Kind(b) == KIND_UNDEFINED) return -1;
  ValueGuard text_a, text_b;
  int status = JS_ToString(&text_a.value, a);
  if (status != JS_STATUS_OK) return StatusAbort(status);
  status = JS_ToString(&text_b.value, b);
  if (status != JS_STATUS_OK) return StatusAbort(status);
  // strcmp compares as unsigned bytes.
  const int order = std::strcmp(TextOf(&text_a.value), TextOf(&text_b.value));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int JS_SortCompareUser(const RValue* comparator, const RValue* a, const RValue* b) {
  if (RValue_Kind(comparator) != KIND_OBJECT || !JS_IsFunctionObject(comparator->obj)) {
    return JS_SORT_ABORT_CONVERSION;
  }
  // The callee may change or release its arguments; the values compared
  // stay intact.
  SortArguments args(a, b);
  ValueGuard result;
  if (JS_CallFunction(nullptr, nullptr, &result.value, comparator->obj, 2, args.values) ==
      JS_STATUS_UNWINDING) {
    return JS_SORT_ABORT_UNWINDING;
  }
  // Only the sign of the truncated value counts; comparing before any
  // conversion to int keeps huge results and NaN defined.
  const double x = std::trunc(NumberOf(&result.value));
  return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

int JS_QuickSort(RValue* items, int32_t lo, int32_t hi, JSSortComparator compare,
                 const RValue* comparator) {
  while (lo < hi) {
    std::swap(items[lo], items[lo + (hi - lo) / 2]);
    int32_t last = lo;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      const int r = compare(comparator, &items[i], &items[lo]);
      if (r == JS_SORT_ABORT_CONVERSION || r == JS_SORT_ABORT_UNWINDING) return r;
      if (r < 0) std::swap(items[++last], items[i]);
    }
    std::swap(items[lo], items[last]);
    // The smaller side by recursion, the larger in this loop, so that runs
    // of equal values cannot nest the calls as deep as the array is long.
    int r;
    if (last - lo < hi - last) {
      r = JS_QuickSort(items, lo, last - 1, compare, comparator);
      lo = last + 1;
    } else {
      r = JS_QuickSort(items, last + 1, hi, compare, comparator);
      hi = last - 1;
    }
    if (r != 0) return r;
  }
  return 0;
}

void JS_Array_Sort(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  JSSortComparator compare = JS_SortCompareDefault;
  RValue comparator;
  RValue_SetUndefined(&comparator);
  if (argc >= 1) {
    if (RValue_Kind(&args[0]) != KIND_OBJECT || !JS_IsFunctionObject(args[0].obj)) {
      // Reports the kinds that no callable test knows, before the TypeError.
      JS_IsCallable(&args[0]);
      JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
      return;
    }
    compare = JS_SortCompareUser;
    comparator = args[0];
  }
  KKObjectBase* array = JS_SelfObject(self);
  KKObjectBase* store = JS_Array_GetStore(array);
  // Anything but an Array object has no store in its slot 1.
  if (store == nullptr) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  if (store->slots != nullptr && store->slot_count > 1) {
    SortBlock block(store->slots, store->slot_count);
    const int r = JS_QuickSort(block.Items(), 0, block.Count() - 1, compare, &comparator);
    if (r == JS_SORT_ABORT_UNWINDING) return;
    if (r == JS_SORT_ABORT_CONVERSION) {
      JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
      return;
    }
    block.MoveInto(store->slots, store->slot_count);
  }
  RValue_SetObject(&result, array);
}
