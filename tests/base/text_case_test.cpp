#include "runner/base/text_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

std::string Convert(const char* text, bool upper) {
  std::string out(size_t(TextCase_ConvertedLength(text, upper)) + 1, '?');
  TextCase_ConvertInto(text, upper, out.data());
  EXPECT_EQ(out.back(), '\0');
  out.pop_back();
  return out;
}

TEST(TextCase, MapsCodePointsByTheirLowSixteenBits) {
  struct Case {
    uint32_t c;
    uint32_t lower;
    uint32_t upper;
  };
  const Case cases[] = {
      {'A', 'a', 'A'},
      {'z', 'z', 'Z'},
      {'5', '5', '5'},
      {0xC9, 0xE9, 0xC9},     // É
      {0x3A3, 0x3C3, 0x3A3},  // Σ
      {0x436, 0x436, 0x416},  // ж
      {0x130, 'i', 0x130},    // İ lowers to plain i
      {0xDF, 0xDF, 0xDF},     // ß has no single upper-case character
      {0x1F600, 0x1F600, 0x1F600},
      // Deseret capital long I: its low bits are Cyrillic Ѐ, whose mapping
      // it takes.
      {0x10400, 0x450, 0x10400},
      {0x10428, 0x448, 0x10428},  // Deseret small long I: its low bits are Ш
  };
  for (const Case& k : cases) {
    EXPECT_EQ(TextCase_Lower(k.c), k.lower) << std::hex << k.c;
    EXPECT_EQ(TextCase_Upper(k.c), k.upper) << std::hex << k.c;
  }
}

TEST(TextCase, IgnoresTheProcessLocale) {
  // The C locale of the process knows ASCII cases only.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(TextCase_Upper(0xE9), 0xC9u);
}

TEST(TextCase, ConvertsTextsAndKeepsOtherBytes) {
  EXPECT_EQ(Convert("H\xC3\xA9llo W\xC3\xB6rld 42", true), "H\xC3\x89LLO W\xC3\x96RLD 42");
  EXPECT_EQ(Convert("H\xC3\x89LLO", false), "h\xC3\xA9llo");
  EXPECT_EQ(Convert("", true), "");
  // A mapping that needs fewer bytes than the character it replaces.
  EXPECT_EQ(Convert("\xF0\x90\x90\x80", false), "\xD1\x90");
  // A malformed sequence keeps its bytes: a stray continuation byte reads
  // as a two-byte character that has no case.
  EXPECT_EQ(Convert("\x80" "a", true), "\x80" "a");
  // A sequence cut short by the terminator ends the text.
  EXPECT_EQ(Convert("a\xE2\x82", true), "A\xE2\x82");
}

}  // namespace
