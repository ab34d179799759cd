// The "LANG" chunk through the loader's second pass: keys, labels and texts
// of each language, offset 0 as no text, and counts or offsets the chunk
// cannot hold refusing the file.
#include "runner/data/language.h"

#include <optional>
#include <string>
#include <vector>

#include "data_test_support.h"

namespace {

using data_test::LoaderTest;

// Maps null to "<null>", so a missing text and an empty one can be told apart.
std::string Or(const char* text) { return text != nullptr ? text : "<null>"; }

class LanguageTest : public LoaderTest {
 protected:
  // A count of -1 lets the writer use the size of its list. Any other value is written in place of
  // the real count.
  bool Load(const std::vector<std::optional<std::string>>& keys,
            const std::vector<datafile::LanguageRecord>& languages, int32_t language_count = -1,
            int32_t key_count = -1) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Lang(keys, languages, language_count, key_count);
    image = w.Finish();
    return BothPasses();
  }
};

TEST_F(LanguageTest, KeysLabelsAndTextsOfEachLanguage) {
  ASSERT_TRUE(Load({"hello", std::nullopt}, {{"English", "en", {"Hello", "Bye"}},
                                             {"Deutsch", std::nullopt, {"Hallo", std::nullopt}}}))
      << output.text;
  ASSERT_EQ(g_Languages.language_count, 2);
  ASSERT_EQ(g_Languages.key_count, 2);
  // After a load with languages, the current language is the first.
  EXPECT_EQ(g_Languages.current, 0);
  EXPECT_EQ(Or(g_Languages.keys[0]), "hello");
  EXPECT_EQ(Or(g_Languages.keys[1]), "<null>") << "offset 0 is no text, not an empty one";
  const Language& de = g_Languages.languages[1];
  EXPECT_EQ(Or(de.label), "Deutsch");
  EXPECT_EQ(Or(de.second_label), "<null>");
  EXPECT_EQ(Or(de.texts[0]), "Hallo");
  EXPECT_EQ(Or(de.texts[1]), "<null>");
  EXPECT_EQ(Or(g_Languages.languages[0].texts[1]), "Bye");
}

TEST_F(LanguageTest, TwoLanguagesWithoutKeysLeaveAnEmptyTable) {
  ASSERT_TRUE(Load({}, {{"English", "en", {}}, {"Deutsch", "de", {}}})) << output.text;
  // With no keys, the languages are dropped as well: the table is empty and no language is
  // current.
  EXPECT_EQ(g_Languages.language_count, 0);
  EXPECT_EQ(g_Languages.key_count, 0);
  EXPECT_EQ(g_Languages.current, -1);
}

TEST_F(LanguageTest, CountsBeyondTheChunkRefuseTheFile) {
  const struct {
    int32_t languages, keys;
  } cases[] = {{3, 1}, {1, 2}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}, {0x40000000, 0x40000000}};
  for (const auto& c : cases) {
    EXPECT_FALSE(Load({"k"}, {{"English", "en", {"t"}}}, c.languages, c.keys))
        << c.languages << " x " << c.keys;
    EXPECT_NE(output.text.find("LANG"), std::string::npos);
    // A refused chunk leaves no current language.
    EXPECT_EQ(g_Languages.current, -1);
    // Frees each attempt before the next case.
    FreeGameData();
  }
}

TEST_F(LanguageTest, ATextOffsetOutsideTheFileRefusesIt) {
  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  w.Lang({"k"}, {{"English", "en", {"t"}}});
  image = w.Finish();
  // The language's text offset, the last word of the chunk.
  const uint64_t body = data_test::ChunkBody(image, "LANG");
  // body + 24 is the last word of the chunk. It now points 100 bytes past the end of the image.
  data_test::SetWordAt(image, body + 12 + 4 + 8, uint32_t(image.size() + 100));
  EXPECT_FALSE(BothPasses());
  // A refused text offset leaves no language array behind.
  EXPECT_EQ(g_Languages.languages, nullptr);
}

}  // namespace
