// Joining two strings whose texts together pass the int32 length of a string
// record ends the program with the out-of-memory report instead of writing
// through a failed allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/value_ops.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// A string of 2^30 + 16 letters: joined with itself it needs more than
// 2^31 - 1 bytes.
RValue HugeString() {
  const int32_t n = (1 << 30) + 16;
  RefCountedString* record = RefCountedString_Alloc(n);
  std::memset(record->text, 'x', size_t(n));
  record->text[n] = '\0';
  RValue v;
  v.str = record;
  v.flags = 0;
  v.kind = KIND_STRING;
  return v;
}

TEST(ReviewStringJoinDeathTest, ATextPastTheInt32LengthEndsWithTheOutOfMemoryExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<void()> joins[] = {
      [] {
        RValue s = HugeString();
        RValue_AddAssign(&s, &s);
      },
      [] {
        RValue s = HugeString();
        RValue sum;
        RValue_Add_VV(&sum, &s, &s);
      },
  };
  for (const auto& join : joins) EXPECT_EXIT(join(), testing::ExitedWithCode(255), "");
}

}  // namespace
