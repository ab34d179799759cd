// The save area on this platform and the mapping of file names into it and
// into the bundle directory; whole-file reads and writes.
#include "runner/io/load_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/save_area.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::RecordingConsole;
using test_support::ScopedEnv;

class LoadSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "game");
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root_ / "game" / "data.win").c_str());
  }
  void TearDown() override {
    SaveArea_Reset();
    LoadSave_SetSandboxOff(false);
  }
  std::string MapSave(const char* name) {
    char path[2048];
    LoadSave_MapToSavePath(path, sizeof path, name);
    return path;
  }
  std::string MapBundle(const char* name) {
    char path[2048];
    LoadSave_MapToBundlePath(path, sizeof path, name);
    return path;
  }

  test_support::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "xdg_data").c_str()};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", (root_ / "xdg_config").c_str()};
};

TEST_F(LoadSaveTest, SaveAreaByFolderAndProjectName) {
  EXPECT_EQ(GetSavePrePend(), (root_ / "xdg_data").string() + "/hexbees/");

  SaveArea_SetProject("hexbees", true);
  EXPECT_EQ(GetSavePrePend(), (root_ / "xdg_config").string() + "/hexbees/");

  {
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/player");
    SaveArea_SetProject("Hex Bees", false);
    EXPECT_EQ(GetSavePrePend(), std::string("/home/player/.local/share/Hex Bees/"));
  }

  RecordingConsole output(OutputConsole);
  for (const char* name : {"../up", "a/b", "a\\b", "..", ".", ""}) {
    SCOPED_TRACE(name);
    SaveArea_SetProject(name, false);
    EXPECT_STREQ(GetSavePrePend(), "");
  }
  EXPECT_NE(output.text.find("'../up' is not a plain folder name"), std::string::npos);
}

TEST_F(LoadSaveTest, GameFileDirectories) {
  EXPECT_EQ(GetGameFileDirectory(), (root_ / "game").string() + "/");
  SaveArea_SetGameFile("C:\\games\\data.win");
  EXPECT_STREQ(GetGameFileDirectory(), "C:\\games/");
  EXPECT_STREQ(SaveArea_WorkingDirectory(), "C:\\games\\");
  SaveArea_SetGameFile("data.win");
  EXPECT_STREQ(GetGameFileDirectory(), "./");
  EXPECT_STREQ(SaveArea_WorkingDirectory(), "");
}

TEST_F(LoadSaveTest, Mapping) {
  const std::string save = GetSavePrePend();
  const std::string bundle = GetGameFileDirectory();
  const std::string game = (root_ / "game").string();
  RecordingConsole debug(DebugOutputConsole);
  struct Case {
    std::string name;
    std::string save_path;
    std::string bundle_path;
  } cases[] = {
      {"hs.sav", save + "hs.sav", bundle + "hs.sav"},  // relative: below the current folder
      {"sub\\a.txt", save + "sub/a.txt", bundle + "sub/a.txt"},
      {game + "/x.ini", save + "x.ini", bundle + "x.ini"},  // below the working folder
      {save + "in/area.txt", save + "in/area.txt", ""},  // already inside the save area
      {"/etc/passwd", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapSave(c.name.c_str()), c.save_path);
    EXPECT_EQ(MapBundle(c.name.c_str()), c.bundle_path);
  }
  EXPECT_NE(debug.text.find("Error! not allowing file operation with filename '/etc/passwd'"),
            std::string::npos);

  LoadSave_SetSandboxOff(true);
  EXPECT_EQ(MapSave("/etc/passwd"), "/etc/passwd");
  EXPECT_EQ(MapBundle("/etc/passwd"), "/etc/passwd");

  char path[16] = "x";
  EXPECT_EQ(LoadSave_MapToSavePath(path, sizeof path, ""), -1);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(LoadSave_MapToBundlePath(path, sizeof path, ""), 0);
  EXPECT_EQ(LoadSave_MapToBundlePath(path, sizeof path, nullptr), -1);
  EXPECT_EQ(LoadSave_MapToSavePath(path, sizeof path, "a-name-longer-than-the-buffer"), 0);
  EXPECT_STREQ(path, "");  // refused rather than cut
}

TEST_F(LoadSaveTest, NoSaveAreaNoWrites) {
  SaveArea_SetProject("../escape", false);
  RecordingConsole output(OutputConsole);
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(MapSave("hs.sav"), "");
  EXPECT_FALSE(LoadSave_WriteSaveFile("hs.sav", "x", 1));
}

TEST_F(LoadSaveTest, WholeFiles) {
  const std::string save = GetSavePrePend();
  ASSERT_TRUE(LoadSave_WriteSaveFile("sub/deep/f.bin", "abc", 3));
  EXPECT_TRUE(fs::exists(save + "sub/deep/f.bin"));
  EXPECT_TRUE(LoadSave_SaveFileExists("sub/deep/f.bin"));
  int32_t size = -1;
  uint8_t* bytes = LoadSave_ReadSaveFile("sub/deep/f.bin", &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "abc");
  MM_Free(bytes);

  ASSERT_TRUE(LoadSave_WriteSaveFile("empty", "", 0));
  bytes = LoadSave_ReadSaveFile("empty", &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(bytes[0], 0);
  MM_Free(bytes);

  size = 9;
  EXPECT_EQ(LoadSave_ReadSaveFile("missing", &size), nullptr);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(LoadSave_ReadFileUTF8(root_.c_str(), &size), nullptr);  // a folder
  EXPECT_FALSE(LoadSave_FileExistsUTF8(root_.c_str()));
}

}  // namespace
