// An unstable in-place sort that stays inside its range whatever the
// comparison answers, so that a comparison that is inconsistent (NaN, a
// tolerance, script code) can give a poor order but never a wild access:
// quicksort over swaps only, heapsort past a depth limit, insertion sort on
// short runs. Compare(a, b) is negative when a goes before b.
#pragma once

#include <cstdint>
#include <utility>

namespace bounded_sort {

constexpr int64_t kShortRun = 16;

template <typename T, typename Compare>
void InsertionSort(T* items, int64_t n, Compare& compare) {
  for (int64_t i = 1; i < n; ++i) {
    for (int64_t j = i; j > 0 && compare(items[j], items[j - 1]) < 0; --j) {
      std::swap(items[j], items[j - 1]);
    }
  }
}

template <typename T, typename Compare>
void SiftDown(T* items, int64_t root, int64_t n, Compare& compare) {
  for (;;) {
    int64_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && compare(items[child], items[child + 1]) < 0) ++child;
    if (compare(items[root], items[child]) >= 0) return;
    std::swap(items[root], items[child]);
    root = child;
  }
}

template <typename T, typename Compare>
void HeapSort(T* items, int64_t n, Compare& compare) {
  for (int64_t i = n / 2; i-- > 0;) SiftDown(items, i, n, compare);
  for (int64_t end = n; end-- > 1;) {
    std::swap(items[0], items[end]);
    SiftDown(items, 0, end, compare);
  }
}

// Orders the first, middle and last items and leaves the median first.
template <typename T, typename Compare>
void MedianToFront(T* items, int64_t n, Compare& compare) {
  int64_t mid = n / 2;
  int64_t last = n - 1;
  if (compare(items[mid], items[0]) < 0) std::swap(items[mid], items[0]);
  if (compare(items[last], items[mid]) < 0) std::swap(items[last], items[mid]);
  if (compare(items[mid], items[0]) < 0) std::swap(items[mid], items[0]);
  std::swap(items[0], items[mid]);
}

template <typename T, typename Compare>
void SortRange(T* items, int64_t n, Compare& compare, int32_t depth) {
  while (n > kShortRun) {
    if (depth-- == 0) {
      HeapSort(items, n, compare);
      return;
    }
    MedianToFront(items, n, compare);
    // Items equal to the pivot stop both scans, so runs of equal items
    // split evenly.
    int64_t i = 1;
    int64_t j = n - 1;
    for (;;) {
      while (i <= j && compare(items[i], items[0]) < 0) ++i;
      while (i <= j && compare(items[j], items[0]) > 0) --j;
      if (i >= j) break;
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
    std::swap(items[0], items[j]);
    // The smaller side by recursion, the larger in this loop.
    int64_t left = j;
    int64_t right = n - j - 1;
    if (left < right) {
      SortRange(items, left, compare, depth);
      items += j + 1;
      n = right;
    } else {
      SortRange(items + j + 1, right, compare, depth);
      n = left;
    }
  }
  InsertionSort(items, n, compare);
}

template <typename T, typename Compare>
void Sort(T* items, int64_t n, Compare compare) {
  int32_t depth = 0;
  for (int64_t m = n; m > 1; m >>= 1) depth += 2;
  SortRange(items, n, compare, depth);
}

}  // namespace bounded_sort
