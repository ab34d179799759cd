// The asset tables' shared slots and names: get, names of missing assets,
// the exact look-up, names of assets made at run time, growing, emptying
// and freeing.
#include "runner/base/named_asset_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Counts its own destruction through a shared counter, so tests can see which table calls delete
// the asset.
struct Asset {
  explicit Asset(int* deleted) : deleted(deleted) {}
  ~Asset() { ++*deleted; }
  int* deleted;
};

// Parallel arrays of count slots in the shape the AssetTable functions take: an asset pointer and
// a name per slot, either of which may be null.
struct Table {
  int32_t count = 0;
  Asset** items = nullptr;
  char** names = nullptr;
};

class NamedAssetTableTest : public testing::Test {
 protected:
  // Slots: 0 "spr_a", 1 empty but named, 2 "spr_b", 3 unnamed, 4 "spr_a", 5 empty.
  void SetUp() override {
    // Resize allocates the slots but leaves count alone, so the fixture sets it.
    AssetTable_Resize(table, 0, 6);
    table.count = 6;
    Fill(0, "spr_a");
    table.names[1] = Copy("spr_ghost");
    Fill(2, "spr_b");
    Fill(3, nullptr);
    Fill(4, "spr_a");
  }
  void TearDown() override { AssetTable_FreeAll(table); }

  // Names come from MM_Alloc, the allocator these tests also use to free the table's arrays by
  // hand.
  static char* Copy(const char* text) {
    char* copy = static_cast<char*>(MM_Alloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
  }
  void Fill(int32_t index, const char* name) {
    table.items[index] = new Asset(&deleted);
    if (name != nullptr) table.names[index] = Copy(name);
  }

  Table table;
  int deleted = 0;
};

TEST_F(NamedAssetTableTest, GetAndNamesOfMissingAssets) {
  struct Case {
    int32_t index;
    bool held;
    const char* name;
    const char* path_name;  // with "" for an asset without a name
  } cases[] = {
      {-1, false, "<undefined>", "<undefined>"},
      {0, true, "spr_a", "spr_a"},
      {1, false, "<undefined>", "<undefined>"},  // a name without an asset
      {3, true, "<undefined>", ""},
      {5, false, "<undefined>", "<undefined>"},
      {6, false, "<undefined>", "<undefined>"},
      {INT32_MAX, false, "<undefined>", "<undefined>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // An index outside 0..count-1 or an empty slot gives null and "<undefined>"; the third
    // argument replaces the name only for a held asset with no name, as in slot 3.
    EXPECT_EQ(AssetTable_Get(table, c.index) != nullptr, c.held);
    EXPECT_STREQ(AssetTable_GetName(table, c.index), c.name);
    EXPECT_STREQ(AssetTable_GetName(table, c.index, ""), c.path_name);
  }
  // Slots 0, 2, 3 and 4 hold assets; the named but empty slot 1 is not counted.
  EXPECT_EQ(AssetTable_CountLoaded(table), 4);
}

TEST_F(NamedAssetTableTest, FindGivesTheLowestAssetOfExactlyThatName) {
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {
      {"spr_a", 0},  // the lower of two equal names
      {"spr_b", 2},
      {"SPR_B", -1},
      {"spr_b ", -1},
      {"spr_ghost", -1},  // the slot holds no asset
      {"", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssetTable_Find(table, c.name), c.index) << (c.name != nullptr ? c.name : "null");
  }
  // EmptySlot deletes the asset and frees its name, so the later "spr_a" in slot 4 becomes the
  // match.
  AssetTable_EmptySlot(table, 0);
  EXPECT_EQ(AssetTable_Find(table, "spr_a"), 4);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(table.names[0], nullptr);
}

TEST_F(NamedAssetTableTest, ATableWithoutNamesNamesNothing) {
  Table bare;
  AssetTable_Resize(bare, 0, 1);
  bare.count = 1;
  bare.items[0] = new Asset(&deleted);
  // With no names array, every name query falls back and Find finds nothing.
  MM_Free(bare.names);
  bare.names = nullptr;
  EXPECT_STREQ(AssetTable_GetName(bare, 0), "<undefined>");
  EXPECT_EQ(AssetTable_Find(bare, "x"), -1);
  // bare is not the fixture's table, so its asset and arrays are released here.
  delete bare.items[0];
  MM_Free(bare.items);
}

TEST_F(NamedAssetTableTest, AppendedAssetsAreNamedByKindAndIndex) {
  const char* kinds[] = {"path", "timeline", "sprite", "font", "room"};
  for (const char* kind : kinds) {
    AssetTable_Resize(table, table.count, table.count + 1);
    // Append fills the slot at the old count, bumps count and names the asset "__new" plus kind
    // plus index; five appends take count from 6 to 11.
    const int32_t index = AssetTable_Append(table, new Asset(&deleted), kind);
    EXPECT_EQ(index, table.count - 1);
    const std::string expected = std::string("__new") + kind + std::to_string(index);
    EXPECT_STREQ(AssetTable_GetName(table, index), expected.c_str());
    EXPECT_EQ(AssetTable_Find(table, expected.c_str()), index);
  }
  EXPECT_EQ(table.count, 11);
  // NewName builds the same form without a table and returns memory released with MM_Free.
  char* name = AssetTable_NewName("room", 12);
  EXPECT_STREQ(name, "__newroom12");
  MM_Free(name);
}

TEST_F(NamedAssetTableTest, GrowingKeepsTheSlotsAndAddsEmptyOnes) {
  // Slots 6 to 8 are new and empty, slot 5 was already empty, and slots 0 to 4 keep their
  // contents.
  AssetTable_Resize(table, 6, 9);
  for (int32_t i = 5; i < 9; ++i) {
    EXPECT_EQ(table.items[i], nullptr) << i;
    EXPECT_EQ(table.names[i], nullptr) << i;
  }
  EXPECT_NE(table.items[4], nullptr);
  EXPECT_STREQ(table.names[4], "spr_a");
  // FreeAll deletes the four assets and resets count and both arrays, leaving a table that Get and
  // Find treat as empty and that TearDown frees again.
  AssetTable_FreeAll(table);
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.items, nullptr);
  EXPECT_EQ(table.names, nullptr);
  EXPECT_EQ(AssetTable_Get(table, 0), nullptr);
  EXPECT_EQ(AssetTable_Find(table, "spr_a"), -1);
}

}  // namespace
