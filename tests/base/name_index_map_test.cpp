/*
 * Tests for Hash_Murmur3 against fixed expected values, and for NameIndexMap, which maps C strings
 * to int32 values by hashed text. They cover replacing an equal name held in other storage, a zero
 * hash with a colliding partner, and removal that shifts later entries back. They also cover
 * growth by doubling once the threshold is passed.
 */
#include "runner/base/name_index_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/murmur_hash.h"

namespace {

TEST(MurmurHash, MatchesThePublishedVectors) {
  struct Case {
    const char* text;
    uint32_t seed, expected;
  } cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7},
      {"", 0xFFFFFFFF, 0x81F16F39},
      {"test", 0, 0xBA6BD213},
      {"a", 0x9747B28C, 0x7FA09EA6},
      {"abc", 0x9747B28C, 0xC84A62DD},
      {"Hello, world!", 0x9747B28C, 0x24884CBA},
      {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
  };
  for (const Case& c : cases) {
    // The length is passed explicitly, so the terminator is not hashed.
    EXPECT_EQ(Hash_Murmur3(c.text, int32_t(std::strlen(c.text)), c.seed), c.expected) << c.text;
  }
}

TEST(NameIndexMap, InsertFindAndReplaceByText) {
  NameIndexMap map;
  map.Init(128);
  map.Insert("speed", 3);
  map.Insert("room", 7);
  char copy[] = "speed";  // equal text, other storage
  // Keys compare by text, not by pointer: this replaces the value 3 and the count stays 2.
  map.Insert(copy, 30);
  EXPECT_EQ(map.Count(), 2);
  int32_t value = -1;
  EXPECT_TRUE(map.Find("speed", &value));
  EXPECT_EQ(value, 30);
  EXPECT_TRUE(map.Find("room", &value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(map.Find("score", &value));
  EXPECT_FALSE(map.Find(nullptr, &value));
}

// "name86202ce7" hashes to 0 in the low 31 bits, which is stored as 1, the
// hash of "nameada29c06": the pair is both the zero case and a collision.
TEST(NameIndexMap, AZeroHashIsKeptAndCollidingNamesAreToldApartByText) {
  const char* zero = "name86202ce7";
  const char* one = "nameada29c06";
  // ASSERT stops the test if the hash changes, since the rest would then exercise neither the zero
  // case nor the collision.
  ASSERT_EQ(Hash_Murmur3(zero, 12, 0) & 0x7FFFFFFF, 0u);
  ASSERT_EQ(Hash_Murmur3(one, 12, 0) & 0x7FFFFFFF, 1u);
  NameIndexMap map;
  map.Init(128);
  map.Insert(one, 1);
  map.Insert(zero, 2);
  EXPECT_EQ(map.Count(), 2);
  int32_t value = -1;
  EXPECT_TRUE(map.Find(zero, &value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(map.Find(one, &value));
  EXPECT_EQ(value, 1);
}

// The colliding pair shares a home slot: removing the first shifts the
// second back, and it is still found.
TEST(NameIndexMap, RemovalShiftsTheFollowingEntryBack) {
  NameIndexMap map;
  map.Init(128);
  map.Insert("nameada29c06", 1);
  map.Insert("name86202ce7", 2);
  map.Insert("room", 3);
  EXPECT_TRUE(map.Remove("nameada29c06"));
  // A second removal of the same name, and a null name, both report false.
  EXPECT_FALSE(map.Remove("nameada29c06"));
  EXPECT_FALSE(map.Remove(nullptr));
  EXPECT_EQ(map.Count(), 2);
  int32_t value = -1;
  EXPECT_FALSE(map.Find("nameada29c06", &value));
  EXPECT_TRUE(map.Find("name86202ce7", &value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(map.Find("room", &value));
  EXPECT_EQ(value, 3);
}

TEST(NameIndexMap, GrowsPastThresholdAndKeepsEveryName) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("var" + std::to_string(i));
  NameIndexMap map;
  map.Init(128);  // threshold 76
  // Growth is checked as an entry is added: 77 entries stay in 128 slots, the 78th insert finds 77
  // above the threshold and doubles to 256, and 200 entries end at 512.
  for (int i = 0; i < 77; ++i) map.Insert(names[i].c_str(), i);
  EXPECT_EQ(map.Capacity(), 128);
  map.Insert(names[77].c_str(), 77);
  EXPECT_EQ(map.Capacity(), 256);
  for (int i = 78; i < 200; ++i) map.Insert(names[i].c_str(), i);
  EXPECT_EQ(map.Capacity(), 512);
  EXPECT_EQ(map.Count(), 200);
  for (int i = 0; i < 200; ++i) {
    int32_t value = -1;
    ASSERT_TRUE(map.Find(names[i].c_str(), &value)) << names[i];
    EXPECT_EQ(value, i);
  }
  int32_t value;
  EXPECT_FALSE(map.Find("var200", &value));
}

}  // namespace
