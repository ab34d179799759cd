// The hash and Base64 rows: byte-exact digests of texts in both forms and
// of files, and Base64 both ways.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/script/code_function.h"
#include "runner/services/builtins_platform.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using namespace test_support;

class PlatformTextTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform_RegisterTextFunctions(); }
  void TearDown() override {
    Code_Function_Free();
    Runtime_ResetForTests();
  }
  static std::string Text(const char* row, const char* argument) {
    RValue result = CallRow(row, {String(argument)});
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }
};

struct DigestRow {
  const char* text;
  const char* md5_utf8;
  const char* sha1_utf8;
  const char* md5_unicode;
  const char* sha1_unicode;
};

// The unicode form hashes 16-bit units: an ASCII text's is that of its
// bytes each followed by a zero byte ("a\0b\0c\0"); U+1F600 gives the units
// F600 and 0001, not a surrogate pair.
constexpr DigestRow kDigests[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ce1473cf80c6b3fda8e3dfc006adc315", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
    {"a\xF0\x9F\x98\x80" "b", "186ca4f1a2d2ac0d5381177c6719713b",
     "d8f2abf43e7fb847e1ea01b8422ea7e47baf2dbe", "facb8c0eaa879c615ce9d4e4dee334e4",
     "d751dcc060ea4f97b85045f66aed648dbd0c384b"},
};

TEST_F(PlatformTextTest, StringDigestsInBothForms) {
  for (const DigestRow& row : kDigests) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Text("md5_string_utf8", row.text), row.md5_utf8);
    EXPECT_EQ(Text("sha1_string_utf8", row.text), row.sha1_utf8);
    EXPECT_EQ(Text("md5_string_unicode", row.text), row.md5_unicode);
    EXPECT_EQ(Text("sha1_string_unicode", row.text), row.sha1_unicode);
  }
}

TEST_F(PlatformTextTest, FileDigestsReadSavedAndIncludedFilesAndAnswerNoTextForNone) {
  SaveAreaFixture files;
  // More than one 2048-byte chunk, so the saved file's read loop is crossed.
  std::string big(5000, 'x');
  files.WriteSave("saved.txt", big);
  files.WriteBundle("included.txt", "abc");
  const std::string big_md5 = Text("md5_string_utf8", big.c_str());
  const std::string big_sha1 = Text("sha1_string_utf8", big.c_str());
  EXPECT_EQ(Text("md5_file", "saved.txt"), big_md5);
  EXPECT_EQ(Text("sha1_file", "saved.txt"), big_sha1);
  EXPECT_EQ(Text("md5_file", "included.txt"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text("sha1_file", "included.txt"), "a9993e364706816aba3e25717850c26c9cd0d89d");

  RValue none = CallRow("md5_file", {String("missing.txt")});
  // A string without text, which reads as the empty string.
  ASSERT_EQ(RValue_Kind(&none), KIND_STRING);
  EXPECT_EQ(none.str->text, nullptr);
  RValue_Free(&none);
}

TEST_F(PlatformTextTest, Base64RoundTripAndDecodingStopsAtPadding) {
  EXPECT_EQ(Text("base64_encode", "Hex Bees!"), "SGV4IEJlZXMh");
  for (const char* text : {"", "a", "ab", "abc", "a\xF0\x9F\x98\x80" "b", "Hex Bees!"}) {
    EXPECT_EQ(Text("base64_decode", Text("base64_encode", text).c_str()), text);
  }
  // "QQ==" is "A"; what follows the first "=" is not decoded.
  EXPECT_EQ(Text("base64_decode", "QQ==QUJD"), "A");
  EXPECT_EQ(Text("base64_decode", "QUJD=QUJD"), "ABC");
}

}  // namespace
