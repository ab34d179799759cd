/*
 * Tests the string helpers behind the String and RegExp objects: the UTF-16 view of UTF-8 texts
 * and its conversion back, unit access, a UTF-8 cursor, String called as a function, the separator
 * match used by split, and replacement text built from match records. The fixture builds the
 * standard objects. Match and Replace assemble the records and inputs that
 * JS_RegExp_BuildReplacement takes.
 */
#include "runner/core/structs/js_string_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "language_test_support.h"
#include "runner/base/memory_manager.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

class JSStringHelpersTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
  }

  // Converts count units starting at first back to UTF-8 and returns them as a std::string,
  // freeing the value used on the way.
  static std::string Utf8Of(const C_UTF16String& view, int32_t first, int32_t count) {
    RValue out = Undefined();
    view.ToUTF8(&out, first, count);
    std::string text = TextOf(out);
    RValue_Free(&out);
    return text;
  }

  // Group texts are copied into MM_Alloc blocks; null stays null for a group that did not take
  // part.
  static char* Block(const char* text) {
    if (text == nullptr) return nullptr;
    auto* block = static_cast<char*>(MM_Alloc(std::strlen(text) + 1));
    std::strcpy(block, text);
    return block;
  }

  // A match at start .. end whose entries' texts are given (null: a group
  // that did not take part).
  static JSMatchRecord Match(int32_t start, int32_t end, std::vector<const char*> texts) {
    JSMatchRecord record;
    record.count = int32_t(texts.size());
    record.entries = static_cast<JSMatchEntry*>(MM_Alloc(texts.size() * sizeof(JSMatchEntry)));
    for (size_t i = 0; i < texts.size(); ++i) {
      // Only entry 0 gets offsets; group entries carry their text, with -1 for start and end.
      record.entries[i].start = i == 0 ? start : -1;
      record.entries[i].end = i == 0 ? end : -1;
      record.entries[i].text = Block(texts[i]);
    }
    return record;
  }

  static std::string Replace(const char* subject, std::vector<JSMatchRecord> matches,
                             RValue replacement, bool is_function, int32_t b = 0) {
    RValue text = String(subject);
    std::string out;
    // b is the start offset; the replacement value is freed afterwards with the subject, so each
    // call passes its own.
    JS_RegExp_BuildReplacement(&out, is_function, &replacement, &text, b, matches.data(),
                               int32_t(matches.size()));
    RValue_Free(&text);
    RValue_Free(&replacement);
    return out;
  }
};

std::vector<std::string> g_replacer_arguments;

// Records each argument it receives, strings as text and others as a truncated integer, and
// answers 1.5.
void ReturnsOneAndAHalf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_replacer_arguments.clear();
  for (int32_t i = 0; i < argc; ++i) {
    g_replacer_arguments.push_back(RValue_Kind(&args[i]) == KIND_STRING
                                       ? TextOf(args[i])
                                       : std::to_string(int(RValue_ToReal(&args[i]))));
  }
  RValue_SetReal(&result, 1.5);
}

TEST_F(JSStringHelpersTest, UTF16ViewOfTexts) {
  struct Row {
    const char* text;
    std::vector<uint16_t> units;
  } rows[] = {
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"\xD0\x96", {0x0416}},
      {"a\x7F", {0x61, 0x7F}},
      {"\xDF\xBF", {0x07FF}},
      {"\xEF\xBF\xBF", {0xFFFF}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Each row is viewed as UTF-16 units and converted back, which must give the same bytes.
    C_UTF16String view(row.text);
    EXPECT_EQ(std::vector<uint16_t>(view.units, view.units + view.count), row.units);
    EXPECT_EQ(Utf8Of(view, 0, view.count), row.text);
  }

  // A lead byte whose followers the text does not have: the reader stops
  // at the end, the missing bytes read as zero (U+1F000, a pair).
  C_UTF16String cut("a\xF0\x9F");
  ASSERT_EQ(cut.count, 3);
  EXPECT_EQ(cut.units[1], 0xD83C);
  EXPECT_EQ(cut.units[2], 0xDC00);

  C_UTF16String smile("\xF0\x9F\x98\x80");
  // A high surrogate ending the range stands for itself, a lone low one
  // too; a high one followed by anything else is dropped.
  EXPECT_EQ(Utf8Of(smile, 0, 1), "\xED\xA0\xBD");
  EXPECT_EQ(Utf8Of(smile, 1, 1), "\xED\xB8\x80");
  EXPECT_EQ(Utf8Of(smile, 1, 100), "\xED\xB8\x80");
  C_UTF16String broken("\xF0\x9F\x98\x80");
  broken.units[1] = 'x';
  EXPECT_EQ(Utf8Of(broken, 0, 2), "x");

  RValue text = String("\xF0\x9F\x98\x80" "b");
  // The first character takes two units, so b is unit 2; indexes past the end or below 0 read 0.
  EXPECT_EQ(JS_UTF16UnitAt(&text, 0), 0xD83D);
  EXPECT_EQ(JS_UTF16UnitAt(&text, 1), 0xDE00);
  EXPECT_EQ(JS_UTF16UnitAt(&text, 2), 'b');
  EXPECT_EQ(JS_UTF16UnitAt(&text, 5), 0);
  EXPECT_EQ(JS_UTF16UnitAt(&text, -1), 0);
  RValue_Free(&text);

  // The cursor starts at the text's first byte and yields code points one by one, then 0 at the
  // end.
  UTF8Cursor cursor{"\xD0\x96z", nullptr};
  cursor.cursor = cursor.text;
  EXPECT_EQ(UTF8Cursor_Next(&cursor), 0x416u);
  EXPECT_EQ(UTF8Cursor_Next(&cursor), uint32_t('z'));
  EXPECT_EQ(UTF8Cursor_Next(&cursor), 0u);
}

