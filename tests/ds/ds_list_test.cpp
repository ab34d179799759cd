/*
 * Tests CDS_List, the growable array of script values: how capacity grows under Add and Set, which
 * positions Insert and Delete accept, how FindIndex and Sort compare mixed kinds, and how Assign
 * copies slots. Most lists are built directly on the stack. The last test goes through the handle
 * tables instead, with DsList_Create and DsMap_Create, because nested structures are referred to
 * by handle numbers that carry an ownership mark.
 */
#include "runner/ds/ds_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsListTest : public DsTest {
 protected:
  // Slot i ends up holding the number i, and the later size and sum checks rely on that.
  static void AddReals(CDS_List* list, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      RValue v = Real(i);
      list->Add(&v);
    }
  }
};

// Traced: 16 adds fill the first block of 16, and the 17th grows it by max(16, 16/8) = 16 to 32.
// Set(119) makes the count 120 and the capacity 120 + 16 = 136. Sixteen more adds fill all 136
// slots, so the next add grows by max(16, 17) = 17 to 153.
TEST_F(DsListTest, AppendingGrowsBySixteenThenByAnEighth) {
  CDS_List list;
  AddReals(&list, 16);
  EXPECT_EQ(list.capacity, 16);
  AddReals(&list, 1);
  EXPECT_EQ(list.capacity, 32);
  CDS_List exact;
  RValue v = Real(0);
  exact.Set(119, &v);  // Set grows by 16 past the new count
  EXPECT_EQ(exact.capacity, 136);
  for (int32_t i = 0; i < 16; ++i) exact.Add(&v);
  EXPECT_EQ(exact.capacity, 136);
  exact.Add(&v);  // full at 136: + max(16, 136 / 8)
  EXPECT_EQ(exact.capacity, 153);
}

// With two items, Insert at 2 appends and makes the count 3. Insert at 4 lies past that count and
// does nothing, and -1 is refused. Insert at 0 prepends, giving 9, 0, 1, 9.
TEST_F(DsListTest, InsertAcceptsPositionsUpToTheCount) {
  CDS_List list;
  AddReals(&list, 2);
  RValue nine = Real(9);
  list.Insert(2, &nine);
  list.Insert(4, &nine);
  list.Insert(-1, &nine);
  list.Insert(0, &nine);
  ASSERT_EQ(list.Size(), 4);
  EXPECT_EQ(list.At(0)->real, 9.0);
  EXPECT_EQ(list.At(3)->real, 9.0);
  list.Delete(0);
  EXPECT_EQ(list.At(0)->real, 0.0);
  EXPECT_EQ(list.items[3].kind, KIND_NUMBER);  // the vacated slot reads 0
  // At checks the index against the count, not the capacity, so a slot that still holds data is
  // hidden.
  EXPECT_EQ(list.At(3), nullptr);
}

// A fresh block reads as the number 0 in every slot Set skips. After Clear, the skipped slots show
// whatever Clear left there, undefined here. The previous value of slot 5 comes back through old,
// and Set returns that same pointer.
TEST_F(DsListTest, SetPastTheEndExposesZerosOrWhatClearLeft) {
  CDS_List fresh;
  RValue x = Real(5);
  fresh.Set(5, &x);
  ASSERT_EQ(fresh.Size(), 6);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(RValue_Kind(fresh.At(i)), KIND_NUMBER) << i;

  CDS_List cleared;
  AddReals(&cleared, 6);
  cleared.Clear();
  RValue old = Undefined();
  EXPECT_EQ(cleared.Set(5, &x, &old), &old);
  EXPECT_EQ(RValue_Kind(&old), KIND_UNDEFINED);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(RValue_Kind(cleared.At(i)), KIND_UNDEFINED) << i;

  // A negative index raises the error, with the index in the message, and the list does not grow.
  EXPECT_EQ(RaisedMessage([&] { fresh.Set(-1, &x); }), "DS_LIST index is negative (-1)\n");
}

