// The legacy highscore table: insertion, the "hiscore.dat" layout, and
// reading files that are short, malformed or lie about their lengths.
#include "runner/io/high_score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/save_area_fixture.h"

namespace {

// Emits the value's four bytes lowest first, so 8 becomes 08 00 00 00.
std::string Word(uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += char(uint8_t(value >> shift));
  return bytes;
}

// An entry as the writer lays it out.
std::string Entry(const std::string& name, int32_t score) {
  // A length word and the name, padded with 0xF0 bytes up to a multiple of 4, then the score word:
  // "hello" takes 4+5 bytes, padded to 12, and 16 with the score.
  std::string bytes = Word(uint32_t(name.size())) + name;
  while (bytes.size() % 4 != 0) bytes += '\xF0';
  return bytes + Word(uint32_t(score));
}

// A file of the given entries, "<nobody>" 0 for the rest, with its length.
std::string File(const std::vector<std::string>& entries) {
  std::string body;
  // Always ten entries; any entry not given is filled with "<nobody>" 0.
  for (size_t i = 0; i < 10; ++i) body += i < entries.size() ? entries[i] : Entry("<nobody>", 0);
  // The stored length counts the whole file, including its 8-byte header of "HISC" and the length
  // word itself.
  return "HISC" + Word(uint32_t(8 + body.size())) + body;
}

class HighScoreTest : public ::testing::Test {
 protected:
  // Init runs before and after each test, so no table state reaches the next test.
  void SetUp() override { HighScore_Init(); }
  void TearDown() override { HighScore_Init(); }

  static std::string Name(int32_t index) {
    const char* name = HighScore_GetName(index);
    // A null name maps to "(none)" so it can be compared as a string.
    return name != nullptr ? name : "(none)";
  }

