/*
 * Exercises the reference-counted text records and the plain text helpers beside them. It covers
 * creating, sharing and releasing records, joining and copying C texts, a growing builder,
 * formatting in any radix, repeating a string value, deleting UTF-8 characters by position, and
 * the int32 ceiling on joined lengths. A record starts with one reference from
 * RefCountedString_FromText, and AddRef, Release and Delete move that count. The tests check
 * through MemoryManager::TrackedBytes that the last release returns every byte. The death test
 * runs each oversized join in a child process and matches the out-of-memory report it prints.
 */
#include "runner/core/foundation/ref_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

TEST(RefString, SharedRecordFreesItsTextOnTheLastRelease) {
  // Snapshot of tracked heap bytes; the final comparison proves that the record and its text were
  // both returned on the last release.
  int64_t before = MemoryManager::TrackedBytes();
  RefCountedString* record = RefCountedString_FromText("shared");
  EXPECT_EQ(record->length, 6);
  RefCountedString_AddRef(record);
  // Drops the reference added just above, so the count is back at one and the text must still be
  // readable.
  RefCountedString_Release(record);
  EXPECT_STREQ(record->text, "shared");  // one holder left
  EXPECT_EQ(record->ref_count, 1);
  RefCountedString_Release(record);
  EXPECT_EQ(MemoryManager::TrackedBytes(), before);
  // The null-tolerant release returns null for a null record and has nothing to free.
  EXPECT_EQ(RefCountedString_ReleaseNull(nullptr), nullptr);
}

TEST(RefString, NullTextMakesAnEmptyRecord) {
  // A null source still gives a record, with no text and length zero, so it needs its own release.
  RefCountedString* record = RefCountedString_FromText(nullptr);
  EXPECT_EQ(record->text, nullptr);
  EXPECT_EQ(record->length, 0);
  RefCountedString_Release(record);
}

TEST(RefString, DeleteFreesAnOwnedRecordOnce) {
  int64_t before = MemoryManager::TrackedBytes();
  RefCountedString* record = RefCountedString_FromText("kept");
  RefCountedString_AddRef(record);          // a value shares it
  // The second argument says whether the caller owns the record; with 0 only the reference is
  // dropped, and the shared value keeps the text alive.
  RefCountedString_Delete(record, 0);       // the holder drops its reference only
  EXPECT_STREQ(record->text, "kept");
  // The count reaches zero here, so tracked bytes must fall back to the snapshot.
  RefCountedString_Delete(record, 1);       // last reference, record owned
  EXPECT_EQ(MemoryManager::TrackedBytes(), before);
}

TEST(RefString, ConcatAndDuplicate) {
  char* both = String_Concat("ab", "cd");
  EXPECT_STREQ(both, "abcd");
  // A null side counts as empty, so the result is a fresh copy of the other text; only two nulls
  // give null.
  char* left = String_Concat(nullptr, "cd");
  EXPECT_STREQ(left, "cd");
  EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
  EXPECT_EQ(String_Duplicate(nullptr), nullptr);
  // Results of String_Concat are heap texts the caller frees with MM_Free.
  MM_Free(both);
  MM_Free(left);
  // The bound caps the scan, so only 2 of the 3 bytes are counted; a bound past the terminator
  // stops at the real length.
  EXPECT_EQ(Text_BoundedLength("abc", 2), 2);
  EXPECT_EQ(Text_BoundedLength("abc", 10), 3);
}

TEST(RefString, BuilderGrowsByHalf) {
  StringBuilder builder;
  builder.Append("function");
  EXPECT_EQ(builder.capacity, 13);  // (8 + 1) * 3 / 2
  // Thirteen letters plus a terminator need 14 bytes, more than the 13 on hand, so this append
  // must grow the buffer.
  builder.Append(" name");
  EXPECT_STREQ(builder.data, "function name");
  EXPECT_GE(builder.capacity, builder.length + 1);
  // Free releases the buffer and leaves data null.
  builder.Free();
  EXPECT_EQ(builder.data, nullptr);
}

TEST(RefString, IntToTextInAnyRadix) {
  // 72 bytes hold any int64 in base 2: up to 64 digits, a sign and a terminator.
  char buffer[72];
  EXPECT_STREQ(IntToText(255, buffer, 16), "ff");
  EXPECT_STREQ(IntToText(-42, buffer, 10), "-42");
  // INT64_MIN has no positive counterpart in int64, so this case checks that its digits are still
  // produced in full.
  EXPECT_STREQ(IntToText(INT64_MIN, buffer, 10), "-9223372036854775808");
  EXPECT_STREQ(IntToText(5, buffer, 2), "101");
}

TEST(RefString, RepeatString) {
  struct Case {
    double count;
    RValue operand;
    const char* expected;
  };
  RValue ab = String("ab");
  RValue number = Real(3);
  // Counts are truncated toward zero, so 2.9 repeats twice. A zero or negative count gives the
  // empty text, and so does an operand that is not a string.
  const Case cases[] = {
      {3, ab, "ababab"}, {0, ab, ""}, {-1, ab, ""}, {2.9, ab, "abab"}, {3, number, ""},
  };
  for (const Case& c : cases) {
    RValue value = Real(c.count);
    // The result replaces the count held in value, which is why each pass frees value afterwards.
    RValue_RepeatString(&value, &c.operand);
    EXPECT_EQ(TextOf(value), c.expected) << c.count;
    RValue_Free(&value);
  }
  RValue_Free(&ab);
}

TEST(RefString, DeleteCharacters) {
  struct Case {
    const char* text;
    int32_t position;
    int32_t count;
    const char* expected;
  };
  // Positions are one-based and counted in characters, not bytes: position 2 of abcde is b, so
  // deleting two from there leaves ade.
  const Case cases[] = {
      {"abcde", 2, 2, "ade"},
      {"abcde", 4, 10, "abc"},   // beyond the end: to the end
      {"abcde", 0, 2, "abcde"},  // before the first character
      {"abcde", 6, 1, "abcde"},  // past the last character
      {"abcde", 1, 0, "abcde"},
      {"a\xC3\xB1" "b\xE2\x82\xAC" "c", 2, 3, "ac"},  // multi-byte characters count once
      {"x\xF0\x9F\x98\x80y", 2, 1, "xy"},
      {"ab\xE2", 1, 1, "b\xE2"},  // a lead byte cut short by the end moves intact
  };
  for (const Case& c : cases) {
    char* text = String_Duplicate(c.text);
    // Takes the text by address so that the result lands in the same pointer, which the loop then
    // frees with MM_Free.
    String_DeleteUTF8(&text, c.position, c.count);
    EXPECT_STREQ(text, c.expected) << c.text << " at " << c.position;
    MM_Free(text);
  }
  char* null_text = nullptr;
  // A null text stays null rather than becoming an empty one.
  String_DeleteUTF8(&null_text, 1, 1);
  EXPECT_EQ(null_text, nullptr);
}

// Joined texts: a record keeps its length in an int32, so a join that would
// pass it ends the program with the out-of-memory report before anything is
// allocated or written.
TEST(RefString, JoinedLengthFitsAnInt32) {
  struct Case {
    size_t a, b;
    int32_t length;
  } cases[] = {{0, 0, 0}, {3, 4, 7}, {size_t(INT32_MAX), 0, INT32_MAX},
               {0, size_t(INT32_MAX), INT32_MAX}, {size_t(INT32_MAX) - 5, 5, INT32_MAX}};
  // The returned length is the plain sum whenever it stays within INT32_MAX, including a sum of
  // exactly INT32_MAX.
  for (const Case& c : cases) EXPECT_EQ(RefCountedString_JoinedLength(c.a, c.b), c.length);
}

TEST(RefStringDeathTest, JoinPastTheInt32LengthEndsWithTheOutOfMemoryExit) {
  // The threadsafe style re-executes the test binary for each EXPECT_EXIT child instead of forking
  // the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    size_t a, b;
    const char* report;
  } cases[] = {
      {size_t(INT32_MAX), 1, "Out of Memory allocating 2147483649 bytes"},
      {1, size_t(INT32_MAX), "Out of Memory allocating 2147483649 bytes"},
      // Two texts of 2^30 + 16 letters, a string joined with itself.
      {(1u << 30) + 16, (1u << 30) + 16, "Out of Memory allocating 2147483681 bytes"},
  };
  for (const Case& c : cases) {
    // Each report names the sum plus one terminator byte. INT32_MAX + 1 is 2147483648, so the
    // report says 2147483649; two texts of 2^30 + 16 make 2147483680, so it says 2147483681.
    // EXPECT_EXIT matches the child's stderr, which is why output is redirected there first.
    EXPECT_EXIT(
        {
          StdoutToStderr();
          RefCountedString_JoinedLength(c.a, c.b);
        },
        testing::ExitedWithCode(255), c.report);
  }
}

}  // namespace
