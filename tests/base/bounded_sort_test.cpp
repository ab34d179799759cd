/*
 * Checks bounded_sort::Sort against std::sort on random, duplicate-heavy and shaped inputs, and
 * checks that a comparison answering at random still leaves a permutation of the input.
 */
#include "runner/base/bounded_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Three-way comparison for Sort: negative, zero or positive as a is below, equal to or above b.
int Order(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

TEST(BoundedSort, SortsLikeTheStandardSort) {
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 15, 16, 17, 100, 5000}) {
    // One value makes every item equal, three make long runs of duplicates, and a million make
    // nearly all items distinct.
    for (int distinct : {1, 3, 1000000}) {
      std::vector<int> items(static_cast<size_t>(n));
      for (int& x : items) x = int(random() % unsigned(distinct));
      std::vector<int> expected = items;
      std::sort(expected.begin(), expected.end());
      bounded_sort::Sort(items.data(), n, Order);
      EXPECT_EQ(items, expected) << n << " items, " << distinct << " values";
    }
  }
  // Already ordered, reversed and organ-pipe inputs.
  std::vector<int> shapes[3];
  for (int i = 0; i < 4000; ++i) {
    shapes[0].push_back(i);
    shapes[1].push_back(4000 - i);
    shapes[2].push_back(i < 2000 ? i : 4000 - i);
  }
  for (std::vector<int>& items : shapes) {
    std::vector<int> expected = items;
    std::sort(expected.begin(), expected.end());
    bounded_sort::Sort(items.data(), int64_t(items.size()), Order);
    EXPECT_EQ(items, expected);
  }
}

TEST(BoundedSort, AComparisonThatAnswersAtRandomKeepsEveryItem) {
  std::mt19937 random(11);
  std::vector<int> items(3000);
  for (size_t i = 0; i < items.size(); ++i) items[i] = int(i);
  bounded_sort::Sort(items.data(), int64_t(items.size()),
                     [&random](int, int) { return int(random() % 3) - 1; });
  // Sorting afterwards must give 0 to 2999 once each, so no item was lost or copied twice, however
  // inconsistent the answers were.
  std::sort(items.begin(), items.end());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], int(i));
}

}  // namespace
