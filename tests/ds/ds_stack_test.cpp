/*
 * Tests CDS_Stack. Pop on an empty stack returns false and leaves result untouched. 17 pushes grow
 * the capacity from 16 to 32. Pop moves the top out and leaves the slot undefined. Clear releases
 * the block.
 */
#include "runner/ds/ds_stack.h"

#include <gtest/gtest.h>

#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsStackTest : public DsTest {};

TEST_F(DsStackTest, PushPopTopAndCopy) {
  CDS_Stack s;
  RValue result = String("untouched");
  EXPECT_FALSE(s.Pop(&result));
  EXPECT_EQ(TextOf(result), "untouched");
  EXPECT_EQ(s.Top(), nullptr);
  for (int32_t i = 1; i <= 17; ++i) {
    RValue v = Real(i);
    s.Push(&v);
  }
  EXPECT_EQ(s.capacity, 32);
  EXPECT_EQ(s.Top()->real, 17.0);
  RValue text = String("top");
  s.Push(&text);
  RValue_Free(&text);

  // The copy still holds "top" after the source pops it, so Assign duplicates each item.
  CDS_Stack copy;
  copy.Assign(&s);
  EXPECT_EQ(copy.Size(), 18);
  ASSERT_TRUE(s.Pop(&result));
  EXPECT_EQ(TextOf(result), "top");
  EXPECT_EQ(RValue_Kind(&s.items[17]), KIND_UNDEFINED);  // moved out
  EXPECT_EQ(TextOf(*copy.Top()), "top");
  ASSERT_TRUE(copy.Pop(&result));
  EXPECT_EQ(TextOf(result), "top");
  RValue_Free(&result);

  s.Clear();
  EXPECT_EQ(s.items, nullptr);
  EXPECT_EQ(s.capacity, 0);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

}  // namespace
