// The buffer table: slot reuse and growth, reserved slots, creation over
// memory, the alignment kept, and refusals that leave no slot behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// The table lives for the process and never shrinks: each test starts
// with every slot free, whatever size earlier tests in the process left.
class BufferTableTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Buffer_FreeAll();
  }
};

TEST_F(BufferTableTest, LowestFreeSlotFirstAndDoublingCapacity) {
  // A new table starts with 32 slots.
  const int32_t full = Buffer_TableCapacity() > 0 ? Buffer_TableCapacity() : 32;
  for (int32_t i = 0; i < full; ++i) EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), i);
  EXPECT_EQ(Buffer_TableCapacity(), full);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), full);
  EXPECT_EQ(Buffer_TableCapacity(), full * 2);
  Buffer_Free(3);
  EXPECT_EQ(Buffer_Get(3), nullptr);
  EXPECT_EQ(Buffer_CountInUse(), full);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), 3);
  Buffer_FreeAll();
  EXPECT_EQ(Buffer_CountInUse(), 0);
  EXPECT_EQ(Buffer_TableCapacity(), full * 2) << "the table never shrinks";
}

TEST_F(BufferTableTest, ReservedSlotsHoldNoBuffer) {
  const int32_t index = Buffer_AllocSlot();
  EXPECT_EQ(Buffer_Get(index), nullptr);
  Buffer_Free(index);  // not a buffer: nothing to destroy
  EXPECT_EQ(Buffer_CountInUse(), 1);
  EXPECT_EQ(Buffer_Create(1, BUFFER_FIXED, 1), index + 1);
  // Indices outside the table are ignored, not followed.
  for (int32_t bad : {-1, Buffer_TableCapacity(), INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(Buffer_Get(bad), nullptr);
    Buffer_Free(bad);
  }
  Buffer_Store(index, new Buffer_Standard(1, BUFFER_FIXED, 1));
  EXPECT_NE(Buffer_Get(index), nullptr);
}

TEST_F(BufferTableTest, AlignmentKeptIsThePowerOfTwoNotBelowTheRequest) {
  struct Case {
    int32_t requested;
    int32_t kept;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 4}, Case{4, 4}, Case{100, 128}, Case{511, 512},
                        Case{513, 1024}, Case{1024, 1024}}) {
    IBuffer* b = Buffer_Get(Buffer_Create(5, BUFFER_FIXED, c.requested));
    EXPECT_EQ(b->alignment, c.kept) << c.requested;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % uintptr_t(c.kept), 0u) << c.requested;
    EXPECT_EQ(b->allocated_size, 5 + c.kept);
    // At least one zero byte follows the data.
    EXPECT_EQ(b->data[5], 0);
  }
}

TEST_F(BufferTableTest, UnknownTypeIsAnErrorAndLeavesNoSlot) {
  for (int32_t type : {-1, 5}) {
    EXPECT_EQ(RaisedMessage([&] { Buffer_Create(4, type, 1); }),
              "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
              "buffer_fast, buffer_vbuffer");
  }
  EXPECT_EQ(Buffer_CountInUse(), 0);
  EXPECT_EQ(Buffer_Create(4, BUFFER_VBUFFER, 1), 0);
}

TEST_F(BufferTableTest, BuffersOverMemory) {
  // Without ownership the block is left as it was.
  uint8_t block[4] = {1, 2, 3, 4};
  const int32_t index = Buffer_CreateFromMemory(block, 4, false, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(index);
  EXPECT_EQ(b->data, block);
  EXPECT_EQ(b->used_size, 4);
  EXPECT_EQ(b->position, 0);
  Buffer_Free(index);
  EXPECT_EQ(block[3], 4);

  // A fast buffer takes a copy and ends at its end; an owned block is
  // released (the leak check would see it otherwise).
  auto* owned = static_cast<uint8_t*>(MM_Alloc(3));
  std::memcpy(owned, "xyz", 3);
  IBuffer* fast = Buffer_Get(Buffer_CreateFromMemory(owned, 3, true, BUFFER_FAST, 1));
  EXPECT_NE(fast->data, owned);
  EXPECT_EQ(fast->position, 3);
  EXPECT_EQ(fast->used_size, 3);
  EXPECT_EQ(std::memcmp(fast->data, "xyz", 3), 0);
}

TEST_F(BufferTableTest, WritesByIndex) {
  RValue v = Real(65);
  const int32_t index = Buffer_Create(2, BUFFER_FIXED, 1);
  EXPECT_EQ(Buffer_Write(index, BUFFER_U8, &v), 0);
  EXPECT_EQ(Buffer_WriteBytes(index, "B", 1), 0);
  EXPECT_EQ(std::memcmp(Buffer_Get(index)->data, "AB", 2), 0);
  int32_t status = 0;
  EXPECT_EQ(RaisedMessage([&] { status = Buffer_Write(7, BUFFER_U8, &v); }),
            "Illegal Buffer Index 7");
  EXPECT_EQ(RaisedMessage([&] { Buffer_WriteBytes(-2, "B", 1); }), "Illegal Buffer Index -2");
  EXPECT_TRUE(ReportsError([&] { status = Buffer_Write(7, BUFFER_U8, &v); }));
  EXPECT_EQ(status, -1);
}

}  // namespace
