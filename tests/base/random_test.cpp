#include "runner/base/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// Expected values come from an independent implementation written from the
// generator's description; seeding with 0 makes the first word 38 and the
// second 162, which these outputs depend on.
TEST(Random, KnownSequences) {
  struct Case {
    uint32_t seed;
    uint32_t first[5];
  };
  const Case cases[] = {
      {0, {3473694700u, 3873705934u, 1301109006u, 3997463045u, 2359719656u}},
      {12345, {2670599112u, 3933051648u, 907064960u, 1467223935u, 2237601355u}},
      {0xFFFFFFFFu, {19489714u, 3579840736u, 2750223300u, 3331136406u, 234409894u}},
  };
  for (const Case& c : cases) {
    Random_Next32();  // reseeding must restart mid-sequence too
    EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
    EXPECT_EQ(Random_GetSeed(), c.seed);
    for (uint32_t expected : c.first) EXPECT_EQ(Random_Next32(), expected) << "seed " << c.seed;
  }
}

TEST(Random, IndexWrapsAroundTheWords) {
  Random_SetSeed(0);
  uint32_t value = 0;
  for (int i = 0; i < 40; ++i) value = Random_Next32();
  EXPECT_EQ(value, 304567366u);
}

TEST(Random, IntTakesTheMagnitudeOfN) {
  Random_SetSeed(0);
  EXPECT_EQ(Random_Int(6), 3473694700u % 6);
  EXPECT_EQ(Random_Int(-6), 3873705934u % 6);
  EXPECT_EQ(Random_Int(std::numeric_limits<int32_t>::min()), 1301109006u % 0x80000000u);
  EXPECT_EQ(Random_Int(0), 0u);
  EXPECT_EQ(Random_Next32(), 3997463045u);  // n = 0 draws nothing
}

TEST(Random, RealScalesIntoRange) {
  Random_SetSeed(0);
  EXPECT_DOUBLE_EQ(Random_Real(10), 3473694700.0 / 4294967296.0 * 10);
  Random_SetSeed(99);
  for (int i = 0; i < 10000; ++i) {
    double r = Random_Real(1);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}
