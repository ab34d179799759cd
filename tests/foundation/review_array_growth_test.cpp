// An array grown past what the memory manager can hand out (a tracked block
// keeps its size in an int32) ends the program with the out-of-memory report
// instead of writing through the null block.
#include <gtest/gtest.h>

#include <functional>

#include "runner/foundation/array.h"
#include "runner/foundation/rvalue.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// 150000001 items of 16 bytes: beyond the 2^31 - 1 bytes of a tracked block,
// while the item count itself still fits an int32.
constexpr int32_t kTooFar = 150000000;

TEST(ReviewArrayGrowthDeathTest, GrowthTheManagerCannotServeEndsWithTheOutOfMemoryExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<void()> writes[] = {
      [] {
        RValue v = Undefined();
        RValue_GetWritableElement(&v, 0);
        RValue_GetWritableElement(&v, kTooFar);
      },
      [] {
        RValue v = Undefined();
        RValue x = Real(1);
        RValue_SetIndexed(&v, &x, nullptr, kTooFar);
      },
      [] {
        RValue v = Undefined();
        RValue out = Undefined();
        RValue_GetIndexed(&out, &v, nullptr, kTooFar, true, true);
      },
  };
  for (const auto& write : writes) EXPECT_EXIT(write(), testing::ExitedWithCode(255), "");
}

}  // namespace
