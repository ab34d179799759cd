/*
 * Tests Address_SortHighestFirst against std::sort with std::greater on pointer arrays drawn from
 * pools of differing base, stride and spread. Counts run from empty to 50000, inputs come in
 * random, descending and ascending order, and repeated addresses are included.
 */
#include "runner/base/address_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// Turns the numbers into void pointers, sorts them in place and reads them back, so results
// compare as integers.
std::vector<uintptr_t> Sorted(std::vector<uintptr_t> values) {
  std::vector<void*> cells;
  for (uintptr_t v : values) cells.push_back(reinterpret_cast<void*>(v));
  Address_SortHighestFirst(cells.data(), int32_t(cells.size()));
  std::vector<uintptr_t> out;
  for (void* c : cells) out.push_back(reinterpret_cast<uintptr_t>(c));
  return out;
}

struct Shape {
  const char* name;
  uintptr_t base;
  uintptr_t stride;
  uint64_t slots;  // addresses are drawn from base + stride * [0, slots)
};

TEST(AddressSort, PutsAddressesHighestFirstWhateverBitsTheyDifferIn) {
  const Shape shapes[] = {
      {"one pool's cells", 0x7f1234000000u, 48, 2},
      {"a sparse pool", 0x7f1234000040u, 64, 64},
      {"large cells", 0x7f0000000000u, 512, 3},
      {"two bits apart", 0x10000u, uintptr_t(1) << 20, 2},
      {"byte addresses", 0x5000u, 1, 1u << 30},
      {"far apart", 0x1000u, uintptr_t(1) << 40, 4},
      {"anywhere", 0, 1, 0},  // any 64-bit value
  };
  std::mt19937_64 random(11);
  for (const Shape& shape : shapes) {
    // Counts on each side of 512, plus a few large ones.
    for (int32_t count : {0, 1, 2, 511, 512, 513, 4096, 50000}) {
      std::vector<uintptr_t> values(static_cast<size_t>(count));
      for (uintptr_t& v : values) {
        // Slots scale with count: for a sparse pool of 512 addresses the index is drawn from 0 to
        // 32768, so values are base + 64 * index and repeats are rare.
        v = shape.slots == 0 ? uintptr_t(random())
                             : shape.base + shape.stride * (random() % (shape.slots * count + 1));
      }
      std::vector<uintptr_t> expected = values;
      std::sort(expected.begin(), expected.end(), std::greater<>());
      EXPECT_EQ(Sorted(values), expected) << shape.name << ", " << count;
      // Already in order, and in the reverse order.
      EXPECT_EQ(Sorted(expected), expected) << shape.name << ", " << count;
      std::reverse(values.begin(), values.end());
      std::sort(values.begin(), values.end());
      EXPECT_EQ(Sorted(values), expected) << shape.name << ", " << count << " ascending";
    }
  }
}

TEST(AddressSort, KeepsEveryCopyOfAnAddressGivenTwice) {
  for (int32_t count : {600, 5000}) {
    std::vector<uintptr_t> values;
    // Only seven distinct addresses, 64 apart, each given many times; every copy must survive.
    for (int32_t i = 0; i < count; ++i) values.push_back(0x7f0000000000u + uintptr_t(i % 7) * 64);
    std::vector<uintptr_t> expected = values;
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(Sorted(values), expected) << count;
    // All the same address.
    std::vector<uintptr_t> same(size_t(count), 0x7f0000001000u);
    EXPECT_EQ(Sorted(same), same) << count;
  }
}

}  // namespace