TEST_F(JSStringHelpersTest, StringCalledWithoutNew) {
  // With no argument String gives the empty text, otherwise the argument's text form.
  RValue empty = Call(JS_String_Call, {});
  EXPECT_EQ(TextOf(empty), "");
  RValue_Free(&empty);
  RValue null_text = Call(JS_String_Call, {Null()});
  EXPECT_EQ(TextOf(null_text), "null");
  RValue_Free(&null_text);
  RValue number = Call(JS_String_Call, {Real(1.5)});
  EXPECT_EQ(TextOf(number), "1.5");
  RValue_Free(&number);
}

TEST_F(JSStringHelpersTest, SplitMatchOfTextSeparators) {
  // JS_SplitMatch gives q plus the separator length when the separator sits at q in the text, else
  // -1. Worked on a,b: the comma at 1 gives 2; at 0 there is a, at 3 nothing is left, and b, at 2
  // runs past the end; an empty separator matches at 3 and gives 3.
  EXPECT_EQ(JS_SplitMatch("a,b", 3, 1, ",", 1), 2);
  EXPECT_EQ(JS_SplitMatch("a,b", 3, 0, ",", 1), -1);
  EXPECT_EQ(JS_SplitMatch("a,b", 3, 3, ",", 1), -1);
  EXPECT_EQ(JS_SplitMatch("a,b", 3, 2, "b,", 2), -1);
  EXPECT_EQ(JS_SplitMatch("a,b", 3, 3, "", 0), 3);
}

TEST_F(JSStringHelpersTest, ReplacementPatterns) {
  std::vector<const char*> twelve = {"b", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                     "11", "twelve"};
  // Each row replaces the b at 1..2 in abc. $5 and $13 name missing groups and give nothing, $12
  // with only group 1 reads as $1 then 2, a group that did not take part gives the empty text, and
  // $z or a trailing $ stay as written.
  struct Row {
    const char* replacement;
    std::vector<const char*> entries;
    const char* expected;
  } rows[] = {
      {"[$&]", {"b"}, "a[b]c"},     {"$`", {"b"}, "aac"},        {"$'", {"b"}, "acc"},
      {"$$", {"b"}, "a$c"},         {"$5", {"b"}, "ac"},         {"$1", {"b", nullptr}, "ac"},
      {"<$1>", {"b", "B"}, "a<B>c"}, {"$12", {"b", "B"}, "aB2c"}, {"$12", twelve, "atwelvec"},
      {"$13", twelve, "ac"},        {"$z", {"b"}, "a$zc"},       {"x$", {"b"}, "ax$c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.replacement);
    EXPECT_EQ(Replace("abc", {Match(1, 2, row.entries)}, String(row.replacement), false),
              row.expected);
  }
  // Several matches ($` reaches back to the start offset), and a start
  // offset: the text before it is left out.
  EXPECT_EQ(Replace("xaxbx", {Match(1, 2, {"a"}), Match(3, 4, {"b"})}, String("[$&$`]"), false),
            "x[ax]x[bxax]x");
  // With start offset 2 the output begins at offset 2, and $` covers only offset 2.
  EXPECT_EQ(Replace("xaxbx", {Match(3, 4, {"b"})}, String("[$`]"), false, 2), "x[x]x");
  // No matches produce empty output, not the subject.
  EXPECT_EQ(Replace("abc", {}, String("z"), false), "");

  // A function's result in the text-of-value format; it receives the
  // entries, the offset and the subject.
  KKObjectBase* function = JS_NewNativeFunction(ReturnsOneAndAHalf, 0, false);
  // The null group arrives as an empty text, followed by offset 1 and the subject; the result 1.5
  // is written as 1.50.
  EXPECT_EQ(Replace("abc", {Match(1, 2, {"b", nullptr})}, ObjectValue(function), true), "a1.50c");
  EXPECT_EQ(g_replacer_arguments, (std::vector<std::string>{"b", "", "1", "abc"}));
  g_replacer_arguments.clear();
}

}  // namespace