// The string "1" matches the number 1 because text is converted when it meets a number. "1.0"
// against "1" is compared as text, so it fails. Once Delete moves the Int32 1 into slot 0, the
// real 1 matches it by value.
TEST_F(DsListTest, FindIndexComparesAsScriptValues) {
  CDS_List list;
  RValue text_one = String("1");
  list.Add(&text_one);
  RValue one = Real(1);
  RValue text_one_point_zero = String("1.0");
  EXPECT_EQ(list.FindIndex(&one), 0);  // texts convert when met by numbers
  EXPECT_EQ(list.FindIndex(&text_one_point_zero), -1);  // texts compare as text
  RValue int_one = Int32(1);
  list.Add(&int_one);
  list.Delete(0);
  EXPECT_EQ(list.FindIndex(&one), 0);
  RValue_Free(&text_one);
  RValue_Free(&text_one_point_zero);
}

// Mixed kinds and NaN give the comparison no strict order; the sort must
// stay inside the list and keep every value (the sanitizers watch).
TEST_F(DsListTest, SortStaysInBoundsWithoutAStrictOrder) {
  CDS_List list;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The five kinds come in turn, 40 of each: NaN, a numeric string, undefined, a 64-bit int and a
  // real.
  for (int32_t i = 0; i < 200; ++i) {
    RValue v;
    switch (i % 5) {
      case 0: v = Real(nan); break;
      case 1: v = String(std::to_string(i).c_str()); break;
      case 2: v = Undefined(); break;
      case 3: v = Int64(i); break;
      default: v = Real(i); break;
    }
    list.Add(&v);
    // v is freed after each Add, yet all 40 strings are counted after the sort, so the list holds
    // its own reference and the sort neither lost nor duplicated one.
    RValue_Free(&v);
  }
  list.Sort(false);
  int32_t strings = 0;
  for (int32_t i = 0; i < list.Size(); ++i) strings += RValue_Kind(list.At(i)) == KIND_STRING;
  EXPECT_EQ(list.Size(), 200);
  EXPECT_EQ(strings, 40);

  CDS_List plain;
  for (double x : {3.0, 1.0, 2.0}) {
    RValue v = Real(x);
    plain.Add(&v);
  }
  // Sort(false) orders from high to low, so 3, 1, 2 becomes 3, 2, 1.
  plain.Sort(false);
  EXPECT_EQ(plain.At(0)->real, 3.0);
  EXPECT_EQ(plain.At(1)->real, 2.0);
  EXPECT_EQ(plain.At(2)->real, 1.0);
}

TEST_F(DsListTest, ShuffleKeepsTheItems) {
  CDS_List list;
  AddReals(&list, 10);
  list.Shuffle();
  double sum = 0;
  for (int32_t i = 0; i < 10; ++i) sum += list.At(i)->real;
  EXPECT_EQ(sum, 45.0);
  CDS_List empty;
  empty.Shuffle();
  EXPECT_TRUE(empty.Empty());
}

// DsList_AddMap stores the map handle as a number flagged DS_MARK_MAP. Assign copies that flag
// unchanged, so the source and the copy both claim the same nested map. The string's ref count of
// 3 covers this test's own reference, the source's and the copy's.
TEST_F(DsListTest, AssignCopiesSlotsAndMarksAndSharesNestedStructures) {
  int32_t nested = DsMap_Create();
  int32_t source = DsList_Create();
  DsList_AddMap(source, nested);
  RValue text = String("t");
  DsList_Get(source)->Add(&text);
  CDS_List copy;
  copy.Assign(DsList_Get(source));
  ASSERT_EQ(copy.Size(), 2);
  EXPECT_EQ(copy.At(0)->kind, KIND_NUMBER | DS_MARK_MAP);
  EXPECT_EQ(TextOf(*copy.At(1)), "t");
  // The copy takes the source's capacity rather than one fitted to its two items.
  EXPECT_EQ(copy.capacity, DsList_Get(source)->capacity);
  EXPECT_EQ(text.str->ref_count, 3);
  copy.Assign(nullptr);
  EXPECT_EQ(DsMap_Get(nested), nullptr);  // the copy's clear destroyed it
  DsList_DestroyIndex(source);            // the source's mark names an empty slot
  EXPECT_EQ(text.str->ref_count, 1);
  RValue_Free(&text);
}

}  // namespace
