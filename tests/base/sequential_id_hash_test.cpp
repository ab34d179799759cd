// Where ids handed out in turn land in the id maps' tables: a live range of
// them must fill whole blocks of their own, or removals shift entries over
// cold lines; ids a table's size apart must not all share one block.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "runner/base/robin_hood.h"

namespace {

// Every table size the maps reach, with live ranges as large as 0.6 of the
// table allows. (Id 0 alone shares its slot with id 1: no stored hash is 0.)
TEST(SequentialIdHashTest, ALiveRangeOfIdsSitsInBlocksOfItsOwnInEveryTableSize) {
  for (int32_t bits = 7; bits <= 20; ++bits) {
    const int32_t capacity = 1 << bits;
    const int32_t mask = capacity - 1;
    const int32_t live = capacity / 10 * 6;
    for (int32_t first : {1, 100000, 1234567, (1 << 20) - live - 1}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", ids from " << first);
      std::vector<char> taken(size_t(capacity), 0);
      int32_t shared = 0;
      bool in_turn = true;
      for (int32_t id = first; id < first + live; ++id) {
        const int32_t home = RobinHood_SequentialIdHash(id) & mask;
        shared += taken[size_t(home)];
        taken[size_t(home)] = 1;
        // Within a run, each id follows the one before it.
        if (id > first && (id & 15) != 0) {
          in_turn = in_turn && home == ((RobinHood_SequentialIdHash(id - 1) + 1) & mask);
        }
      }
      EXPECT_EQ(shared, 0) << "ids sharing a home slot";
      EXPECT_TRUE(in_turn);
    }
  }
}

TEST(SequentialIdHashTest, IdsATableSizeApartSpreadBeyondOneMillion) {
  const int32_t mask = (1 << 16) - 1;
  std::set<int32_t> homes;
  for (int32_t k = 0; k < 256; ++k) homes.insert(RobinHood_SequentialIdHash(k << 20) & mask);
  EXPECT_GT(homes.size(), 200u);
}

}  // namespace
