#include "runner/base/page_map.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uintptr_t kGranule = uintptr_t(1) << 17;
// Far from anything the process maps, so the test owns these leaves.
constexpr uintptr_t kBase = uintptr_t(0x7A00) << 32;

TEST(PageMap, FindsPagesSharingGranulesAndNothingBetweenThem) {
  // Page A ends in granule 3, where page B starts after a gap; page C starts
  // in the granule after B ends and runs over a leaf boundary.
  const uintptr_t a_first = kBase + kGranule / 2, a_last = kBase + 3 * kGranule + 100;
  const uintptr_t b_first = kBase + 3 * kGranule + 4000, b_last = b_first + kGranule + 24;
  const uintptr_t c_first = b_last + 64, c_last = kBase + (uintptr_t(1) << 32) + 3 * kGranule;
  ASSERT_TRUE(PageMap_Register(a_first, a_last, 0xA0));
  ASSERT_TRUE(PageMap_Register(b_first, b_last, 0xB0));
  ASSERT_TRUE(PageMap_Register(c_first, c_last, 0xC0));
  struct Case {
    uintptr_t at;
    uintptr_t owner;
  } cases[] = {
      {kBase, 0},          {a_first, 0},         {a_first + 1, 0xA0},  {kBase + kGranule, 0xA0},
      {a_last, 0xA0},      {a_last + 1, 0},      {b_first, 0},         {b_first + 16, 0xB0},
      {b_last, 0xB0},      {b_last + 1, 0},      {c_first + 8, 0xC0},  {kBase + (uintptr_t(1) << 32), 0xC0},
      {c_last, 0xC0},      {c_last + 1, 0},      {kBase - 1, 0},       {uintptr_t(1) << 62, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageMap_Find(c.at), c.owner) << std::hex << c.at - kBase;
  }
}

TEST(PageMap, RefusesRangesThatAreNoPages) {
  const uintptr_t base = kBase + (uintptr_t(8) << 32);
  EXPECT_FALSE(PageMap_Register(base, base + 4096, 1));               // smaller than a granule
  EXPECT_FALSE(PageMap_Register(base + 2 * kGranule, base + kGranule, 1));  // reversed
  EXPECT_FALSE(PageMap_Register(uintptr_t(1) << 50, (uintptr_t(1) << 50) + 2 * kGranule, 1));
  EXPECT_EQ(PageMap_Find(base + 100), 0u);
}

}  // namespace
