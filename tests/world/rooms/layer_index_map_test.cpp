// The room's id maps: replacing an equal key, removal out of a cluster of
// colliding keys and out of overlapping runs of ids, and growth past 0.6 of
// the capacity.
#include "runner/world/rooms/layer_index_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/member_map.h"

namespace {

void* Value(int32_t k) { return reinterpret_cast<void*>(intptr_t(k) * 16 + 8); }

TEST(LayerIndexMapTest, AnEqualKeyReplacesItsValue) {
  LayerIndexMap map(128);
  map.Insert(7, Value(1));
  map.Insert(7, Value(2));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.Find(7), Value(2));
  map.Remove(8, Value(2));
  EXPECT_EQ(map.Count(), 1) << "an absent key removes nothing";
  map.Remove(7, Value(1));
  EXPECT_EQ(map.Find(7), Value(2)) << "an entry holding another value stays";
  map.Remove(7, Value(2));
  EXPECT_EQ(map.Count(), 0);
}

TEST(LayerIndexMapTest, RemovingFromAClusterKeepsTheOthersFindable) {
  LayerIndexMap map(128);
  // Keys sharing a home slot of the 128.
  std::vector<int32_t> cluster;
  const int32_t home = Hash_Int(0) & 127;
  for (int32_t k = 0; cluster.size() < 6; ++k) {
    if ((Hash_Int(k) & 127) == home) cluster.push_back(k);
  }
  for (int32_t k : cluster) map.Insert(k, Value(k));
  for (size_t gone = 0; gone < cluster.size(); ++gone) {
    SCOPED_TRACE(gone);
    map.Remove(cluster[gone], Value(cluster[gone]));
    EXPECT_EQ(map.Find(cluster[gone]), nullptr);
    for (size_t k = gone + 1; k < cluster.size(); ++k) {
      EXPECT_EQ(map.Find(cluster[k]), Value(cluster[k]));
    }
  }
  EXPECT_EQ(map.Count(), 0);
}

// Ids come in turn and sit in runs of neighbouring slots: runs that overlap
// others, taken down in order and out of it, leave every other id findable.
TEST(LayerIndexMapTest, RunsOfIdsThatOverlapStayFindableThroughRemovals) {
  LayerIndexMap map(128);
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < 600; ++k) ids.push_back(100000 + k);
  for (int32_t k = 0; k < 200; ++k) ids.push_back(100000 + 4096 * (k + 1) + k % 16);
  for (int32_t id : ids) map.Insert(id, Value(id));
  ASSERT_EQ(map.Count(), int32_t(ids.size()));
  for (size_t k = 0; k < ids.size(); k += 2) map.Remove(ids[k], Value(ids[k]));
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(ids[k]);
    EXPECT_EQ(map.Find(ids[k]), k % 2 == 0 ? nullptr : Value(ids[k]));
  }
  for (size_t k = ids.size(); k-- > 0;) map.Remove(ids[k], Value(ids[k]));
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Find(ids[1]), nullptr);
}

TEST(LayerIndexMapTest, GrowsPastSixTenthsAndKeepsEveryKey) {
  LayerIndexMap map(128);
  for (int32_t k = 0; k < 77; ++k) map.Insert(k * 3, Value(k));
  EXPECT_EQ(map.Capacity(), 128) << "76 is the threshold of 128";
  map.Insert(1000, Value(1000));
  EXPECT_EQ(map.Capacity(), 256);
  for (int32_t k = 0; k < 77; ++k) EXPECT_EQ(map.Find(k * 3), Value(k));
  EXPECT_EQ(map.Count(), 78);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Find(3), nullptr);
  // Taken again, the map holds what comes after and nothing from before.
  map.Insert(7, Value(7));
  map.Insert(3, Value(9));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.Find(3), Value(9));
  for (int32_t k = 2; k < 77; ++k) EXPECT_EQ(map.Find(k * 3), nullptr) << k * 3;
  EXPECT_EQ(map.Find(1000), nullptr);
}

}  // namespace
