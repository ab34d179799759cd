// Finding and reading the game file with its "options.ini" and debug file
// from a folder on disk.
#include <filesystem>
#include <fstream>

#include "data_test_support.h"
#include "runner/data/debug_file.h"
#include "runner/io/ini_file.h"
#include "runner/io/save_area.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using data_test::LoaderTest;

// Each test writes its files into its own scratch folder. TearDown runs the base teardown first,
// then clears the game path and resets the save area, so the next test starts with no path set.
class LoadGameTest : public LoaderTest {
 protected:
  void TearDown() override {
    LoaderTest::TearDown();
    DataFile_SetGamePath(nullptr);
    SaveArea_Reset();
  }
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is returned and the loader opens the file.
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path.string();
  }
  std::string Write(const char* name, const std::string& text) {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A minimal game: a header and an options chunk holding one constant, LIVES=3. The full load
  // below checks that this constant arrives.
  std::vector<uint8_t> Game() {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    datafile::Options options;
    options.constants = {{"LIVES", "3"}};
    w.Optn(options);
    return w.Finish();
  }

  test_support::ScratchFolder scratch_;
  // This member depends on declaration order: scratch_ is declared first, so it exists before its
  // path is read here.
  const fs::path folder_ = scratch_.path();
};

// data.win, options.ini and data.kkdebug share one folder. The loader finds the two side files
// from the game path, as the debug mode and the debug info for entry 0 show.
TEST_F(LoadGameTest, ReadsTheFileWithItsOptionsAndDebugFile) {
  const std::string game = Write("data.win", Game());
  Write("options.ini", "[DEFAULT]\r\nDebug=1\r\n");
  datafile::DataFileWriter debug;
  debug.Dbgi({0}, {{5}});
  Write("data.kkdebug", debug.Finish());

  DataFile_SetGamePath(game.c_str());
  ASSERT_TRUE(RareraLoadGame()) << output.text;
  EXPECT_EQ(g_LoadedGameData.size, int32_t(fs::file_size(game)));
  ASSERT_NE(g_LoadedGameData.options_ini, nullptr);
  EXPECT_STREQ(g_LoadedGameData.options_ini->ReadString("DEFAULT", "Debug", ""), "1");
  EXPECT_TRUE(g_GameOptions.debug_mode);
  EXPECT_NE(Code_GetDebugInfo(0), nullptr);

  // The header and chunks are then read from the image that was loaded into g_LoadedGameData.
  ASSERT_TRUE(ReadGameHeader(g_LoadedGameData.image, g_LoadedGameData.size));
  ASSERT_TRUE(LoadGameData());
  EXPECT_EQ(g_GameOptions.constant_count, 1);
}

// Three failures, each checked through its message: no path at all, a path to a file that does not
// exist, and a length field that disagrees with the file size.
TEST_F(LoadGameTest, FailuresAreReportedNotRead) {
  DataFile_SetGamePath(nullptr);
  EXPECT_FALSE(RareraLoadGame());
  EXPECT_NE(output.text.find("Unable to find game!!"), std::string::npos);

  const std::string missing = (folder_ / "none.win").string();
  DataFile_SetGamePath(missing.c_str());
  output.text.clear();
  EXPECT_FALSE(RareraLoadGame());
  EXPECT_NE(output.text.find("Unable to find game!!: " + missing), std::string::npos);

  // A wrong length field would load an empty game: the file is refused.
  std::vector<uint8_t> bad = Game();
  // Offset 4 holds the length field, which now claims only 4 bytes.
  data_test::SetWordAt(bad, 4, 4);
  const std::string game = Write("bad.win", bad);
  DataFile_SetGamePath(game.c_str());
  output.text.clear();
  EXPECT_FALSE(RareraLoadGame());
  EXPECT_NE(output.text.find("does not match the file size"), std::string::npos);
}

}  // namespace
