// The text rules against a plain reference that walks one character at a
// time, on random texts of one- to four-byte characters, stray bytes and
// long runs, so the eight-at-a-time walks meet every alignment.
#include "runner/core/script/string_functions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runner/base/utf8.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/runtime_test_support.h"

namespace {

// Character starts of the text as the lead-byte rule splits it.
std::vector<size_t> Starts(const std::string& s) {
  // Collects the byte offset of each character start. The loop ends at the terminator only because
  // UTF8_DecodeChar moves p forward on every call, stray bytes included, so every start is
  // recorded once.
  std::vector<size_t> starts;
  const char* p = s.c_str();
  while (*p != '\0') {
    starts.push_back(size_t(p - s.c_str()));
    UTF8_DecodeChar(&p);
  }
  return starts;
}

// Reference for the forward search: from character index first_char on, it compares sub's
// character count at each character start and gives the 1-based position of the first match, or 0.
// For example, "ne" in "anne" matches at index 2, giving 3.
int RefPosFrom(const std::string& sub, const std::string& s, size_t first_char) {
  std::vector<size_t> starts = Starts(s);
  int n = UTF8_Length(sub.c_str());
  for (size_t i = first_char; i < starts.size(); ++i) {
    if (UTF8_CompareN(s.c_str() + starts[i], sub.c_str(), n) == 0) return int(i + 1);
  }
  return 0;
}

// Reference count: every character start is tried, so overlapping matches each count, and a start
// inside a multi-byte character is never tried.
int RefCount(const std::string& sub, const std::string& s) {
  std::vector<size_t> starts = Starts(s);
  int n = UTF8_Length(sub.c_str());
  int count = 0;
  for (size_t start : starts) count += UTF8_CompareN(s.c_str() + start, sub.c_str(), n) == 0;
  return count;
}

// Same test as RefPosFrom, walked from the last start down. `i-- > 0` lets the unsigned index
// reach 0 without wrapping into the loop.
int RefLastPos(const std::string& sub, const std::string& s) {
  std::vector<size_t> starts = Starts(s);
  int n = UTF8_Length(sub.c_str());
  for (size_t i = starts.size(); i-- > 0;) {
    if (UTF8_CompareN(s.c_str() + starts[i], sub.c_str(), n) == 0) return int(i + 1);
  }
  return 0;
}

// r runs 0..19. Below 14, r % 4 picks one of the four ASCII pieces. From 14 to 19, 4 + r % 5 gives
// indexes 8, 4, 5, 6, 7, 8, so the lone lead byte comes up twice as often as each other piece. For
// example, r = 16 picks pieces[5].
std::string RandomText(std::mt19937& random, size_t characters) {
  const char* pieces[] = {"a", "b", "n", "e", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                          "\x80", "\xC3"};
  std::string s;
  for (size_t i = 0; i < characters; ++i) {
    // Mostly ASCII, so long one-byte runs occur.
    unsigned r = random() % 20;
    s += r < 14 ? pieces[r % 4] : pieces[4 + r % 5];
  }
  return s;
}

// Starts from an undefined value, runs String_Copy, and reads the result by its stored length
// rather than by a terminator. It then frees the result so each call leaves nothing allocated.
std::string Copied(TextRef s, int32_t pos, int32_t count) {
  RValue result = test_support::Undefined();
  String_Copy(&result, s, pos, count);
  std::string text(result.str->text, size_t(result.str->length));
  RValue_Free(&result);
  return text;
}

TEST(StringFunctions, AgreeWithACharacterWalkOnRandomTexts) {
  std::mt19937 random(5);
  const char* subs[] = {"a", "ab", "ne", "\xC3\xA9", "b\xE2\x82\xAC", ("\xF0\x9F\x98\x80" "a"),
                        "aaaaaaaaaa", "zz"};
  for (int round = 0; round < 200; ++round) {
    std::string s = RandomText(random, random() % 70);
    TextRef ref = Text_Ref(s.c_str());
    int32_t chars = UTF8_Length(s.c_str());
    ASSERT_EQ(String_Length(ref), chars) << s;
    for (const char* sub : subs) {
      // For an empty text the expected position is written as 0 directly.
      EXPECT_EQ(String_Pos(sub, ref), s.empty() ? 0 : RefPosFrom(sub, s, 0)) << s << " / " << sub;
      EXPECT_EQ(String_Count(sub, ref), RefCount(sub, s)) << s << " / " << sub;
      EXPECT_EQ(String_LastPos(sub, ref), RefLastPos(sub, s)) << s << " / " << sub;
      // start may pass the character count. The reference reads it as a zero-based character index
      // and then finds nothing, giving 0.
      int32_t start = int32_t(random() % 40);
      EXPECT_EQ(String_PosExt(sub, ref, start), RefPosFrom(sub, s, size_t(start)))
          << s << " / " << sub << " / " << start;
    }
    std::vector<size_t> starts = Starts(s);
    int32_t pos = int32_t(random() % 60);
    int32_t count = int32_t(random() % 30);
    // Expected copy: pos is 1-based, and pos 0 or 1 both start at character 0. begin and end are
    // the byte offsets of characters pos-1 and pos-1+count, clamped to the text's end. For "abc"
    // with pos 2 and count 5: first 1, last 6, begin 1, end 3, so the copy is "bc".
    size_t begin = pos <= 1 ? 0 : (size_t(pos - 1) < starts.size() ? starts[size_t(pos - 1)] : s.size());
    size_t first = pos <= 1 ? 0 : size_t(pos - 1);
    size_t last = first + size_t(count);
    size_t end = last < starts.size() ? starts[last] : s.size();
    EXPECT_EQ(Copied(ref, pos, count), s.substr(begin, end > begin ? end - begin : 0))
        << s << " / " << pos << " / " << count;
  }
}

// The ref's length covers all 27 bytes. Every rule stops at the zero byte after "l": the length is
// 12, "m" is not found, and copying from character 10 gives only "jkl". Character 13 lies past the
// bound, so String_OrdAt gives -1.
TEST(StringFunctions, TheBoundStopsAtAnEarlierZeroByte) {
  // A record whose text holds a zero byte before its length ends there.
  std::string bytes = std::string("abcdefghijkl") + '\0' + "mnopqrstuvwxyz";
  TextRef ref = {bytes.c_str(), int64_t(bytes.size())};
  EXPECT_EQ(String_Length(ref), 12);
  EXPECT_EQ(String_Pos("m", ref), 0);
  EXPECT_EQ(String_Count("a", ref), 1);
  EXPECT_EQ(Copied(ref, 10, 20), "jkl");
  EXPECT_EQ(String_OrdAt(ref, 13), -1);
}

}  // namespace
