/*
 * Tests CDS_Queue, an array with head and tail indexes, together with the handle-based
 * DsQueue_Size and DsQueue_Dequeue. Dequeue advances head and returns a pointer into the queue's
 * own slot. Slots are not cleared when their item is dequeued, so compaction leaves stale values
 * behind and Assign copies them. For the handle tests, the handle comes from DsTable_AllocIndex on
 * the queue table, and the test itself places the queue in that slot.
 */
#include "runner/ds/ds_queue.h"

#include <gtest/gtest.h>

#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_table.h"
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

// Tail is one past the last item. At the 17th and 20th dequeues head is past sixteen but not past
// half of tail 40, so nothing moves. The 21st dequeue makes head 21 > 20, so the remaining items
// 22..40 shift to slots 0..18, leaving head 0 and tail 19.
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

// Head and Tail point at the same slot once the queue holds one item. The string can still be read
// after Dequeue because the returned pointer is into the queue's slot, not a copy.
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

// Assign copies head, tail, capacity and every slot below tail. Clear sets capacity to 0 but keeps
// the block with its slots reading undefined, and the next Enqueue reuses that same block at
// capacity 16.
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

// DsQueue_Dequeue replaces what result held with the dequeued value, or with undefined once the
// queue is empty.
TEST_F(DsQueueTest, TheHelpersDequeueAndCountByHandle) {
  DsTable* table = DsTable_Of(DS_KIND_QUEUE);
  const int32_t handle = DsTable_AllocIndex(table);
  auto* queue = new CDS_Queue();
  table->slots[handle] = queue;
  EnqueueReals(queue, 1, 3);
  RValue text = String("x");
  queue->Enqueue(&text);
  RValue_Free(&text);

  EXPECT_EQ(DsQueue_Size(handle), 4);
  RValue result = String("old");
  DsQueue_Dequeue(handle, &result);
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 1.0);
  EXPECT_EQ(DsQueue_Size(handle), 3);
  for (int i = 0; i < 3; ++i) DsQueue_Dequeue(handle, &result);
  EXPECT_EQ(TextOf(result), "x");
  DsQueue_Dequeue(handle, &result);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  EXPECT_EQ(DsQueue_Size(handle), 0);

  // A negative index does nothing; one that names no queue reports.
  RValue kept = Real(9);
  DsQueue_Dequeue(-1, &kept);
  EXPECT_EQ(kept.real, 9.0);
  EXPECT_EQ(DsQueue_Size(-1), 0);
  EXPECT_EQ(RaisedMessage([&] { DsQueue_Dequeue(handle + 1, &kept); }),
            "Data structure with index does not exist.");
  EXPECT_EQ(RaisedMessage([&] { DsQueue_Size(handle + 1); }),
            "Data structure with index does not exist.");
}

}  // namespace
