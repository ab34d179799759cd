// The room's id maps: replacing an equal key, removal out of a cluster of
// colliding keys, and growth past 0.6 of the capacity.
#include "runner/rooms/layer_index_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/foundation/member_map.h"

namespace {

// Gives distinct non-null pointers for non-negative keys, which are never dereferenced, so a found
// value can't be mistaken for the nullptr of an absent key.
void* Value(int32_t k) { return reinterpret_cast<void*>(intptr_t(k) * 16 + 8); }

TEST(LayerIndexMapTest, AnEqualKeyReplacesItsValue) {
  LayerIndexMap map(128);
  map.Insert(7, Value(1));
  map.Insert(7, Value(2));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.Find(7), Value(2));
  map.Remove(8);
  EXPECT_EQ(map.Count(), 1) << "an absent key removes nothing";
}

TEST(LayerIndexMapTest, RemovingFromAClusterKeepsTheOthersFindable) {
  LayerIndexMap map(128);
  // Keys sharing a home slot of the 128.
  std::vector<int32_t> cluster;
  // Collects the first six keys, starting with 0, whose hash lands in the same one of the 128
  // slots as key 0.
  const int32_t home = Hash_Int(0) & 127;
  for (int32_t k = 0; cluster.size() < 6; ++k) {
    if ((Hash_Int(k) & 127) == home) cluster.push_back(k);
  }
  for (int32_t k : cluster) map.Insert(k, Value(k));
  for (size_t gone = 0; gone < cluster.size(); ++gone) {
    SCOPED_TRACE(gone);
    // Removing in insertion order checks that every later key stays reachable past the emptied
    // slot.
    map.Remove(cluster[gone]);
    EXPECT_EQ(map.Find(cluster[gone]), nullptr);
    for (size_t k = gone + 1; k < cluster.size(); ++k) {
      EXPECT_EQ(map.Find(cluster[k]), Value(cluster[k]));
    }
  }
  EXPECT_EQ(map.Count(), 0);
}

TEST(LayerIndexMapTest, GrowsPastSixTenthsAndKeepsEveryKey) {
  LayerIndexMap map(128);
  // The keys are 0, 3, ..., 228, none equal to 1000. The 77 keys stay in 128 slots, and the 78th
  // doubles the capacity.
  for (int32_t k = 0; k < 77; ++k) map.Insert(k * 3, Value(k));
  EXPECT_EQ(map.Capacity(), 128) << "76 is the threshold of 128";
  map.Insert(1000, Value(1000));
  EXPECT_EQ(map.Capacity(), 256);
  for (int32_t k = 0; k < 77; ++k) EXPECT_EQ(map.Find(k * 3), Value(k));
  EXPECT_EQ(map.Count(), 78);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Find(3), nullptr);
}

}  // namespace
