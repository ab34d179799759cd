#include "runner/core/script/array_sort.h"

#include <cmath>
#include <vector>

#include "runner/base/bounded_sort.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/sort_block.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_function.h"

namespace {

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
    ValueGuard result;
    SortArguments args(&a, &b);
    CInstance* self = JS_AsSelf(function_);
    if (JS_CallFunction(self, self, &result.value, function_, 2, args.values) ==
        JS_STATUS_UNWINDING) {
      *unwinding_ = true;
      return 0;
    }
    int32_t order = RValue_ToInt32(&result.value);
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
  const RValue* items_before = array->items;
  SortBlock block(array->items, array->length);
  bool unwinding = false;
  bounded_sort::Sort(block.Items(), block.Count(), ScriptComparator(comparator, &unwinding));
  // Items the comparator moved elsewhere are not the ones sorted, even if
  // they read the same.
  if (!unwinding && array->items == items_before) block.MoveInto(array->items, array->length);
}
