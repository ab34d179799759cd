#include "runner/script/array_sort.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runner/base/bounded_sort.h"
#include "runner/base/memory_manager.h"
#include "runner/foundation/array.h"
#include "runner/foundation/function_types.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/value_compare.h"
#include "runner/structs/js_conversions.h"
#include "runner/structs/js_function.h"

namespace {

// Drops the reference a counted copy took and nothing more: an owned
// pointer stays with the value it was copied from.
void ReleaseCopy(RValue* v) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  RValue_Copy(v, &undefined);
}

// Numbers without flags: only their reals differ.
bool AllNumbers(const RefDynamicArrayOfRValue* array) {
  for (int32_t i = 0; i < array->length; ++i) {
    if (array->items[i].kind != KIND_NUMBER || array->items[i].flags != 0) return false;
  }
  return true;
}

// The value comparison of two numbers, inline: within the epsilon they are
// equal, and infinities of one sign equal each other.
int CompareNumbers(double a, double b, double epsilon) {
  double d = a - b;
  if (d > epsilon) return 1;
  if (d < -epsilon) return -1;
  if (d == d) return 0;
  // NaN: infinities of one sign are equal, anything else orders after.
  return std::isinf(a) && std::isinf(b) ? 0 : 1;
}

// The elements as counted copies, and the array's item block as it was, to
// tell whether the array may take the sorted order.
class SortBlock {
 public:
  explicit SortBlock(const RefDynamicArrayOfRValue* array)
      : n_(array->length), items_before_(array->items) {
    const uint64_t bytes = uint64_t(n_) * sizeof(RValue);
    before_ = static_cast<RValue*>(MM_AllocNoZero(bytes));
    items_ = static_cast<RValue*>(MM_AllocNoZero(bytes));
    std::memcpy(static_cast<void*>(before_), array->items, bytes);
    for (int32_t i = 0; i < n_; ++i) RValue_CopyConstruct(&items_[i], &array->items[i]);
  }
  ~SortBlock() {
    for (int32_t i = 0; i < n_; ++i) ReleaseCopy(&items_[i]);
    MM_Free(items_);
    MM_Free(before_);
  }
  SortBlock(const SortBlock&) = delete;
  SortBlock& operator=(const SortBlock&) = delete;

  RValue* Items() { return items_; }
  int32_t Count() const { return n_; }

  // The same values, permuted: each item keeps one reference.
  void MoveInto(RefDynamicArrayOfRValue* array) {
    const uint64_t bytes = uint64_t(n_) * sizeof(RValue);
    if (array->length != n_ || array->items != items_before_ ||
        std::memcmp(array->items, before_, bytes) != 0) {
      return;
    }
    std::memcpy(static_cast<void*>(array->items), items_, bytes);
    for (int32_t i = 0; i < n_; ++i) ReleaseCopy(&before_[i]);
    n_ = 0;
  }

 private:
  int32_t n_;
  const RValue* items_before_;
  RValue* before_;
  RValue* items_;
};

// Calls the comparator on counted copies of the two values, which it may
// change or release as it likes. Once a script exception of the struct
// runtime is unwinding, every later pair counts as equal and the sort only
// runs out.
class ScriptComparator {
 public:
  ScriptComparator(KKObjectBase* function, bool* unwinding)
      : function_(function), unwinding_(unwinding) {}
  int operator()(const RValue& a, const RValue& b) const {
    if (*unwinding_) return 0;
    struct Call {
      RValue args[2];
      RValue result;
      ~Call() {
        ReleaseCopy(&args[0]);
        ReleaseCopy(&args[1]);
        RValue_Free(&result);
      }
    } call;
    RValue_CopyConstruct(&call.args[0], &a);
    RValue_CopyConstruct(&call.args[1], &b);
    RValue_SetUndefined(&call.result);
    CInstance* self = JS_AsSelf(function_);
    if (JS_CallFunction(self, self, &call.result, function_, 2, call.args) == JS_STATUS_UNWINDING) {
      *unwinding_ = true;
      return 0;
    }
    int32_t order = RValue_ToInt32(&call.result);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
 private:
  KKObjectBase* function_;
  bool* unwinding_;
};

}  // namespace

void Array_SortByOrder(RefDynamicArrayOfRValue* array, bool ascending) {
  if (array->length < 2) return;
  double epsilon = Math_GetEpsilon();
  int sign = ascending ? 1 : -1;
  if (AllNumbers(array)) {
    // The reals alone move faster than whole values.
    std::vector<double> reals(static_cast<size_t>(array->length));
    for (int32_t i = 0; i < array->length; ++i) reals[size_t(i)] = array->items[i].real;
    bounded_sort::Sort(reals.data(), array->length, [epsilon, sign](double a, double b) {
      return sign * CompareNumbers(a, b, epsilon);
    });
    for (int32_t i = 0; i < array->length; ++i) array->items[i].real = reals[size_t(i)];
    return;
  }
  // The comparison runs no script code: the items are sorted where they
  // lie, by swaps only.
  bounded_sort::Sort(array->items, array->length, [epsilon, sign](const RValue& a, const RValue& b) {
    return sign * RValue_Compare(&a, &b, epsilon, false);
  });
}

void Array_SortByFunction(RefDynamicArrayOfRValue* array, KKObjectBase* comparator) {
  if (array->length < 2) return;
  SortBlock block(array);
  bool unwinding = false;
  bounded_sort::Sort(block.Items(), block.Count(), ScriptComparator(comparator, &unwinding));
  if (!unwinding) block.MoveInto(array);
}
