/*
 * Tests CDS_Priority, which keeps a values array beside a parallel priorities array. When
 * priorities tie for max or min, the lowest index wins. Priorities compare as script values, so
 * the string "5" ties with 5. DeleteMax fills the gap by moving the last entry into it. The helper
 * Add frees its value and priority after adding them, so the queue must keep its own references.
 */
#include "runner/ds/ds_priority.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsPriorityTest : public DsTest {
 protected:
  static void Add(CDS_Priority* p, const char* value, RValue priority) {
    RValue v = String(value);
    p->Add(&v, &priority);
    RValue_Free(&v);
    RValue_Free(&priority);
  }
  static std::string Text(const RValue* v) { return v == nullptr ? "(null)" : TextOf(*v); }
};

// Removing b from index 1 moves d, the last entry, into slot 1, which makes d the first of the
// remaining 5s. Deleting a value that is absent leaves the size at 2. DeleteMin on an empty queue
// writes the number 0, and FindMax gives null.
TEST_F(DsPriorityTest, TiesGoToTheLowestIndexAndDeletionRefillsFromTheEnd) {
  CDS_Priority p;
  Add(&p, "a", Real(2));
  Add(&p, "b", Real(5));
  Add(&p, "c", Real(5));
  Add(&p, "d", String("5"));  // equal to the number 5
  EXPECT_EQ(Text(p.FindMax()), "b");
  EXPECT_EQ(Text(p.FindMin()), "a");
  RValue result = Undefined();
  p.DeleteMax(&result);
  EXPECT_EQ(TextOf(result), "b");
  EXPECT_EQ(Text(&p.values[1]), "d");  // the last entry took b's place
  EXPECT_EQ(p.Size(), 3);
  EXPECT_EQ(Text(p.FindMax()), "d");

  RValue c = String("c");
  RValue one = Real(1);
  p.ChangePriority(&c, &one);
  EXPECT_EQ(Text(p.FindMin()), "c");
  EXPECT_EQ(p.FindPriority(&c)->real, 1.0);
  p.DeleteValue(&c);
  EXPECT_EQ(p.FindPriority(&c), nullptr);
  EXPECT_EQ(p.Size(), 2);
  p.DeleteValue(&c);
  EXPECT_EQ(p.Size(), 2);
  RValue_Free(&c);

  p.Clear();
  p.DeleteMin(&result);
  EXPECT_EQ(result.kind, KIND_NUMBER);
  EXPECT_EQ(result.real, 0.0);
  EXPECT_EQ(p.FindMax(), nullptr);
}

// ChangePriority acts on the first entry whose value matches. Assign copies both arrays and
// allocates a capacity of 16 for two entries.
TEST_F(DsPriorityTest, ChangePriorityTakesTheFirstOccurrenceOnly) {
  CDS_Priority p;
  Add(&p, "x", Real(1));
  Add(&p, "x", Real(2));
  RValue x = String("x");
  RValue nine = Real(9);
  p.ChangePriority(&x, &nine);
  EXPECT_EQ(p.priorities[0].real, 9.0);
  EXPECT_EQ(p.priorities[1].real, 2.0);
  RValue_Free(&x);

  CDS_Priority copy;
  copy.Assign(&p);
  EXPECT_EQ(copy.Size(), 2);
  EXPECT_EQ(copy.value_capacity, 16);
  EXPECT_EQ(copy.priorities[0].real, 9.0);
}

}  // namespace
