// The chunk readers registered above the loader: every step of a row runs
// in the order of the loader's tag table, rows of one tag in the order they
// were registered and only once, a tag the loader does not know is refused,
// and a chunk with contents that no reader took is named.
#include "runner/data/chunk_handlers.h"

#include <string>

#include "data_test_support.h"

namespace {

using data_test::LoaderTest;

std::string g_calls;

void Note(const char* what) { g_calls += what; g_calls += ' '; }

bool Loaded(const char* tag, const DataImage&, uint64_t, uint64_t length) {
  g_calls += std::string("load ") + tag + " " + std::to_string(length) + " ";
  return true;
}

constexpr ChunkHandler kRows[] = {
    {"ROOM", [] { Note("init ROOM"); },
     [](const DataImage& d, uint64_t b, uint64_t l) { return Loaded("ROOM", d, b, l); },
     [] {
       Note("prepare ROOM");
       return true;
     },
     [] { Note("free ROOM"); }},
    {"PATH", [] { Note("init PATH"); },
     [](const DataImage& d, uint64_t b, uint64_t l) { return Loaded("PATH", d, b, l); }, nullptr,
     [] { Note("free PATH"); }},
    {.tag = "PATH", .load = [](const DataImage& d, uint64_t b, uint64_t l) {
       return Loaded("PATH-second", d, b, l);
     }},
    {.tag = "TMLN", .prepare = [] {
       Note("prepare TMLN");
       return true;
     }},
};

class ChunkHandlersTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    g_calls.clear();
  }
  void TearDown() override {
    ChunkHandlers_Reset();
    LoaderTest::TearDown();
  }

  // A game whose ROOM comes before its PATH in the file.
  void BuildGame() {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    datafile::Body& rooms = w.Chunk("ROOM");
    rooms.U32(0);
    rooms.U32(0);
    w.Chunk("PATH").U32(0);
    w.Strg();
    image = w.Finish();
  }
};

TEST_F(ChunkHandlersTest, StepsRunInTheTagTablesOrderAndLoadsInTheFilesOrder) {
  ChunkHandlers_Register(kRows);
  ChunkHandlers_Register(kRows);  // registered again: each row still runs once
  BuildGame();
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(g_calls, "init PATH init ROOM load ROOM 8 load PATH 4 load PATH-second 4 ");
  g_calls.clear();
  ASSERT_TRUE(PrepareGame()) << output.text;
  EXPECT_EQ(g_calls, "prepare TMLN prepare ROOM ");
  g_calls.clear();
  FreeGameData();
  EXPECT_EQ(g_calls, "free PATH free ROOM ");
}

TEST_F(ChunkHandlersTest, ATagTheLoaderDoesNotKnowIsRefused) {
  static constexpr ChunkHandler kUnknown[] = {{.tag = "ZZZZ", .init = [] { Note("init ZZZZ"); }}};
  ChunkHandlers_Register(kUnknown);
  EXPECT_NE(output.text.find("INTERNAL ERROR: no chunk \"ZZZZ\" to read"), std::string::npos)
      << output.text;
  BuildGame();
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(g_calls, "");
}

#ifndef NDEBUG
TEST_F(ChunkHandlersTest, AChunkWithContentsNoReaderTookIsNamed) {
  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  w.Chunk("HELP").U32(7);
  w.Chunk("EXTN");  // empty: nothing to read
  w.Strg();
  image = w.Finish();
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_NE(debug_output.text.find("Chunk HELP of 4 bytes has no reader"), std::string::npos)
      << debug_output.text;
  EXPECT_EQ(debug_output.text.find("Chunk EXTN"), std::string::npos) << debug_output.text;
  EXPECT_EQ(debug_output.text.find("Chunk STRG"), std::string::npos) << "read by the first pass";
}
#endif

}  // namespace
