/*
 * Tests the text helpers: environment lookup, narrowing UTF-16 to single bytes, turning legacy '#'
 * marks into newlines, cutting a path down to its directory, and rounding up to a power of two.
 * Returned texts are heap memory that Take copies and releases through MM_Free.
 */
#include "runner/base/text_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runner/base/memory_manager.h"

namespace {

// Takes ownership of a returned text.
std::string Take(char* text) {
  std::string copy = text != nullptr ? text : "<null>";
  MM_Free(text);
  return copy;
}

}  // namespace

TEST(TextUtil, GetEnvCopiesOrGivesNull) {
  const char* path = std::getenv("PATH");
  if (path != nullptr) {
    EXPECT_EQ(Take(Platform_GetEnv("PATH")), path);
  }
  EXPECT_EQ(Platform_GetEnv("TEXTUTIL_SURELY_UNSET_VARIABLE"), nullptr);
}

TEST(TextUtil, WideToNarrowKeepsLowBytes) {
  // Only the low byte of each UTF-16 unit is kept: U+00E9 gives 0xE9 and U+0141 gives 0x41.
  EXPECT_EQ(Take(Text_WideToNarrowLowByte(u"ab\u00E9\u0141")), "ab\xE9\x41");
  EXPECT_EQ(Take(Text_WideToNarrowLowByte(u"")), "");
}

TEST(TextUtil, ConvertLegacyNewlines) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  };
  // The count is the number of characters left in the text, not bytes: "\xC3\xA9#" becomes é plus
  // a newline and returns 2.
  const Case cases[] = {
      {"one#two", "one\ntwo", 7},     {"a\\#b", "a#b", 3}, {"\\##", "#\n", 2}, {"\\\\#", "\\#", 2},
      {"\xC3\xA9#", "\xC3\xA9\n", 2}, {"", "", 0},
  };
  for (const Case& k : cases) {
    std::string text = k.in;
    EXPECT_EQ(Text_ConvertLegacyNewlines(text.data(), false), k.count) << k.in;
    EXPECT_STREQ(text.c_str(), k.out) << k.in;
  }
  std::string text = "a\\#b#\xC3\xA9";
  // With the flag set nothing is rewritten, yet the six characters, backslash included, are still
  // counted.
  EXPECT_EQ(Text_ConvertLegacyNewlines(text.data(), true), 6);
  EXPECT_EQ(text, "a\\#b#\xC3\xA9");
}

TEST(TextUtil, PathGetDirectory) {
  struct Case {
    const char* path;
    bool keep;
    const char* directory;
  };
  const Case cases[] = {
      {"a/b\\c.txt", true, "a/b\\"}, {"a/b\\c.txt", false, "a/b"}, {"c.txt", true, ""},
      {"/c.txt", false, ""},         {"/c.txt", true, "/"},        {"", false, ""},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Take(Path_GetDirectory(k.path, k.keep)), k.directory) << k.path << " / " << k.keep;
  }
}

TEST(TextUtil, NextPowerOfTwo) {
  const uint32_t cases[][2] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 4}, {17, 32}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  for (const auto& k : cases) EXPECT_EQ(NextPowerOfTwo(k[0]), k[1]) << k[0];
  EXPECT_FALSE(Platform_IsBigEndian());
}
