// The second pass hands the audio chunks to the readers registered for
// them, "AGRP" only when the options enable audio; a refused chunk fails
// the pass.
#include <string>

#include "data_test_support.h"
#include "runner/data/chunk_handlers.h"

namespace {

using data_test::LoaderTest;

// Each reader appends its tag and a space, so the expected strings show which readers ran and in
// what order. SetUp clears it before every test.
std::string g_calls;
// When set, Sounds returns false, so the SOND reader refuses its chunk.
bool g_refuse_sounds = false;

bool Sounds(const DataImage&, uint64_t, uint64_t) {
  g_calls += "SOND ";
  return !g_refuse_sounds;
}
bool Groups(const DataImage&, uint64_t, uint64_t) {
  g_calls += "AGRP ";
  return true;
}
bool Entries(const DataImage&, uint64_t, uint64_t) {
  g_calls += "AUDO ";
  return true;
}

class AudioDispatchTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // Each row gives only a tag and a load function and leaves the other steps empty.
    static constexpr ChunkHandler kRows[] = {{.tag = "SOND", .load = Sounds},
                                             {.tag = "AGRP", .load = Groups},
                                             {.tag = "AUDO", .load = Entries}};
    ChunkHandlers_Register(kRows);
    g_calls.clear();
    g_refuse_sounds = false;
  }
  void TearDown() override {
    ChunkHandlers_Reset();
    LoaderTest::TearDown();
  }

  // Writes a header, the options with the audio switch, the three audio chunks with a one-word
  // body each in the order SOND, AGRP, AUDO, then the string chunk. The expected call strings
  // follow this file order.
  void BuildGame(bool audio) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    datafile::Options options;
    options.audio = audio;
    w.Optn(options);
    w.Chunk("SOND").U32(0);
    w.Chunk("AGRP").U32(0);
    w.Chunk("AUDO").U32(0);
    w.Strg();
    image = w.Finish();
  }
};

TEST_F(AudioDispatchTest, GroupsAreReadOnlyWithAudioEnabled) {
  BuildGame(true);
  EXPECT_TRUE(BothPasses());
  EXPECT_EQ(g_calls, "SOND AGRP AUDO ");
  // Frees the first load and clears the record, so the second load's calls are checked on their
  // own.
  FreeGameData();
  g_calls.clear();
  BuildGame(false);
  EXPECT_TRUE(BothPasses());
  EXPECT_EQ(g_calls, "SOND AUDO ");
}

TEST_F(AudioDispatchTest, ARefusedSoundTableFailsThePass) {
  g_refuse_sounds = true;
  BuildGame(true);
  ASSERT_TRUE(Pass1());
  EXPECT_FALSE(Pass2());
  // The pass stops at the refusal, so AGRP and AUDO are never reached even though audio is
  // enabled.
  EXPECT_EQ(g_calls, "SOND ");
}

}  // namespace
