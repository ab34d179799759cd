#include "runner/base/pointer_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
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

struct Slot {
  void* key;
  void* value;
  bool operator==(const Slot&) const = default;
  friend void PrintTo(const Slot& slot, std::ostream* out) { *out << slot.key << "=" << slot.value; }
};

// Every slot in index order: the order in which the collector walks a set.
std::vector<Slot> Slots(const PointerMap& map) {
  std::vector<Slot> slots;
  for (int32_t i = 0; i < map.Capacity(); ++i) {
    slots.push_back(map.IsUsed(i) ? Slot{map.KeyAt(i), map.ValueAt(i)} : Slot{nullptr, nullptr});
  }
  return slots;
}

// The `nth` key after Key(0) whose home slot in a map of `capacity` is `home`.
void* KeyHomedAt(int32_t home, int32_t capacity, int nth) {
  for (int i = 0;; ++i) {
    const uintptr_t x = reinterpret_cast<uintptr_t>(Key(i)) >> 6;
    if (int32_t((x * 7 + 1) & uintptr_t(capacity - 1)) == home && nth-- == 0) return Key(i);
  }
}

// Both maps get the same inserts; `batched` loses the keys in one
// RemoveKeys, `reference` by Find and RemoveAt of each in turn and then,
// with `shrink`, Shrink if it is below a quarter full.
void ExpectRemovalsAlike(PointerMap* batched, PointerMap* reference, const std::vector<void*>& keys,
                         bool shrink) {
  batched->RemoveKeys(keys.data(), int32_t(keys.size()), shrink);
  for (void* key : keys) {
    const int32_t at = reference->Find(key);
    if (at >= 0) reference->RemoveAt(at);
  }
  if (shrink && reference->Count() * 4 < reference->Capacity()) reference->Shrink();
  ASSERT_EQ(batched->Count(), reference->Count());
  ASSERT_EQ(batched->Capacity(), reference->Capacity());
  EXPECT_EQ(Slots(*batched), Slots(*reference));
  for (int32_t i = 0; i < batched->Capacity(); ++i) {
    if (batched->IsUsed(i)) {
      EXPECT_EQ(batched->Find(batched->KeyAt(i)), i);
    }
  }
}

// Keys are given by their home slots (several may share one) in the order
// they are inserted; those at the indices listed leave. In a map of 64
// shrunk to 16, keys with other homes come to share one: then the order
// the shrink takes them in decides their slots.
TEST(PointerMap, KeysRemovedTogetherLeaveTheSlotsThatRemovingThemInTurnLeaves) {
  struct Case {
    const char* what;
    int32_t capacity;
    std::vector<int32_t> homes;
    std::vector<int> leaving;
    bool shrink;
  } cases[] = {
      {"wrapped entries go back past slot 0", 16, {14, 14, 15, 15, 0, 1}, {0, 1}, false},
      {"one leaves before slot 0", 16, {15, 15, 15, 0}, {0}, false},
      {"one leaves after slot 0", 16, {14, 15, 15, 15, 0}, {3}, false},
      {"the cluster in slot 0 ends at an entry at home", 16, {15, 15, 1, 1, 1}, {0}, false},
      {"a wrapped cluster and a later one", 16, {15, 15, 0, 0, 5, 5, 5, 6}, {1, 4, 5}, false},
      {"many leave from shared homes", 16, {3, 3, 3, 3, 4, 4, 5, 9, 9}, {0, 2, 4, 7}, false},
      {"few leave", 16, {2, 3, 3, 7, 8, 8, 8, 12, 13}, {5}, false},
      {"all leave", 16, {14, 15, 0, 3, 3, 7, 7, 7, 12}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"the last of a cluster leaves", 16, {6, 6, 6, 10}, {2}, false},
      {"none leave", 16, {6, 6, 7}, {}, false},
      {"a key twice", 16, {6, 6, 7, 7}, {1, 2, 1}, false},
      {"a shrink to the same size", 16, {14, 15, 15, 15, 0, 1}, {1, 4, 5}, true},
      {"shrunk after one went back past slot 0", 64, {62, 63, 63, 63, 15}, {1}, true},
      {"shrunk after two went back past slot 0", 64, {61, 62, 63, 63, 63, 15, 14}, {0, 1}, true},
      {"shrunk with none gone back past slot 0", 64, {62, 63, 63, 15, 31}, {0}, true},
      {"shrunk after all left", 64, {62, 63, 63, 0, 7, 15}, {0, 1, 2, 3, 4, 5}, true},
      {"too full to shrink", 64,
       {62, 63, 63, 63, 1, 2, 2, 2, 5, 9, 9, 9, 9, 15, 15, 30, 31, 40, 41}, {1, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerMap batched;
    PointerMap reference;
    batched.Init(c.capacity);
    reference.Init(c.capacity);
    std::vector<void*> keys;
    for (size_t k = 0; k < c.homes.size(); ++k) {
      const auto shared = int(std::count(c.homes.begin(), c.homes.begin() + k, c.homes[k]));
      keys.push_back(KeyHomedAt(c.homes[k], c.capacity, shared));
      batched.Insert(keys.back(), Ptr(k + 1));
      reference.Insert(keys.back(), Ptr(k + 1));
    }
    std::vector<void*> leaving;
    for (int k : c.leaving) leaving.push_back(keys[k]);
    leaving.push_back(KeyHomedAt(c.homes[0], c.capacity, 20));  // one it does not hold
    ExpectRemovalsAlike(&batched, &reference, leaving, c.shrink);
  }
}

// Keys 8 bytes apart share their hash eight at a time: long clusters, some
// wrapping round, from none to all of them leaving, and shrinks.
TEST(PointerMap, KeysRemovedTogetherAgreeWithRemovalsInTurnOnRandomMaps) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 600; ++round) {
    const int32_t capacity = 16 << (round % 9);
    std::uniform_int_distribution<int> pick(0, capacity * 3);
    PointerMap batched;
    PointerMap reference;
    batched.Init(capacity);
    reference.Init(capacity);
    std::vector<void*> held;
    while (int32_t(held.size()) < capacity / 2) {
      void* key = Ptr(0x7000 + uintptr_t(pick(rng)) * 8);
      batched.Insert(key, key);
      reference.Insert(key, key);
      held.push_back(key);
    }
    ASSERT_EQ(batched.Capacity(), capacity);
    std::shuffle(held.begin(), held.end(), rng);
    const auto leave = size_t(std::uniform_int_distribution<size_t>(0, held.size())(rng));
    std::vector<void*> leaving(held.begin(), held.begin() + leave);
    SCOPED_TRACE(round);
    ExpectRemovalsAlike(&batched, &reference, leaving, round % 2 == 1);
  }
}

}  // namespace
