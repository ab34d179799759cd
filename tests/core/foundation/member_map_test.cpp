/*
 * Checks MemberMap, an open-addressed map from int ids to RValue slots, on growth, replacing a
 * key, displacing an entry on insert, shifting entries back on removal, and keys with equal
 * hashes. Each test starts from an 8-entry map that the fixture creates and frees.
 */
#include "runner/core/foundation/member_map.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runner/core/foundation/rvalue.h"

namespace {

using Entries = std::vector<std::pair<int32_t, int32_t>>;

// For ids from 100000 up the home entry at capacity 8 is (id - 99999) & 7:
// 100000 and 100008 share home 1, 100001 starts at 2.
constexpr int32_t kHome1a = 100000;
constexpr int32_t kHome1b = 100008;
constexpr int32_t kHome2 = 100001;
// (key x 2654435761 + 1) has its low 31 bits all zero for this key.
constexpr int32_t kZeroHashKey = 1903481007;

// Fixture owning one map and 32 zeroed RValues, whose addresses serve as distinct slot pointers.
class MemberMapTest : public ::testing::Test {
 protected:
  ~MemberMapTest() override { MemberMap_Free(map_); }

  RValue* Slot(int i) { return &slots_[i]; }

  // (index, key) of every occupied entry, in entry order.
  Entries Layout() const {
    Entries out;
    for (int32_t i = 0; i < map_->capacity; ++i) {
      // A zero hash marks an empty entry.
      if (map_->entries[i].hash != 0) out.emplace_back(i, map_->entries[i].key);
    }
    return out;
  }

  MemberMap* map_ = MemberMap_Create(8);
  RValue slots_[32]{};
};


// A threshold of 4 at capacity 8 still admits a fifth key. The sixth insert sees count 5, grows
// the map to capacity 16 with mask 15 and threshold 9, and every earlier key is still found with
// its slot.
TEST_F(MemberMapTest, GrowsFrom8To16OnTheInsertThatFindsCountFive) {
  EXPECT_EQ(map_->threshold, 4);
  for (int i = 0; i < 5; ++i) map_->Insert(100000 + i, Slot(i));
  EXPECT_EQ(map_->capacity, 8);
  EXPECT_EQ(map_->count, 5);
  map_->Insert(100005, Slot(5));
  EXPECT_EQ(map_->capacity, 16);
  EXPECT_EQ(map_->mask, 15);
  EXPECT_EQ(map_->threshold, 9);
  EXPECT_EQ(map_->count, 6);
  for (int i = 0; i < 6; ++i) {
    int32_t index = HashMap_FindInt(map_, 100000 + i);
    ASSERT_GE(index, 0) << i;
    EXPECT_EQ(map_->entries[index].slot, Slot(i));
  }
}

TEST_F(MemberMapTest, InsertingAnExistingKeyReplacesTheSlotAndKeepsTheCount) {
  map_->Insert(kHome1a, Slot(0));
  map_->Insert(kHome1b, Slot(1));
  map_->Insert(kHome1b, Slot(2));
  EXPECT_EQ(map_->count, 2);
  EXPECT_EQ(map_->entries[HashMap_FindInt(map_, kHome1b)].slot, Slot(2));
  // 100016 also has home 1 under the formula above but was never inserted, so the lookup must
  // compare keys and report -1.
  EXPECT_EQ(HashMap_FindInt(map_, 100016), -1);
}

TEST_F(MemberMapTest, DisplacesTheRicherEntryAndIteratesInEntryOrder) {
  map_->Insert(kHome2, Slot(0));   // at its home, 2
  map_->Insert(kHome1a, Slot(1));  // home 1
  map_->Insert(kHome1b, Slot(2));  // home 1 taken: takes 2, pushing kHome2 on to 3
  EXPECT_EQ(Layout(), (Entries{{1, kHome1a}, {2, kHome1b}, {3, kHome2}}));
}

// Removing kHome1a at 1 pulls kHome1b back to its home at 1, kHome2 to 2 and 100002 to 3. The
// shift stops at index 5 because 100004 is already at its home.
TEST_F(MemberMapTest, RemoveShiftsFollowersBackUntilOneIsAtHome) {
  map_->Insert(kHome2, Slot(0));
  map_->Insert(kHome1a, Slot(1));
  map_->Insert(kHome1b, Slot(2));
  map_->Insert(100002, Slot(3));  // home 3 taken: lands at 4
  map_->Insert(100004, Slot(4));  // home 5, free
  map_->Remove(kHome1a);
  EXPECT_EQ(Layout(), (Entries{{1, kHome1b}, {2, kHome2}, {3, 100002}, {5, 100004}}));
  EXPECT_EQ(map_->count, 4);
  // 100002 at 3 is followed by empty entry 4, so nothing moves.
  map_->Remove(100002);
  EXPECT_EQ(Layout(), (Entries{{1, kHome1b}, {2, kHome2}, {5, 100004}}));
  map_->Remove(12345);  // absent: nothing happens
  EXPECT_EQ(map_->count, 3);
  EXPECT_EQ(map_->entries[HashMap_FindInt(map_, kHome2)].slot, Slot(0));
}

TEST_F(MemberMapTest, AKeyWhoseHashIsZeroIsStoredApartFromKeyZero) {
  // Both keys hash to 1, not 0, so their entries count as occupied. The map still keeps them apart
  // by key, and removing one leaves the other.
  EXPECT_EQ(Hash_Int(kZeroHashKey), 1);
  EXPECT_EQ(Hash_Int(0), 1);
  map_->Insert(kZeroHashKey, Slot(0));
  map_->Insert(0, Slot(1));
  EXPECT_EQ(map_->count, 2);
  EXPECT_EQ(map_->entries[HashMap_FindInt(map_, kZeroHashKey)].slot, Slot(0));
  EXPECT_EQ(map_->entries[HashMap_FindInt(map_, 0)].slot, Slot(1));
  map_->Remove(kZeroHashKey);
  EXPECT_EQ(HashMap_FindInt(map_, kZeroHashKey), -1);
  EXPECT_EQ(map_->entries[HashMap_FindInt(map_, 0)].slot, Slot(1));
}

}  // namespace
