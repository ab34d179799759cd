// The "FORM" container and the two chunk passes: magic, length field,
// zero-length and unknown chunks, truncation.
#include <cstring>

#include "data_test_support.h"
#include "runner/core/script/script_table.h"
#include "runner/data/chunk_walk.h"

namespace {

using data_test::LoaderTest;
using data_test::SetWordAt;
using data_test::WordAt;

class ContainerTest : public LoaderTest {
 protected:
  // Header, options with one constant, and a script table.
  void BuildGame(const char* between = nullptr) {
    // A non-null between adds one chunk with a 4-byte body under that tag, after the options and
    // before the scripts.
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    datafile::Options options;
    options.constants = {{"LIVES", "3"}};
    w.Optn(options);
    if (between != nullptr) w.Chunk(between).U32(7);
    w.Scpt({{"vsl_Script_a", 0}});
    w.Strg();
    image = w.Finish();
  }
};

TEST_F(ContainerTest, Table) {
  enum Change { kNone, kReversedMagic, kOtherMagic, kLengthPlusOne, kCutLastChunk, kCutHeader };
  struct Case {
    const char* name;
    Change change;
    bool loads;
    // Empty for the cases that load; std::string::find("") returns 0, so their message check
    // always passes.
    const char* message;  // expected on the output console when it fails
  } cases[] = {
      {"good", kNone, true, ""},
      {"reversed magic", kReversedMagic, true, ""},
      {"other magic, right length", kOtherMagic, true, ""},
      {"wrong length field", kLengthPlusOne, false, "does not match the file size"},
      {"last chunk cut short", kCutLastChunk, false, "chunk STRG: length"},
      {"chunk header cut off", kCutHeader, false, "chunk header cut off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildGame();
    switch (c.change) {
      case kNone:
        break;
      case kReversedMagic:
        // The table expects both altered magics to load, so the magic does not gate the load; the
        // length word and the chunks do.
        std::memcpy(image.data(), "MROF", 4);
        break;
      case kOtherMagic:
        std::memcpy(image.data(), "FOR1", 4);
        break;
      case kLengthPlusOne:
        // The word at offset 4 then claims one byte more than follows the first 8.
        SetWordAt(image, 4, WordAt(image, 4) + 1);
        break;
      case kCutLastChunk:
        image.resize(image.size() - 3);
        // The container length is set to match the shortened image, so only the STRG chunk's own
        // length field overruns what is left.
        SetWordAt(image, 4, uint32_t(image.size() - 8));
        break;
      case kCutHeader:
        // Appends 6 bytes: a tag and 2 more bytes, short of the 8 a chunk header needs.
        image.insert(image.end(), {'J', 'U', 'N', 'K', 1, 0});
        SetWordAt(image, 4, uint32_t(image.size() - 8));
        break;
    }
    // Cleared so each case's message is looked for only in that case's output.
    output.text.clear();
    EXPECT_EQ(Pass1(), c.loads);
    EXPECT_EQ(Pass2(), c.loads);
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
    // A failing case leaves no constant counted, even though OPTN comes before the fault in the
    // file.
    EXPECT_EQ(g_GameOptions.constant_count, c.loads ? 1 : 0);
    FreeGameData();
  }
}

TEST_F(ContainerTest, ZeroLengthChunkIsSkippedAndTheNextHeaderFollowsIt) {
  datafile::DataFileWriter w;
  // The walk must step over this empty chunk's 8-byte header to reach GEN8. No options reader
  // runs, so the constant count stays 0.
  w.Chunk("OPTN");  // no body: not dispatched
  w.Gen8(datafile::Header{});
  w.Scpt({{"vsl_Script_a", 0}});
  image = w.Finish();
  ASSERT_TRUE(BothPasses());
  EXPECT_EQ(Script_Count(), 1);
  EXPECT_EQ(g_GameOptions.constant_count, 0);
}

TEST_F(ContainerTest, UnknownChunkFailsTheLoadButLaterChunksAreRead) {
  BuildGame("ABCD");
  ASSERT_TRUE(Pass1());
  EXPECT_FALSE(Pass2());
  // Packs the tag little-endian, with 'A' as the low byte, which is how the message prints it
  // after the name.
  const int32_t tag = int32_t('A' | 'B' << 8 | 'C' << 16 | 'D' << 24);
  EXPECT_NE(debug_output.text.find("unknown Chunk ABCD:" + std::to_string(tag)), std::string::npos);
  // The second pass still reads every chunk after the unknown one and then reports failure: the
  // options before it and the script after it are both in place.
  EXPECT_EQ(g_GameOptions.constant_count, 1);
  EXPECT_EQ(Script_Count(), 1);  // after the unknown chunk
}

TEST_F(ContainerTest, KnownChunksWithoutReaderAreAccepted) {
  BuildGame("SPRT");
  EXPECT_TRUE(BothPasses());
  // Objects are read by the instance world, which this loader lacks: a
  // malformed OBJT body goes unread.
  BuildGame("OBJT");
  EXPECT_TRUE(BothPasses());
  BuildGame("NINE");
  EXPECT_TRUE(BothPasses());
  EXPECT_NE(debug_output.text.find("Nine-slice resource type not handled yet"), std::string::npos);
}

TEST_F(ContainerTest, MalformedChunkStopsThePassAndNamesTheChunk) {
  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  // The one-word body holds a count of 1000 scripts, far more than its 4 bytes can hold.
  w.Chunk("SCPT").U32(1000);  // count far beyond the body
  w.Optn(datafile::Options{});
  image = w.Finish();
  ASSERT_TRUE(Pass1());
  EXPECT_FALSE(Pass2());
  EXPECT_NE(debug_output.text.find("bad script chunk"), std::string::npos);
}

TEST_F(ContainerTest, NullOrTinyImagesAreRejected) {
  // Both entry points are called directly here, with no trailing zero byte.
  EXPECT_FALSE(ReadGameHeader(nullptr, 0));
  EXPECT_FALSE(ProcessGameChunks(nullptr, 0));
  // Only the magic is present, with no length word.
  image = {'F', 'O', 'R', 'M'};
  EXPECT_FALSE(Pass1());
  EXPECT_NE(output.text.find("too short"), std::string::npos);
}

}  // namespace
