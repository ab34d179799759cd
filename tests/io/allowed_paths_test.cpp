// The user-chosen paths the mappings let through: folder entries by whole
// folder names, file entries exactly, and the redirect of a chosen path
// that lies under a root.
#include "runner/io/allowed_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/base/console.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using test_support::RecordingConsole;

class AllowedPathsTest : public ::testing::Test {
 protected:
  void TearDown() override { LoadSave_FreeAllowedPaths(); }
  static std::string MapSave(const char* name) {
    char path[2048];
    LoadSave_MapToSavePath(path, sizeof path, name);
    return path;
  }
  static std::string MapBundle(const char* name) {
    char path[2048];
    LoadSave_MapToBundlePath(path, sizeof path, name);
    return path;
  }

  test_support::SaveAreaFixture files_;
};

TEST_F(AllowedPathsTest, FolderAndFileEntries) {
  AllowedPath* list = nullptr;
  LoadSave_AddAllowedPath(&list, "/items/", true);
  LoadSave_AddAllowedPath(&list, "/docs", true);
  LoadSave_AddAllowedPath(&list, "/home/u/F.TXT", false);
  struct Case {
    const char* path;
    bool allowed;
    bool in_folder;
  } cases[] = {
      {"/items/a/b.dat", true, true},
      {"/Items/a/b.dat", false, false},
      {"/docs", true, true},
      {"/docs/x", true, true},
      {"/docsX/x", false, false},
      {"/home/u/F.TXT", true, false},
      {"/home/u/f.txt", false, false},
      {"/home/u/F.TXT2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadSave_IsPathAllowed(list, c.path), c.allowed);
    EXPECT_EQ(LoadSave_IsInAllowedDirectory(list, c.path), c.in_folder);
  }
  EXPECT_FALSE(LoadSave_IsPathAllowed(nullptr, "/items/a"));
  g_ReadAllowedPaths = list;  // freed with the lists
}

TEST_F(AllowedPathsTest, ChosenPathsPassTheSandbox) {
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(MapSave("/outside/y.txt"), "");
  EXPECT_EQ(MapBundle("/outside/y.txt"), "");
  LoadSave_AddAllowedPath(&g_WriteAllowedPaths, "/outside/y.txt", false);
  EXPECT_EQ(MapSave("/outside/y.txt"), "/outside/y.txt");
  EXPECT_EQ(MapBundle("/outside/y.txt"), "") << "the read list is separate";
  LoadSave_AddAllowedPath(&g_ReadAllowedPaths, "/outside/", true);
  EXPECT_EQ(MapBundle("/outside/y.txt"), "/outside/y.txt");
  EXPECT_EQ(debug.text, "Error! not allowing file operation with filename '/outside/y.txt'.\n");
}

TEST_F(AllowedPathsTest, AChosenPathUnderARootIsRedirected) {
  const std::string chosen = std::filesystem::current_path().string() + "/chosen.sav";
  LoadSave_AddAllowedPath(&g_WriteAllowedPaths, chosen.c_str(), false);
  RecordingConsole debug(DebugOutputConsole);
  const std::string mapped = files_.SavePath("chosen.sav").string();
  EXPECT_EQ(MapSave(chosen.c_str()), mapped);
  EXPECT_EQ(debug.text, "Warning! Save location - redirected to: '" + mapped + "'\n");
}

TEST_F(AllowedPathsTest, DeleteSaveFile) {
  files_.WriteSave("old.sav", "x");
  files_.WriteBundle("game.txt", "g");
  std::filesystem::create_directories(files_.SavePath("folder"));
  EXPECT_TRUE(LoadSave_DeleteSaveFile("old.sav"));
  EXPECT_FALSE(files_.ReadSave("old.sav").has_value());
  EXPECT_FALSE(LoadSave_DeleteSaveFile("old.sav"));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("folder"));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("game.txt"));
  EXPECT_TRUE(files_.ReadBundle("game.txt").has_value());
}

// In a folder the user allowed outside the save area, a link is followed by
// the kernel, not by a walk of ours: written through, it replaces (or makes)
// the file it names and stays; a link the kernel's link protection refuses
// (another user's link in a sticky world-writable folder) is not followed.
TEST_F(AllowedPathsTest, LinksInAnAllowedFolderAreFollowedByTheKernel) {
  namespace fs = std::filesystem;
  const fs::path folder = (files_.BundlePath("..") / "chosen").lexically_normal();
  fs::create_directories(folder);
  LoadSave_AddAllowedPath(&g_WriteAllowedPaths, folder.c_str(), true);
  std::ofstream(folder / "real.txt") << "old";
  fs::create_symlink("real.txt", folder / "link.txt");
  fs::create_symlink("made.txt", folder / "dangling");
  EXPECT_TRUE(LoadSave_WriteSaveFile((folder / "link.txt").c_str(), "new", 3));
  EXPECT_EQ(files_.Read(folder / "real.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_TRUE(LoadSave_WriteSaveFile((folder / "dangling").c_str(), "made", 4));
  EXPECT_EQ(files_.Read(folder / "made.txt"), "made");
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));

  std::ifstream protection("/proc/sys/fs/protected_symlinks");
  int protected_links = 0;
  protection >> protected_links;
  if (getuid() != 0 || protected_links != 1) {
    GTEST_SKIP() << "needs root and fs.protected_symlinks = 1 to plant another user's link";
  }
  fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(folder / "victim.txt") << "victim";
  fs::create_symlink("victim.txt", folder / "theirs");
  ASSERT_EQ(lchown((folder / "theirs").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(LoadSave_WriteSaveFile((folder / "theirs").c_str(), "x", 1));
  EXPECT_EQ(files_.Read(folder / "victim.txt"), "victim");
}

// A game file named relative to the current folder: a bundle path mapped
// once maps to the same file again, as the in-memory files map it.
TEST_F(AllowedPathsTest, BundlePathsMapToThemselvesAgain) {
  files_.WriteBundle("level.txt", "L");
  const auto game = files_.BundlePath("data.win");
  std::filesystem::current_path(game.parent_path().parent_path());
  SaveArea_SetGameFile("game/data.win");
  const std::string once = MapBundle("level.txt");
  EXPECT_EQ(std::filesystem::weakly_canonical(MapBundle(once.c_str())),
            std::filesystem::weakly_canonical(files_.BundlePath("level.txt")));
  EXPECT_TRUE(LoadSave_BundleFileExists(once.c_str()));
}

}  // namespace
