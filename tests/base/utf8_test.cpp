#include "runner/base/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(UTF8, EncodeDecodeRoundTripAtBoundaries) {
  struct Case {
    uint32_t c;
    const char* bytes;
  };
  const Case cases[] = {
      {0x41, "\x41"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xED\xA0\x80"},  // surrogates are encoded unchecked
  };
  for (const Case& k : cases) {
    char buffer[8] = {};
    char* out = buffer;
    UTF8_EncodeChar(&out, k.c);
    EXPECT_STREQ(buffer, k.bytes) << std::hex << k.c;
    EXPECT_EQ(out - buffer, std::ptrdiff_t(std::strlen(k.bytes)));
    const char* in = buffer;
    EXPECT_EQ(UTF8_DecodeChar(&in), k.c);
    EXPECT_EQ(in, out);
  }
}

TEST(UTF8, DecodeFollowsLeadByteWithoutValidation) {
  struct Case {
    const char* text;
    uint32_t c;
    int length;
  };
  const Case cases[] = {
      {"\xC0\x80z", 0, 2},                   // overlong zero
      {"\xE0\x81\x81z", 0x41, 3},            // overlong 'A'
      {"\xED\xB0\x80z", 0xDC00, 3},          // lone low surrogate
      {"\x80\x41z", 0x01, 2},                // stray continuation as a 2-byte lead
      {"\xA0\x41\x42z", 0x42, 3},            // ... or as a 3-byte lead
      {"\xF8\x41\x42z", 0x8042, 3},          // not a 4-byte lead
      {"\xC3\x41z", (0x03 << 6) | 0x01, 2},  // ASCII in continuation place is taken
  };
  for (const Case& k : cases) {
    const char* in = k.text;
    EXPECT_EQ(UTF8_DecodeChar(&in), k.c) << k.text;
    EXPECT_EQ(in - k.text, k.length) << k.text;
    EXPECT_EQ(*in, 'z');
  }
}

TEST(UTF8, TruncatedSequenceStopsOnTerminator) {
  // Each text sits in a buffer of its exact size, so ASan catches a read past it.
  struct Case {
    std::string bytes;
    uint32_t c;
  };
  const Case cases[] = {
      {"\xC3", 0x03 << 6},
      {"\xE2\x82", (0x02 << 12) | (0x02 << 6)},
      {"\xF0\x9F\x98", (0x1F << 12) | (0x18 << 6)},
      {"\xF0", 0},
  };
  for (const Case& k : cases) {
    char* text = new char[k.bytes.size() + 1];
    std::memcpy(text, k.bytes.c_str(), k.bytes.size() + 1);
    const char* in = text;
    EXPECT_EQ(UTF8_DecodeChar(&in), k.c);
    EXPECT_EQ(in, text + k.bytes.size());
    EXPECT_EQ(UTF8_DecodeChar(&in), 0u);  // the terminator holds the cursor
    EXPECT_EQ(in, text + k.bytes.size());
    EXPECT_EQ(UTF8_Length(text), 1);
    delete[] text;
  }
}

TEST(UTF8, LengthCountsCharacters) {
  EXPECT_EQ(UTF8_Length(""), 0);
  EXPECT_EQ(UTF8_Length("abc"), 3);
  EXPECT_EQ(UTF8_Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4);
}

TEST(UTF8, CompareN) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int result;
  };
  const Case cases[] = {
      {"abc", "abd", 2, 0},
      {"abc", "abd", 3, 'c' - 'd'},
      {"abc", "xyz", 0, 0},
      {"ab", "abc", 3, -'c'},  // the short side reads as code point 0
      {"abc", "ab", 5, 'c'},
      {"ab", "ab", 100, 0},
      {"\xC3\xA9", "e", 1, 0xE9 - 'e'},  // differences are in code points
  };
  for (const Case& k : cases) {
    EXPECT_EQ(UTF8_CompareN(k.a, k.b, k.n), k.result) << k.a << " / " << k.b << " / " << k.n;
  }
}

TEST(UTF8, CompareNoCaseReturnsUnmappedDifference) {
  EXPECT_EQ(UTF8_CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_EQ(UTF8_CompareNoCase("Ab", "aC"), 'b' - 'C');
  EXPECT_EQ(UTF8_CompareNoCase("a", "ab"), -'b');
  // Letters outside ASCII have cases too, whatever the process locale.
  EXPECT_EQ(UTF8_CompareNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);  // Été / éTÉ
  EXPECT_EQ(UTF8_CompareNoCase("\xD0\x96", "\xD0\xB6"), 0);                    // Ж / ж
  EXPECT_EQ(UTF8_CompareNoCase("\xC3\x89", "f"), 0xC9 - 'f');
}

TEST(UTF8, Find) {
  const char* text = "h\xC3\xA9llo h\xC3\xA9llo";
  EXPECT_EQ(UTF8_Find(text, "llo"), text + 3);
  EXPECT_EQ(UTF8_Find(text, "\xC3\xA9"), text + 1);
  EXPECT_EQ(UTF8_Find(text, "o h"), text + 5);
  EXPECT_EQ(UTF8_Find(text, ""), text);
  EXPECT_EQ(UTF8_Find(text, "lloo"), nullptr);
  EXPECT_EQ(UTF8_Find("", "a"), nullptr);
  EXPECT_EQ(UTF8_Find("ll", "llo"), nullptr);
}

TEST(UTF8, FindLastOf) {
  const char* path = "a/b\\c/d.txt";
  EXPECT_EQ(UTF8_FindLastOf(path, '/', '\\'), path + 5);
  EXPECT_EQ(UTF8_FindLastOf(path, '\\', 'q'), path + 3);
  EXPECT_EQ(UTF8_FindLastOf(path, 'a', 'q'), path);
  EXPECT_EQ(UTF8_FindLastOf(path, '#', '?'), nullptr);
  EXPECT_EQ(UTF8_FindLastOf(path, '\0', '/'), path + std::strlen(path));  // terminator first
  EXPECT_EQ(UTF8_FindLastOf("", '/', '\\'), nullptr);
}
