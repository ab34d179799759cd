/*
 * Exercises the runner's integer hash, growable list, slot array of owned pointers and text
 * buffer: how each grows, where duplicates and holes go, and that removal releases or keeps what
 * it should.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "runner/base/carray.h"
#include "runner/base/int_hash.h"
#include "runner/base/list.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_buffer.h"

namespace {

// Turns a small number into a distinct fake pointer value for the map to hold; it is never
// dereferenced.
void* Ptr(uintptr_t value) { return reinterpret_cast<void*>(value); }

TEST(IntHash, KeepsEqualKeysAndFindsTheFirstInserted) {
  IntHash map;
  IntHash_Init(&map, 16);
  IntHash_Insert(&map, 5, Ptr(1));
  IntHash_Insert(&map, 21, Ptr(2));  // same bucket as 5
  IntHash_Insert(&map, 5, Ptr(3));
  // Every insert counts, the duplicate key included.
  EXPECT_EQ(map.count, 3);
  EXPECT_EQ(IntHash_Find(&map, 5)->value, Ptr(1));
  EXPECT_EQ(IntHash_Find(&map, 21)->value, Ptr(2));
  EXPECT_EQ(IntHash_Find(&map, 37), nullptr);

  EXPECT_TRUE(IntHash_Delete(&map, 5));
  // Deleting key 5 removed the first-inserted node, so the later one with value 3 is found now.
  EXPECT_EQ(IntHash_Find(&map, 5)->value, Ptr(3));
  EXPECT_EQ(IntHash_Find(&map, 21)->value, Ptr(2));
  EXPECT_TRUE(IntHash_Delete(&map, 5));
  EXPECT_FALSE(IntHash_Delete(&map, 5));
  EXPECT_EQ(map.count, 1);
}

TEST(IntHash, IteratesEveryNodeAndSurvivesDeletionDuringTheWalk) {
  IntHash map;
  IntHash_Init(&map, 8);
  std::multiset<std::pair<int32_t, uintptr_t>> expected;
  for (int32_t key : {-1, 0, 7, 8, 8, 15, 100000, -100000}) {
    uintptr_t value = expected.size() + 1;
    IntHash_Insert(&map, key, Ptr(value));
    expected.insert({key, value});
  }
  std::multiset<std::pair<int32_t, uintptr_t>> seen;
  for (IntHashNode* node = IntHash_First(&map); node != nullptr;) {
    seen.insert({node->key, reinterpret_cast<uintptr_t>(node->value)});
    // The successor is taken before the current node is deleted, so the walk never steps on from a
    // freed node.
    IntHashNode* next = IntHash_Next(&map, node);
    if (node->key == 8) IntHash_DeleteNode(&map, node);
    node = next;
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(map.count, 6);
  EXPECT_EQ(IntHash_Find(&map, 8), nullptr);
  // Values were numbered in insertion order, and -100000 came eighth.
  EXPECT_EQ(IntHash_Find(&map, -100000)->value, Ptr(8));
}

TEST(List, DoublesFromThirtyTwoAndKeepsItems) {
  List<int32_t> list;
  EXPECT_EQ(list.Capacity(), 32);
  for (int32_t i = 0; i < 33; ++i) list.Add(i * 3);
  EXPECT_EQ(list.Capacity(), 64);
  ASSERT_EQ(list.Count(), 33);
  for (int32_t i = 0; i < 33; ++i) EXPECT_EQ(list[i], i * 3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear empties the list but keeps its grown storage.
  EXPECT_EQ(list.Capacity(), 64);
}

// Copies s into memory from MM_Alloc, so the array holds allocator memory it can release.
char* Text(const char* s) {
  auto* copy = static_cast<char*>(MM_Alloc(std::strlen(s) + 1));
  std::strcpy(copy, s);
  return copy;
}

TEST(cARRAY_CLASS, AddFillsTheFirstNullSlotBeforeAppending) {
  cARRAY_CLASS<char> names(8, 8);
  EXPECT_EQ(names.Add(Text("a")), 0);
  EXPECT_EQ(names.Add(Text("b")), 1);
  EXPECT_EQ(names.Add(Text("c")), 2);
  // Slot 1 becomes a hole below two filled slots, and the next Add reuses it instead of appending.
  MM_Free(names.Get(1));
  names.Set(1, nullptr);
  EXPECT_EQ(names.Add(Text("d")), 1);
  EXPECT_EQ(names.Length(), 3);
  EXPECT_STREQ(names.Get(1), "d");
  // Reads past the length or below zero give null rather than failing.
  EXPECT_EQ(names.Get(3), nullptr);
  EXPECT_EQ(names.Get(-1), nullptr);
  names.SetLength(0);  // releases the texts (LeakSanitizer checks)
}

// Add remembers how far the slots are filled: every way of opening a hole
// below that point makes Add find it again.
TEST(cARRAY_CLASS, AddFindsTheLowestHoleAfterEveryChange) {
  cARRAY_CLASS<char> names(8, 8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(names.Add(Text("a")), i);
  names.SetLength(6);  // slots 4 and 5 are holes
  EXPECT_EQ(names.Add(Text("b")), 4);
  MM_Free(names.Get(1));
  names.Set(1, nullptr);
  EXPECT_EQ(names.Add(Text("c")), 1);
  // With slots 1 and 4 refilled, the lowest hole is 5; once it is filled, Add appends at 6 and the
  // length grows to 7.
  EXPECT_EQ(names.Add(Text("d")), 5);
  EXPECT_EQ(names.Add(Text("e")), 6);
  MM_Free(names.Get(2));
  names.Set(2, nullptr);
  MM_Free(names.Get(0));
  names.Set(0, nullptr);
  EXPECT_EQ(names.Add(Text("f")), 0);
  EXPECT_EQ(names.Add(Text("g")), 2);
  // Shrinking to 2 drops the filled slots above it, so the fill point Add remembers must come back
  // down for h to land at 2.
  names.SetLength(2);
  names.SetLength(4);  // slots 2 and 3 are holes again
  EXPECT_EQ(names.Add(Text("h")), 2);
  EXPECT_STREQ(names.Get(2), "h");
  EXPECT_EQ(names.Length(), 4);
  names.SetLength(0);
}

TEST(cARRAY_CLASS, GrowsByItsStepAndSetLengthReleasesWhatItDrops) {
  cARRAY_CLASS<std::string> items(2, 3);
  for (int i = 0; i < 3; ++i) items.Add(new std::string(40, char('a' + i)));
  // The starting capacity of 2 is outgrown by the third Add, which adds one step of 3, giving 5.
  EXPECT_EQ(items.Capacity(), 5);
  items.SetLength(1);
  EXPECT_EQ(items.Length(), 1);
  EXPECT_EQ(*items.Get(0), std::string(40, 'a'));
  items.SetLength(4);
  // Slots regained by growing the length start empty, not with the strings dropped before.
  EXPECT_EQ(items.Get(1), nullptr);
  EXPECT_EQ(items.Get(3), nullptr);
  items.SetLength(0);
  EXPECT_EQ(items.Length(), 0);
  EXPECT_EQ(items.Capacity(), 0);
  EXPECT_EQ(items.Add(new std::string("again")), 0);
  // After the array was emptied to capacity 0, the first Add allocates exactly one step.
  EXPECT_EQ(items.Capacity(), 3);
  items.SetLength(0);
}

TEST(TextBuffer, GrowsByHalfOrToOneAndAHalfTimesTheNeed) {
  TextBuffer buffer;
  buffer.Reserve(10);
  EXPECT_EQ(buffer.Capacity(), 15);  // empty: n x 3/2
  std::string expected(14, 'x');
  buffer.Append(expected.data(), 14);  // 14 + terminator fits
  EXPECT_EQ(buffer.Capacity(), 15);
  buffer.Append("ab", 2);  // needs 17: 15 x 3/2 = 22
  expected += "ab";
  EXPECT_EQ(buffer.Capacity(), 22);
  std::string line(100, 'y');
  buffer.Append(line.data(), 100);  // needs 117: 33 is short, so 117 x 3/2
  expected += line;
  EXPECT_EQ(buffer.Capacity(), 175);
  EXPECT_EQ(buffer.Length(), int32_t(expected.size()));
  // Data stays terminated and keeps every earlier byte across the three growths.
  EXPECT_STREQ(buffer.Data(), expected.c_str());
}

}  // namespace
