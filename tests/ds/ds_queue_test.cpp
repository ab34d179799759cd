#include "runner/ds/ds_queue.h"

#include <gtest/gtest.h>

#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsQueueTest : public DsTest {
 protected:
  static void EnqueueReals(CDS_Queue* q, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i) {
      RValue v = Real(i);
      q->Enqueue(&v);
    }
  }
};

TEST_F(DsQueueTest, CompactsOnlyPastSixteenAndHalfTheUsedSlots) {
  CDS_Queue q;
  EnqueueReals(&q, 1, 40);
  EXPECT_EQ(q.capacity, 48);
  struct Row {
    int32_t dequeue;  // the n-th dequeue
    int32_t head, tail;
  } rows[] = {{17, 17, 40}, {20, 20, 40}, {21, 0, 19}, {22, 1, 19}};
  int32_t done = 0;
  for (const Row& row : rows) {
    RValue* got = nullptr;
    while (done < row.dequeue) {
      got = q.Dequeue();
      ++done;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->real, row.dequeue) << row.dequeue;
    EXPECT_EQ(q.head, row.head) << row.dequeue;
    EXPECT_EQ(q.tail, row.tail) << row.dequeue;
  }
  EXPECT_EQ(q.Size(), 18);
  EXPECT_EQ(q.Head()->real, 23.0);
  EXPECT_EQ(q.Tail()->real, 40.0);
  EXPECT_EQ(q.items[39].real, 40.0);  // left behind by compaction
}

TEST_F(DsQueueTest, EmptyAndSingleItem) {
  CDS_Queue q;
  EXPECT_EQ(q.Head(), nullptr);
  EXPECT_EQ(q.Tail(), nullptr);
  EXPECT_EQ(q.Dequeue(), nullptr);
  RValue s = String("only");
  q.Enqueue(&s);
  RValue_Free(&s);
  EXPECT_EQ(q.Head(), q.Tail());
  EXPECT_EQ(TextOf(*q.Dequeue()), "only");  // the slot still holds it
  EXPECT_TRUE(q.Empty());
}

TEST_F(DsQueueTest, ClearKeepsTheBlockAndAssignCopiesEverySlot) {
  CDS_Queue q;
  EnqueueReals(&q, 1, 20);
  q.Dequeue();
  CDS_Queue copy;
  EnqueueReals(&copy, 7, 7);
  copy.Assign(&q);
  EXPECT_EQ(copy.head, 1);
  EXPECT_EQ(copy.tail, 20);
  EXPECT_EQ(copy.capacity, 32);
  EXPECT_EQ(copy.items[0].real, 1.0);  // the dequeued slot too
  EXPECT_EQ(copy.Head()->real, 2.0);

  RValue* block = q.items;
  q.Clear();
  EXPECT_EQ(q.capacity, 0);
  EXPECT_EQ(q.items, block);
  EXPECT_EQ(RValue_Kind(&q.items[5]), KIND_UNDEFINED);
  EnqueueReals(&q, 1, 1);
  EXPECT_EQ(q.items, block);
  EXPECT_EQ(q.capacity, 16);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

}  // namespace
