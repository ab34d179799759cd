// Sorting Array objects: the two comparators, the quicksort that applies
// them, and Array.prototype.sort.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CInstance;

// Comparator contract: negative when a sorts before b, 0 when equal,
// positive after; the two abort codes stop the sort.
using JSSortComparator = int (*)(const RValue* comparator, const RValue* a, const RValue* b);
// A script exception is unwinding out of the comparator.
constexpr int JS_SORT_ABORT_UNWINDING = -4;
// A value failed to convert, or the comparator is not callable.
constexpr int JS_SORT_ABORT_CONVERSION = -5;

// Without a compare function: undefined after everything, else the texts
// compared as unsigned bytes (holes convert like any value).
int JS_SortCompareDefault(const RValue* comparator, const RValue* a, const RValue* b);
// The compare function (a function object value) called with a and b; the
// sign of its truncated numeric result.
int JS_SortCompareUser(const RValue* comparator, const RValue* a, const RValue* b);

// Sorts items lo..hi in place (not stable); 0, or the comparator's abort
// code. Values move whole, their reference counts untouched.
int JS_QuickSort(RValue* items, int32_t lo, int32_t hi, JSSortComparator compare,
                 const RValue* comparator);

// Array.prototype.sort (self = the array): the result is the array.
void JS_Array_Sort(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