  test_support::SaveAreaFixture files;
};

TEST_F(HighScoreTest, AFreshTableHasTenNobodiesAndIsNotSaved) {
  // Places are numbered 1 to 10; places 0 and 11 give a null name, and place 11 gives the value 0.
  for (int32_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(Name(i), "<nobody>");
    EXPECT_EQ(HighScore_GetValue(i), 0);
  }
  EXPECT_EQ(HighScore_GetName(0), nullptr);
  EXPECT_EQ(HighScore_GetName(11), nullptr);
  EXPECT_EQ(HighScore_GetValue(11), 0);
  HighScore_Load();
  HighScore_Save();
  // A Load with no file and a Save of an unchanged table leave no file in the save area.
  EXPECT_FALSE(files.ReadSave("hiscore.dat").has_value());
}

TEST_F(HighScoreTest, InsertionGoesBeforeTheFirstStrictlyLowerScore) {
  // No score in the fresh table is strictly lower than 0, so nothing is inserted and the table is
  // not marked changed.
  HighScore_Add("zero", 0);
  EXPECT_FALSE(HighScore_Changed());
  EXPECT_EQ(Name(1), "<nobody>");
  HighScore_Add("five", 5);
  EXPECT_TRUE(HighScore_Changed());
  EXPECT_EQ(Name(1), "five");
  HighScore_Init();
  HighScore_Add("first", 100);
  HighScore_Add("mid", 50);
  // An equal score goes after the one already stored, so "second" lands below "first".
  HighScore_Add("second", 100);
  EXPECT_EQ(Name(1), "first");
  EXPECT_EQ(Name(2), "second");
  EXPECT_EQ(Name(3), "mid");
  EXPECT_EQ(HighScore_GetValue(3), 50);
  EXPECT_EQ(Name(4), "<nobody>");
  // A full table drops its tenth; a clear does not mark it changed.
  for (int32_t i = 0; i < 10; ++i) HighScore_Add("low", 10);
  EXPECT_EQ(Name(10), "low");
  EXPECT_EQ(HighScore_GetValue(10), 10);
  // A null name at 1000 takes place 1 and shifts every other entry down by one, so "mid" moves to
  // place 4 and one "low" falls off the end.
  HighScore_Add(nullptr, 1000);
  EXPECT_EQ(HighScore_GetName(1), nullptr);
  EXPECT_EQ(Name(4), "mid");
  EXPECT_EQ(HighScore_GetValue(10), 10);
  HighScore_Save();
  // Saving clears the changed flag.
  EXPECT_FALSE(HighScore_Changed());
  HighScore_Clear();
  EXPECT_FALSE(HighScore_Changed());
}

// Lengths, padding and the stored total, byte for byte; the file reads back.
TEST_F(HighScoreTest, TheFileLayout) {
  HighScore_Add("abcd", 7);
  HighScore_Add("hello", 9);
  HighScore_Add(nullptr, 3);
  HighScore_Save();
  const std::optional<std::string> file = files.ReadSave("hiscore.dat");
  ASSERT_TRUE(file.has_value());
  // Word(0) holds the length's place until the total is known; the replace below writes the real
  // size there.
  std::string expected = "HISC" + Word(0);
  expected += Word(5) + "hello\xF0\xF0\xF0" + Word(9);
  expected += Word(4) + "abcd" + Word(7);
  // A null name is written as length 0 with no name bytes.
  expected += Word(0) + Word(3);
  for (int i = 0; i < 7; ++i) expected += Entry("<nobody>", 0);
  expected.replace(4, 4, Word(uint32_t(expected.size())));
  EXPECT_EQ(*file, expected);
  // Header 8, "hello" 16 after 3 padding bytes, "abcd" 12 with no padding, the null-name entry 8,
  // and seven "<nobody>" entries at 16 each, since "<nobody>" is already 8 bytes.
  EXPECT_EQ(file->size(), 8u + (8 + 8) + (8 + 4) + 8 + 7 * (8 + 8));

  HighScore_Init();
  HighScore_Load();
  EXPECT_EQ(Name(1), "hello");
  EXPECT_EQ(Name(2), "abcd");
  // A zero-length name reads back as null, with its score intact.
  EXPECT_EQ(HighScore_GetName(3), nullptr);
  EXPECT_EQ(HighScore_GetValue(3), 3);
  EXPECT_EQ(Name(4), "<nobody>");
}

// What each file leaves of a table holding "keep" 1 in its first place.
TEST_F(HighScoreTest, UntrustedFilesAreReadOnlyAsFarAsTheyHold) {
  // A file refused as a whole leaves "keep" first; a file that is read replaces the table, so an
  // entry that cannot be read leaves "<nobody>" in its place while earlier entries stay.
  const std::string good = File({Entry("ann", 40), Entry("bo", 30)});
  struct Case {
    const char* what;
    std::string bytes;
    std::string first;
    std::string second;
  };
  std::string longer = good;
  // The stored length is one byte more than the file holds.
  longer.replace(4, 4, Word(uint32_t(good.size() + 1)));
  // The second entry claims a 200-byte name, but the file stops after its length word and "bo";
  // the stored length is set to the cut size, so only that entry runs past the end.
  std::string cut = File({Entry("ann", 40), Word(200) + "bo"});
  cut.resize(8 + Entry("ann", 40).size() + 6);
  cut.replace(4, 4, Word(uint32_t(cut.size())));
  const Case cases[] = {
      {"a good file", good, "ann", "bo"},
      {"no magic", "HISX" + good.substr(4), "keep", "<nobody>"},
      {"shorter than its stored length", longer, "keep", "<nobody>"},
      {"only a header", "HISC" + Word(8), "keep", "<nobody>"},
      {"three bytes", "HIS", "keep", "<nobody>"},
      {"a name over 256 bytes", File({Entry("ann", 40), Entry(std::string(257, 'x'), 1)}), "ann",
       "<nobody>"},
      {"a name of 256 bytes", File({Entry("ann", 40), Entry(std::string(256, 'y'), 1)}), "ann",
       std::string(256, 'y')},
      {"a negative name length", File({Entry("ann", 40), Word(uint32_t(-8)) + Word(5)}), "ann",
       "<nobody>"},
      {"an entry past the end", cut, "ann", "<nobody>"},
      {"a name length near 2^31", File({Word(0x7FFFFFFC) + Word(1)}), "keep", "<nobody>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HighScore_Init();
    HighScore_Add("keep", 1);
    files.WriteSave("hiscore.dat", c.bytes);
    HighScore_Load();
    // A load never marks the table changed, whether it reads the whole file, part of it or none.
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_EQ(Name(1), c.first);
    EXPECT_EQ(Name(2), c.second);
  }
}

}  // namespace
