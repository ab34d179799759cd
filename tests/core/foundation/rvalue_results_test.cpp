// Builtin results: arrays of reals and of reals and texts, and any value
// as a new text that outgrows its first buffer.
#include "runner/core/foundation/rvalue_results.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/collected_test.h"

namespace {

using RValueResultsTest = test_support::CollectedTest;

TEST_F(RValueResultsTest, MixedArraysTakeTheTextWhereThereIsOne) {
  const double reals[3] = {1.5, 7, -2};
  const char* const texts[3] = {nullptr, "bone", nullptr};
  ValueGuard result;
  // Each slot takes the text where the texts entry is non-null and the real otherwise.
  RValue_SetMixedArray(&result.value, 3, reals, texts);
  ASSERT_EQ(RValue_Kind(&result.value), KIND_ARRAY);
  ASSERT_EQ(result.value.arr->length, 3);
  EXPECT_EQ(result.value.arr->items[0].real, 1.5);
  ASSERT_EQ(RValue_Kind(&result.value.arr->items[1]), KIND_STRING);
  EXPECT_STREQ(result.value.arr->items[1].str->text, "bone");
  EXPECT_EQ(result.value.arr->items[2].real, -2);

  // A count of 0 with a null reals pointer gives an empty array in place of the old one.
  RValue_SetRealArray(&result.value, 0, nullptr);  // the old array is released
  EXPECT_EQ(result.value.arr->length, 0);
}

TEST_F(RValueResultsTest, RealArraysHoldEveryNumberInOrder) {
  // 1e300 checks that large reals are stored unchanged.
  const double reals[4] = {1.5, -2, 0, 1e300};
  ValueGuard result;
  RValue_SetRealArray(&result.value, 4, reals);
  ASSERT_EQ(RValue_Kind(&result.value), KIND_ARRAY);
  ASSERT_EQ(result.value.arr->length, 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(RValue_Kind(&result.value.arr->items[i]), KIND_NUMBER) << i;
    EXPECT_EQ(result.value.arr->items[i].real, reals[i]) << i;
  }
}

TEST_F(RValueResultsTest, NewTextsGrowPastTheirFirstBuffer) {
  struct Case {
    RValue value;
    int32_t initial;
    std::string expected;
  };
  RValue number, whole, text;
  RValue_SetReal(&number, 1.5);
  RValue_SetReal(&whole, 42);
  const std::string longer(3000, 'x');
  RValue_InitString(&text, longer.c_str());
  // The last two cases start below their need: 42 plus a terminator needs 3 bytes against 1, and
  // 3000 letters need far more than 16, so the buffer must grow. A real that is not whole is
  // written with two decimals.
  const Case kCases[] = {{number, 1024, "1.50"}, {whole, 1, "42"}, {text, 16, longer}};
  for (const Case& c : kCases) {
    char* made = RValue_ToNewText(&c.value, c.initial);
    EXPECT_EQ(std::string(made), c.expected);
    // Each new text belongs to the caller, who frees it here.
    CodeMain_Free(made);
  }
  // number and whole hold no records, so only the string value needs freeing.
  RValue_Free(&text);
}

}  // namespace
