/*
 * Tests of RingBuffer: a buffer made with size N holds at most N - 1 bytes, and Write and Read
 * return how many bytes they actually moved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runner/audio/ring_buffer.h"

namespace {

TEST(RingBufferTest, HoldsOneByteLessThanItsSize) {
  RingBuffer ring(64000);
  std::vector<uint8_t> data(70000, 7);
  EXPECT_EQ(ring.Write(data.data(), 70000), 63999);
  EXPECT_EQ(ring.Available(), 63999);
  EXPECT_EQ(ring.Write(data.data(), 1), 0);
}

TEST(RingBufferTest, ReadsAndWritesWrapAtTheEnd) {
  RingBuffer ring(8);
  const uint8_t first[6] = {1, 2, 3, 4, 5, 6};
  uint8_t out[8] = {};
  ASSERT_EQ(ring.Write(first, 6), 6);
  ASSERT_EQ(ring.Read(out, 4), 4);
  const uint8_t second[5] = {7, 8, 9, 10, 11};
  EXPECT_EQ(ring.Write(second, 5), 5);  // wraps past index 7
  EXPECT_EQ(ring.Available(), 7);
  // A read asking for 100 gets only the 7 held: 5 and 6 left from the first write, then 7 through
  // 11 written across the wrap.
  EXPECT_EQ(ring.Read(out, 100), 7);
  const uint8_t expected[7] = {5, 6, 7, 8, 9, 10, 11};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(ring.Read(out, 1), 0);
}

}  // namespace
