/*
 * Checks the open-addressing map used for key channels. Init derives the grow threshold and the
 * mask from the bucket count. Insert doubles the buckets as entries arrive, overwrites an equal
 * key, and keeps apart keys with the same stored hash. Remove pulls the rest of a probe run back
 * by one bucket. Every test holds its map in a MapGuard, so Free runs even when an ASSERT ends the
 * test early.
 */
#include "runner/sequences/tracks/chash_map_ops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using IntMap = CHashMap<int32_t, int32_t>;

// Frees the map on every exit from a test's scope, including an early return from a failed ASSERT.
struct MapGuard {
  IntMap map;
  ~MapGuard() { CHashMap_Free(&map); }
};

// The threshold is size * 0.6 truncated: 128 gives 76.8, so 76; 8 gives 4.8, so 4; 1 gives 0.6, so
// 0. The mask is size - 1, which only works as a bucket mask for power-of-two sizes.
TEST(CHashMapTest, GrowThresholdIsSixTenthsOfTheSizeTruncated) {
  const struct {
    int32_t size, threshold;
  } cases[] = {{128, 76}, {8, 4}, {1, 0}};
  for (const auto& c : cases) {
    MapGuard g;
    CHashMap_Init(&g.map, c.size);
    EXPECT_EQ(g.map.growThreshold, c.threshold) << c.size;
    EXPECT_EQ(g.map.mask, c.size - 1);
  }
}

TEST(CHashMapTest, AOneBucketMapGrowsToTwoFourAndEightOnItsSecondToFourthEntries) {
  MapGuard g;
  CHashMap_Init(&g.map, 1);
  // The expected sizes match doubling once the entries already held exceed the threshold. Size 1
  // (threshold 0) holds entry 1, so entry 2 grows it to 2. Size 8 (threshold 4) takes entry 5, and
  // entry 6 grows it to 16.
  const int32_t sizes[] = {1, 2, 4, 8, 8, 16};
  for (int32_t k = 0; k < 6; ++k) {
    CHashMap_Insert(&g.map, k * 7, k);
    EXPECT_EQ(g.map.size, sizes[k]) << "entry " << k + 1;
    EXPECT_EQ(g.map.count, k + 1);
  }
  // Every key must still be found after three rehashes across the doublings.
  for (int32_t k = 0; k < 6; ++k) ASSERT_EQ(*CHashMap_Find(&g.map, k * 7), k);
}

TEST(CHashMapTest, AnEqualKeyTakesTheNewValueAndKeepsTheCount) {
  MapGuard g;
  CHashMap_Init(&g.map, 8);
  CHashMap_Insert(&g.map, 3, 30);
  CHashMap_Insert(&g.map, 4, 40);
  CHashMap_Insert(&g.map, 3, 31);
  EXPECT_EQ(g.map.count, 2);
  EXPECT_EQ(*CHashMap_Find(&g.map, 3), 31);
}

// Keys k and k + 2^31 share their stored hash: a lookup must not take one
// for the other.
TEST(CHashMapTest, KeysOfTheSameStoredHashAreToldApart) {
  MapGuard g;
  CHashMap_Init(&g.map, 8);
  const int32_t a = 5;
  // Adding 2^31 through unsigned arithmetic avoids signed overflow.
  const auto b = int32_t(uint32_t(a) + 0x80000000u);
  ASSERT_EQ(CHashKey_Hash(a), CHashKey_Hash(b));
  CHashMap_Insert(&g.map, a, 1);
  EXPECT_EQ(CHashMap_Find(&g.map, b), nullptr);
  // Removing the absent twin must not remove a, because Remove compares keys and not only hashes.
  CHashMap_Remove(&g.map, b);
  EXPECT_EQ(g.map.count, 1);
  CHashMap_Insert(&g.map, b, 2);
  EXPECT_EQ(g.map.count, 2);
  EXPECT_EQ(*CHashMap_Find(&g.map, a), 1);
  EXPECT_EQ(*CHashMap_Find(&g.map, b), 2);
}

// Keys whose hash falls in the same home bucket form one probe run.
TEST(CHashMapTest, RemovingInTheMiddleOfARunMovesTheFollowersBackByOne) {
  MapGuard g;
  CHashMap_Init(&g.map, 16);
  std::vector<int32_t> run;
  // Takes the first three keys whose hash lands in home bucket 5 of 16, whichever keys those turn
  // out to be.
  for (int32_t key = 0; run.size() < 3; ++key) {
    if ((CHashKey_Hash(key) & g.map.mask) == 5) run.push_back(key);
  }
  for (int32_t key : run) CHashMap_Insert(&g.map, key, key);
  // Linear probing places the run in buckets 5, 6 and 7.
  ASSERT_EQ(CHashMap_FindIndex(&g.map, run[1]), 6);
  ASSERT_EQ(CHashMap_FindIndex(&g.map, run[2]), 7);

  CHashMap_Remove(&g.map, run[1]);
  EXPECT_EQ(g.map.count, 2);
  EXPECT_EQ(CHashMap_FindIndex(&g.map, run[2]), 6);
  // A stored hash of 0 marks an empty bucket, so the old last slot of the run must be cleared
  // after the shift.
  EXPECT_EQ(g.map.buckets[7].hash, 0);
  EXPECT_EQ(CHashMap_FindIndex(&g.map, run[1]), -1);
}

TEST(CHashMapTest, RemovingTheOnlyEntryLeavesAnEmptyReusableMap) {
  MapGuard g;
  CHashMap_Init(&g.map, 8);
  CHashMap_Insert(&g.map, 9, 90);
  CHashMap_Remove(&g.map, 9);
  EXPECT_EQ(g.map.count, 0);
  // Every bucket must read as empty again, not just the one that held key 9.
  for (int32_t i = 0; i < g.map.size; ++i) EXPECT_EQ(g.map.buckets[i].hash, 0);
  CHashMap_Insert(&g.map, 9, 91);
  EXPECT_EQ(*CHashMap_Find(&g.map, 9), 91);
}

}  // namespace
