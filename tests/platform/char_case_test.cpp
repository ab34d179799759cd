/*
 * Checks the case tests and conversions on code points past ASCII, that a digit converts to
 * itself, and that values above the Unicode range have no case and pass through unchanged.
 */
#include "platform/os/char_case.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatCase, KnowsCasesBeyondAscii) {
  EXPECT_TRUE(PlatCase_IsUpper(0xC9));
  EXPECT_FALSE(PlatCase_IsUpper(0xE9));
  EXPECT_TRUE(PlatCase_IsLower(0x3C3));
  EXPECT_EQ(PlatCase_ToLower(0x416), 0x436u);
  EXPECT_EQ(PlatCase_ToUpper(0xFF41), 0xFF21u);  // fullwidth a
  EXPECT_EQ(PlatCase_ToUpper('7'), uint32_t('7'));
}

TEST(PlatCase, CodePointsBeyondUnicodeHaveNoCase) {
  EXPECT_FALSE(PlatCase_IsUpper(0x110000));
  EXPECT_EQ(PlatCase_ToLower(0xFFFFFFFF), 0xFFFFFFFFu);
}

}  // namespace
