// Sorting script arrays in place for array_sort: by the value comparison
// under the math epsilon (ascending, or descending by the negated
// comparison) or by a script comparator. Not stable. Each sort keeps its
// comparator to itself, so sorts nest.
#pragma once

struct RefDynamicArrayOfRValue;
class KKObjectBase;

void Array_SortByOrder(RefDynamicArrayOfRValue* array, bool ascending);
// The comparator (a function object) is called with two elements as its
// arguments and itself as self and other; its result as int32 orders them
// (negative: the first goes first). It sorts counted copies of the
// elements; they replace the array's only when the comparator left the
// array as it was.
void Array_SortByFunction(RefDynamicArrayOfRValue* array, KKObjectBase* comparator);
