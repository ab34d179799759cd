// What the sorts by a script comparator (array_sort and Array.prototype.sort)
// share: the elements as counted copies, so that a comparator that changes
// or frees the array cannot free a value still being compared, and the two
// arguments of each comparator call.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

// Counted copies of the elements, and their slots as they were, to tell
// whether the array may take the sorted order.
class SortBlock {
 public:
  SortBlock(const RValue* items, int32_t count);
  ~SortBlock();
  SortBlock(const SortBlock&) = delete;
  SortBlock& operator=(const SortBlock&) = delete;

  RValue* Items() { return items_; }
  int32_t Count() const { return n_; }

  // The sorted copies replace the slots when these still hold what they
  // held before (count and bytes): the same values, permuted, so each slot
  // keeps one reference. Slots the comparator changed are left as they are.
  void MoveInto(RValue* items, int32_t count);

 private:
  int32_t n_;
  RValue* before_;
  RValue* items_;
};

// Counted copies of the two values a comparator receives: it may change or
// release them, the values compared stay intact.
struct SortArguments {
  SortArguments(const RValue* a, const RValue* b);
  ~SortArguments();
  SortArguments(const SortArguments&) = delete;
  SortArguments& operator=(const SortArguments&) = delete;
  RValue values[2];
};
