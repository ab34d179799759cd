/*
 * Exercises the event and child hash maps directly: an event key packs a type and a number into 64
 * bits and hashes them, each map grows as keys arrive, an equal key replaces its value, and
 * removal keeps the following entries findable. A slot whose hash is 0 is empty, which is how the
 * tests walk the slots.
 */
#include "runner/world/instances/object_maps.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/world/instances/object_event.h"

namespace {

TEST(EventMapTest, KeysAndHashes) {
  struct Case {
    int32_t type, number;
    int32_t hash;
  };
  // Bits 32..63 of key x 0x9E3779B97F4A7C55, plus 1, bit 31 cleared.
  const Case cases[] = {
      {0, 0, 1},           {3, 0, 2111796480}, {3, 1, 471264953},  {4, 5, 339694068},
      {7, 4, 1944538425},  {2, 11, 1257714595}, {8, 64, 137515272}, {0, -1, 1628635804},
      {-1, 0, 11895724},
  };
  for (const Case& c : cases) {
    const int64_t key = EventMap_Key(c.type, c.number);
    EXPECT_EQ(EventMap_Hash(key), c.hash) << c.type << "," << c.number;
    EXPECT_EQ(EventMap_KeyType(key), c.type);
    EXPECT_EQ(EventMap_KeyNumber(key), c.number);
  }
  // The number fills the low 32 bits as unsigned, so -1 becomes 0xFFFFFFFF and the type stays 0.
  EXPECT_EQ(EventMap_Key(0, -1), int64_t(0xFFFFFFFF)) << "the number is not sign-extended into the type";
}

// Five keys fit in 8 slots; the sixth doubles the capacity to 16, and every handler is still found
// after the rehash.
TEST(EventMapTest, GrowsAtTheSixthKeyAndKeepsEveryHandler) {
  EventMap map;
  std::vector<ObjectEvent> handlers(12);
  EXPECT_EQ(map.Capacity(), 8);
  for (int32_t i = 0; i < 5; ++i) map.Insert(EventMap_Key(3, i), &handlers[i]);
  EXPECT_EQ(map.Capacity(), 8);
  map.Insert(EventMap_Key(3, 5), &handlers[5]);
  EXPECT_EQ(map.Capacity(), 16);
  EXPECT_EQ(map.Count(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(map.Find(EventMap_Key(3, i)), &handlers[i]);
  EXPECT_EQ(map.Find(EventMap_Key(3, 6)), nullptr);

  map.Insert(EventMap_Key(3, 2), &handlers[11]);
  EXPECT_EQ(map.Count(), 6) << "an equal key takes the new handler";
  EXPECT_EQ(map.Find(EventMap_Key(3, 2)), &handlers[11]);

  // Clear empties the entries but keeps the grown capacity of 16.
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Capacity(), 16);
  EXPECT_EQ(map.Find(EventMap_Key(3, 0)), nullptr);
}

// The removed key is found by scanning the slots; the two keys that probed past it must still be
// found after the removal.
TEST(EventMapTest, RemovalShiftsTheFollowingEntriesBack) {
  // (3, 0) and (8, 64) share home slot 0, (3, 1) and (7, 4) slot 1.
  EventMap map;
  ObjectEvent h[4];
  const int64_t keys[4] = {EventMap_Key(3, 0), EventMap_Key(8, 64), EventMap_Key(3, 1),
                           EventMap_Key(7, 4)};
  for (int32_t i = 0; i < 4; ++i) map.Insert(keys[i], &h[i]);
  for (int32_t slot = 0; slot < map.Capacity(); ++slot) {
    if (map.At(slot).key == keys[0] && map.At(slot).hash != 0) {
      map.RemoveAt(slot);
      break;
    }
  }
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map.Find(keys[0]), nullptr);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(map.Find(keys[i]), &h[i]);
}

// The pointers are only stored and compared, never dereferenced; replacing key 2 keeps the count
// at 4, and removing the absent key 9 changes nothing.
TEST(ChildMapTest, InsertReplaceRemove) {
  ChildMap map;
  auto* a = reinterpret_cast<CObjectClass*>(0x10);
  auto* b = reinterpret_cast<CObjectClass*>(0x20);
  EXPECT_EQ(map.Capacity(), 4);
  for (int32_t k = 0; k < 4; ++k) map.Insert(k, a);
  EXPECT_EQ(map.Capacity(), 8) << "grown before the count passed 0.6 of 4";
  map.Insert(2, b);
  EXPECT_EQ(map.Count(), 4);
  map.Remove(2);
  map.Remove(9);
  EXPECT_EQ(map.Count(), 3);
  int32_t seen = 0;
  for (int32_t i = 0; i < map.Capacity(); ++i) {
    if (map.At(i).hash == 0) continue;
    EXPECT_NE(map.At(i).key, 2);
    EXPECT_EQ(map.At(i).child, a);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace
