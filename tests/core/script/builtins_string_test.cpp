/*
 * Checks the string builtins by calling them by name through CallReal and CallRow and comparing
 * the results with UTF-8 byte strings. Positions, lengths, copies and searches count characters,
 * while the byte_* builtins count bytes. Positions are 1-based, and 0 means not found. Each test
 * starts from a cleared function table refilled by Function_Math_Register. Text copies a result
 * into a std::string and frees it, so a case keeps no runtime string alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/script/builtins_math.h"
#include "runner/core/script/builtins_string.h"
#include "runner/core/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;
using test_support::String;

class StringBuiltinsTest : public test_support::CollectedTest {
 protected:
  // The table is freed before registering so each test sees only the rows Function_Math_Register
  // adds, whatever an earlier test left behind.
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Function_Math_Register();
  }
  // Tears down in the reverse order of SetUp: the function table first, then the base fixture.
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  // A string result is copied from str->text using str->length, so exactly length bytes are kept.
  // Any other kind falls back to TextOf. The result is freed after the copy, so the returned
  // std::string owns no runtime memory.
  static std::string Text(const char* name, std::initializer_list<RValue> values) {
    RValue result = CallRow(name, values);
    std::string text = test_support::TextOf(result);
    if (RValue_Kind(&result) == KIND_STRING) text = std::string(result.str->text, size_t(result.str->length));
    RValue_Free(&result);
    return text;
  }
};

// é is two bytes, € three, 😀 four.
constexpr const char* kE = "\xC3\xA9";
constexpr const char* kEuro = "\xE2\x82\xAC";
constexpr const char* kSmile = "\xF0\x9F\x98\x80";

// Joins the parts in order. Writing a hex escape straight before a hex-digit letter in one
// literal, such as "\xA9b", would read the letter as part of the escape.
std::string Join(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

// mixed is a, €, b, the smile, c and é: six characters in 1+3+1+4+1+2 = 12 bytes. Character 4 is
// therefore the smile, and string_pos of é gives 6 even though é begins at byte 11.
TEST_F(StringBuiltinsTest, PositionsCountCharacters) {
  std::string hello = Join({"h", kE, "llo"});
  std::string mixed = Join({"a", kEuro, "b", kSmile, "c", kE});
  EXPECT_EQ(CallReal("string_length", {String(hello.c_str())}), 5);
  EXPECT_EQ(CallReal("string_byte_length", {String(hello.c_str())}), 6);
  EXPECT_EQ(CallReal("string_length", {String(mixed.c_str())}), 6);
  EXPECT_EQ(Text("string_char_at", {String(mixed.c_str()), Real(2)}), kEuro);
  EXPECT_EQ(Text("string_char_at", {String(mixed.c_str()), Real(4)}), kSmile);
  EXPECT_EQ(CallReal("string_ord_at", {String(mixed.c_str()), Real(4)}), 0x1F600);
  EXPECT_EQ(CallReal("string_pos", {String("c"), String(mixed.c_str())}), 5);
  EXPECT_EQ(CallReal("string_pos", {String(kE), String(mixed.c_str())}), 6);
  EXPECT_EQ(CallReal("string_last_pos", {String(kSmile), String(mixed.c_str())}), 4);
  // Copying from character 2 for 3 characters takes €, b and the smile, which is 8 bytes.
  EXPECT_EQ(Text("string_copy", {String(mixed.c_str()), Real(2), Real(3)}),
            Join({kEuro, "b", kSmile}));
  EXPECT_EQ(Text("string_delete", {String(mixed.c_str()), Real(2), Real(3)}), Join({"ac", kE}));
  // Inserting at 3 places the new text before the third character, b.
  EXPECT_EQ(Text("string_insert", {String(kSmile), String(mixed.c_str()), Real(3)}),
            Join({"a", kEuro, kSmile, "b", kSmile, "c", kE}));
  EXPECT_EQ(CallReal("string_count", {String(kE), String(Join({kE, kE}).c_str())}), 2);
  // byte_at counts bytes, so index 2 reads the first byte of €, not a whole character.
  EXPECT_EQ(CallReal("string_byte_at", {String(mixed.c_str()), Real(2)}), 0xE2);
  EXPECT_EQ(CallReal("ord", {String(kEuro)}), 0x20AC);
}

// The expectations show clamping. Index 0 reads as 1 for char_at and copy. A copy starting past
// the end, or with a negative count, is empty, and a count running past the end stops there.
// delete leaves the text unchanged for index 0, an index past the end or count 0, while a count
// past the end deletes to the end.
TEST_F(StringBuiltinsTest, CharacterAndCopyEdges) {
  struct Case {
    const char* builtin;
    const char* s;
    double a, b;
    const char* expected;
  };
  const Case cases[] = {
      {"string_char_at", "abc", 0, 0, "a"},     {"string_char_at", "abc", 1, 0, "a"},
      {"string_char_at", "abc", 4, 0, ""},      {"string_char_at", "", 1, 0, ""},
      {"string_copy", "hello", 2, 3, "ell"},    {"string_copy", "hello", 0, 2, "he"},
      {"string_copy", "hello", 4, 10, "lo"},    {"string_copy", "hello", 9, 2, ""},
      {"string_copy", "hello", 2, -1, ""},      {"string_delete", "abcdef", 2, 3, "aef"},
      {"string_delete", "abc", 0, 1, "abc"},    {"string_delete", "abc", 2, 99, "a"},
      {"string_delete", "abc", 4, 1, "abc"},    {"string_delete", "abc", 1, 0, "abc"},
      {"string_repeat", "ab", 3, 0, "ababab"},  {"string_repeat", "ab", 0, 0, ""},
      {"string_repeat", "ab", -2, 0, ""},
  };
  for (const Case& k : cases) {
    // Comparing as std::string matches the builtin names by contents; comparing the raw pointers
    // would match by address. string_repeat and string_char_at take one number, the others two.
    std::string got = k.builtin == std::string("string_repeat") || k.builtin == std::string("string_char_at")
                          ? Text(k.builtin, {String(k.s), Real(k.a)})
                          : Text(k.builtin, {String(k.s), Real(k.a), Real(k.b)});
    EXPECT_EQ(got, k.expected) << k.builtin << "('" << k.s << "', " << k.a << ", " << k.b << ")";
  }
  // Insert position 0 prepends and a position past the end appends.
  EXPECT_EQ(Text("string_insert", {String("X"), String("abc"), Real(0)}), "Xabc");
  EXPECT_EQ(Text("string_insert", {String("X"), String("abc"), Real(99)}), "abcX");
  // string_ord_at gives -1 past the end, but a negative index reads the first character.
  EXPECT_EQ(CallReal("string_ord_at", {String("abc"), Real(4)}), -1);
  EXPECT_EQ(CallReal("string_ord_at", {String("abc"), Real(-3)}), 'a');
  EXPECT_EQ(CallReal("ord", {String("")}), 0);
}

// With an empty search text, string_pos gives 0, string_last_pos gives the length 3 and
// string_pos_ext gives 1. string_pos_ext looks after its start: from 2 in banana it finds a at 4,
// and from 6 it finds nothing. string_last_pos_ext looks at or before its start: 5 gives 4 and 6
// gives 6. A negative start gives 0 for both. string_count counts overlapping matches, so aa
// occurs 3 times in aaaa.
TEST_F(StringBuiltinsTest, SearchEdges) {
  struct Case {
    const char* builtin;
    const char* sub;
    const char* s;
    double start;  // for the _ext forms
    double expected;
  };
  const Case cases[] = {
      {"string_pos", "", "abc", 0, 0},
      {"string_pos", "a", "", 0, 0},
      {"string_pos", "na", "banana", 0, 3},
      {"string_pos", "nax", "banana", 0, 0},
      {"string_last_pos", "", "abc", 0, 3},
      {"string_last_pos", "a", "", 0, 0},
      {"string_last_pos", "na", "banana", 0, 5},
      {"string_pos_ext", "", "abc", 0, 1},
      {"string_pos_ext", "a", "banana", 2, 4},
      {"string_pos_ext", "a", "banana", -1, 0},
      {"string_pos_ext", "a", "banana", 6, 0},
      {"string_last_pos_ext", "a", "banana", 5, 4},
      {"string_last_pos_ext", "a", "banana", 6, 6},
      {"string_last_pos_ext", "na", "banana", 99, 5},
      {"string_last_pos_ext", "na", "banana", 4, 3},
      {"string_last_pos_ext", "b", "banana", 0, 0},
      {"string_last_pos_ext", "a", "banana", -1, 0},
      {"string_last_pos_ext", "bananas", "banana", 9, 0},
      {"string_count", "aa", "aaaa", 0, 3},
      {"string_count", "", "abc", 0, 3},
      {"string_count", "x", "abc", 0, 0},
  };
  for (const Case& k : cases) {
    // Only names containing _ext get the start argument.
    bool ext = std::string(k.builtin).find("_ext") != std::string::npos;
    double got = ext ? CallReal(k.builtin, {String(k.sub), String(k.s), Real(k.start)})
                     : CallReal(k.builtin, {String(k.sub), String(k.s)});
    EXPECT_EQ(got, k.expected) << k.builtin << "('" << k.sub << "', '" << k.s << "', " << k.start
                               << ")";
  }
}

// string_replace changes only the first match, and string_replace_all changes each one. After a
// replacement the scan resumes past the matched text, so aaaa with aa gives bb, and aaa leaves one
// a over. An empty search text leaves the input as it is.
TEST_F(StringBuiltinsTest, ReplaceMatchesBytesAtCharacterStarts) {
  EXPECT_EQ(Text("string_replace", {String("aXbXc"), String("X"), String("--")}), "a--bXc");
  EXPECT_EQ(Text("string_replace_all", {String("aXbXc"), String("X"), String("--")}), "a--b--c");
  EXPECT_EQ(Text("string_replace_all", {String("abc"), String(""), String("z")}), "abc");
  EXPECT_EQ(Text("string_replace_all", {String("aaaa"), String("aa"), String("b")}), "bb");
  EXPECT_EQ(Text("string_replace_all", {String("aaa"), String("aa"), String("")}), "a");
  // The last byte of é followed by "b" is no match: it does not start a
  // character.
  std::string text = Join({kE, "b", "\xA9", "b"});
  // The lone byte after the first b counts as a character start, so only that pair becomes !,
  // leaving é and b in front.
  EXPECT_EQ(Text("string_replace_all", {String(text.c_str()), String("\xA9" "b"), String("!")}),
            Join({kE, "b", "!"}));
}

// Casing changes ASCII letters and only some of the multi-byte characters, as the expected bytes
// pin down; digits and spaces pass through. string_letters and string_digits keep only ASCII
// letters and digits, dropping é, the hyphen, the space and the smile.
TEST_F(StringBuiltinsTest, CaseAndFilters) {
  std::string mixed = Join({"Gr", "\xC3\xBC", "\xC3\x9F", "e ", "\xD0\x96", "x9"});
  EXPECT_EQ(Text("string_upper", {String(mixed.c_str())}),
            Join({"GR", "\xC3\x9C", "\xC3\x9F", "E ", "\xD0\x96", "X9"}));
  EXPECT_EQ(Text("string_lower", {String(mixed.c_str())}),
            Join({"gr", "\xC3\xBC", "\xC3\x9F", "e ", "\xD0\xB6", "x9"}));
  std::string letters = Join({"a1", kE, "B-2 ", kSmile, "z"});
  EXPECT_EQ(Text("string_letters", {String(letters.c_str())}), "aBz");
  EXPECT_EQ(Text("string_digits", {String(letters.c_str())}), "12");
  EXPECT_EQ(Text("string_lettersdigits", {String(letters.c_str())}), "a1B2z");
}

// chr writes the code as UTF-8. -1 gives the single byte 0x7F, and 0 gives an empty string.
// ansi_char writes one raw byte: 0x1E9 gives 0xE9, and 256 gives an empty string.
TEST_F(StringBuiltinsTest, CharactersFromCodes) {
  EXPECT_EQ(Text("chr", {Real(0x20AC)}), "\xE2\x82\xAC");
  EXPECT_EQ(Text("chr", {Real(-1)}), "\x7F");
  EXPECT_EQ(Text("chr", {Real(0)}), "");
  EXPECT_EQ(Text("chr", {Real(65)}), "A");
  EXPECT_EQ(Text("chr", {Real(0xE9)}), kE);
  EXPECT_EQ(Text("chr", {Real(0x1F600)}), kSmile);
  EXPECT_EQ(Text("chr", {Real(65535)}), "\xEF\xBF\xBF");
  EXPECT_EQ(Text("ansi_char", {Real(0x1E9)}), "\xE9");
  EXPECT_EQ(Text("ansi_char", {Real(256)}), "");
}

// string_byte_at clamps its index into 1..length, so 0 reads the first byte and 9 the last; an
// empty string gives 0. String_ByteAt called directly reads a number as its text, so byte 2 of 42
// is '2'. string_set_byte_at writes the low byte of its value, so 0x158 puts X at 2. An index past
// the end is reported but the unchanged string comes back, while index 0 raises.
TEST_F(StringBuiltinsTest, BytesAndTheirPositions) {
  EXPECT_EQ(CallReal("string_byte_at", {String("abc"), Real(0)}), 'a');
  EXPECT_EQ(CallReal("string_byte_at", {String("abc"), Real(9)}), 'c');
  EXPECT_EQ(CallReal("string_byte_at", {String(""), Real(1)}), 0);
  RValue text = String("abc");
  EXPECT_EQ(String_ByteAt(&text, 2), 'b');
  RValue number = Real(42);
  EXPECT_EQ(String_ByteAt(&number, 2), '2');
  RValue_Free(&text);
  EXPECT_EQ(Text("string_set_byte_at", {String("abc"), Real(2), Real(0x158)}), "aXc");
  // Preset to undefined so result holds a value that is valid to free whatever the call does.
  RValue result = test_support::Undefined();
  EXPECT_TRUE(test_support::ReportsError(
      [&] { result = CallRow("string_set_byte_at", {String("abc"), Real(4), Real(65)}); }));
  EXPECT_EQ(test_support::TextOf(result), "abc");
  RValue_Free(&result);
  EXPECT_EQ(test_support::RaisedMessage(
                [] { CallRow("string_set_byte_at", {String("abc"), Real(0), Real(65)}); }),
            "string_set_byte_at : index beyond end of string");
}

// string_format(value, width, decimals) pads on the left to width plus decimals plus one for the
// point: 5 + 2 + 1 = 8 characters for 3.14. With 0 decimals no point is added, negative settings
// give "-2" for -2.5, and a string passes through unchanged.
TEST_F(StringBuiltinsTest, FormatAndNewlines) {
  EXPECT_EQ(Text("string_format", {Real(3.14159), Real(5), Real(2)}), "    3.14");
  EXPECT_EQ(Text("string_format", {Real(7), Real(3), Real(0)}), "  7");
  EXPECT_EQ(Text("string_format", {Real(-2.5), Real(-4), Real(-1)}), "-2");
  EXPECT_EQ(Text("string_format", {String("abc"), Real(9), Real(9)}), "abc");
  // Texts longer than any fixed block.
  std::string huge = Text("string_format", {Real(1e300), Real(2), Real(2)});
  EXPECT_EQ(huge.size(), 304u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(Text("string_format", {Real(1), Real(400), Real(0)}).size(), 400u);
  // Each # becomes CR LF unless a backslash precedes it, in which case both characters stay.
  // Non-strings are turned into text first.
  EXPECT_EQ(Text("string_hash_to_newline", {String("a#b\\#c")}), "a\r\nb\\#c");
  EXPECT_EQ(Text("string_hash_to_newline", {String("#")}), "\r\n");
  EXPECT_EQ(Text("string_hash_to_newline", {String("")}), "");
  EXPECT_EQ(Text("string_hash_to_newline", {Real(12)}), "12");
  EXPECT_EQ(Text("string_hash_to_newline", {test_support::Undefined()}), "undefined");
}

// Numbers read as text with two decimals and true reads as "1". Undefined raises an error instead
// of being converted.
TEST_F(StringBuiltinsTest, NonTextArgumentsReadAsTheirText) {
  EXPECT_EQ(CallReal("string_length", {Real(12.5)}), 5);  // "12.50"
  EXPECT_EQ(Text("string_upper", {test_support::Bool(true)}), "1");
  EXPECT_FALSE(test_support::RaisedMessage([] { CallRow("string_length", {test_support::Undefined()}); })
                   .empty());
}

}  // namespace
