#include "runner/base/pointer_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

void* Ptr(uintptr_t address) { return reinterpret_cast<void*>(address); }

// Distinct keys 64 bytes apart, so each has a hash of its own.
void* Key(int i) { return Ptr(0x10000 + uintptr_t(i) * 64); }

TEST(PointerMap, InsertingAnEqualKeyReplacesTheValueAndKeepsTheCount) {
  PointerMap map;
  map.Init(16);
  map.Insert(Key(1), Ptr(100));
  map.Insert(Key(2), Ptr(200));
  map.Insert(Key(1), Ptr(101));
  EXPECT_EQ(map.Count(), 2);
  ASSERT_GE(map.Find(Key(1)), 0);
  EXPECT_EQ(map.ValueAt(map.Find(Key(1))), Ptr(101));
  EXPECT_EQ(map.ValueAt(map.Find(Key(2))), Ptr(200));
  EXPECT_EQ(map.Find(Key(3)), -1);
}

TEST(PointerMap, GrowsOnTheInsertThatFindsTheCountAboveThreshold) {
  PointerMap map;
  map.Init(16);  // threshold 9
  for (int i = 0; i < 10; ++i) map.Insert(Key(i), Key(i));
  EXPECT_EQ(map.Capacity(), 16);
  map.Insert(Key(10), Key(10));
  EXPECT_EQ(map.Capacity(), 32);
  EXPECT_EQ(map.Count(), 11);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(map.ValueAt(map.Find(Key(i))), Key(i)) << i;
}

TEST(PointerMap, ShrinkPicksThePowerOfTwoAboveCountTimesFiveThirds) {
  struct Case {
    int capacity, count, expected;
  } cases[] = {
      {1024, 20, 64},  // 33 -> 64
      {1024, 0, 16},   // never below 16
      {256, 10, 16},   // 16 -> 16
      {16, 9, 16},     // equal capacity re-packs
      {32, 20, 32},    // 64 would be larger: untouched
  };
  for (const Case& c : cases) {
    PointerMap map;
    map.Init(c.capacity);
    for (int i = 0; i < c.count; ++i) map.Insert(Key(i), Key(i));
    map.Shrink();
    EXPECT_EQ(map.Capacity(), c.expected) << c.capacity << " holding " << c.count;
    EXPECT_EQ(map.Count(), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_GE(map.Find(Key(i)), 0);
  }
}

TEST(PointerMap, AKeyWhoseFormulaGivesZeroIsStoredAndFound) {
  // (0x49249249 * 7 + 1) has zero low 31 bits; after the zero-to-one rule it
  // shares hash 1 with any key below 64.
  void* zero_key = Ptr(uintptr_t(0x49249249) << 6);
  void* one_key = Ptr(8);
  PointerMap map;
  map.Init(16);
  map.Insert(zero_key, Ptr(1));
  map.Insert(one_key, Ptr(2));
  EXPECT_EQ(map.Count(), 2);
  ASSERT_GE(map.Find(zero_key), 0);
  EXPECT_EQ(map.ValueAt(map.Find(zero_key)), Ptr(1));
  map.RemoveAt(map.Find(one_key));
  EXPECT_EQ(map.Find(one_key), -1);
  EXPECT_EQ(map.ValueAt(map.Find(zero_key)), Ptr(1));
}

// Keys packed 8 bytes apart in a small range: eight share each hash, which
// gives long clusters, displacement and replacement in one run.
TEST(PointerMap, AgreesWithAnOracleUnderRandomInsertRemoveAndShrink) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> pick(0, 511);
  std::uniform_int_distribution<int> op(0, 99);
  std::unordered_map<void*, void*> oracle;
  PointerMap map;
  map.Init(8);
  auto check_all = [&] {
    ASSERT_EQ(map.Count(), int(oracle.size()));
    for (auto& [key, value] : oracle) {
      int32_t at = map.Find(key);
      ASSERT_GE(at, 0);
      ASSERT_EQ(map.ValueAt(at), value);
    }
  };
  for (int step = 0; step < 6000; ++step) {
    void* key = Ptr(0x7000 + uintptr_t(pick(rng)) * 8);
    int roll = op(rng);
    if (roll < 55) {
      void* value = Ptr(uintptr_t(step) + 1);
      map.Insert(key, value);
      oracle[key] = value;
    } else if (roll < 98) {
      int32_t at = map.Find(key);
      ASSERT_EQ(at >= 0, oracle.count(key) == 1);
      if (at >= 0) {
        ASSERT_EQ(map.KeyAt(at), key);
        map.RemoveAt(at);
        oracle.erase(key);
        check_all();
      }
    } else {
      map.Shrink();
      check_all();
    }
  }
  check_all();
  int used = 0;
  for (int32_t i = 0; i < map.Capacity(); ++i) used += map.IsUsed(i);
  EXPECT_EQ(used, map.Count());
}

}  // namespace
