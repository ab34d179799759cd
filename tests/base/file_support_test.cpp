// The directory and file-name helpers on a scratch tree: creating trees,
// deleting trees without following links, the name parts, existence.
#include "runner/base/file_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/base/memory_manager.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The name helpers return strings from the runner's allocator that the caller owns; this copies
// one and frees it.
std::string Take(char* text) {
  std::string copy = text;
  MM_Free(text);
  return copy;
}

class FileSupportTest : public ::testing::Test {
 protected:
  // Joins a relative path onto the scratch folder, so every test works in its own tree.
  std::string At(const std::string& relative) const { return (scratch.path() / relative).string(); }
  test_support::ScratchFolder scratch;
};

TEST_F(FileSupportTest, CreateTreeRows) {
  fs::create_directory(At("a"));
  struct Row {
    std::string path;
    bool result;
    const char* made;  // a directory that exists afterwards, or null
  };
  const Row rows[] = {
      {At("a"), true, "a"},                    // existing
      {At("a/b/c"), true, "a/b/c"},            // missing parents
      {At("d\\e"), true, "d/e"},               // either separator
      {At("f/"), true, "f"},                   // trailing separator
      {"D:", true, nullptr},                   // a drive alone
      {"no_such_bare_name", false, nullptr},   // its parent is empty
      {"", false, nullptr},
  };
  for (const Row& row : rows) {
    // Passed as a writable copy, since Directory_CreateTree takes a non-const char pointer.
    std::string text = row.path;
    EXPECT_EQ(Directory_CreateTree(text.data()), row.result) << row.path;
    if (row.made != nullptr) {
      EXPECT_TRUE(fs::is_directory(At(row.made))) << row.path;
    }
  }
  // The bare name has no parent to create under, so nothing may appear in the working directory
  // either.
  EXPECT_FALSE(fs::exists("no_such_bare_name"));
  EXPECT_FALSE(Directory_CreateTree(nullptr));
}

TEST_F(FileSupportTest, CreateTreeFailsUnderAFile) {
  std::ofstream(At("file")) << "x";
  std::string path = At("file/sub");
  // A regular file where a directory is needed makes the whole call fail.
  EXPECT_FALSE(Directory_CreateTree(path.data()));
}

TEST_F(FileSupportTest, DeleteTreeRemovesLinksWithoutFollowingThem) {
  fs::create_directories(At("outside/kept"));
  std::ofstream(At("outside/kept/file")) << "keep";
  fs::create_directories(At("tree/sub"));
  std::ofstream(At("tree/sub/file")) << "go";
  fs::create_directory_symlink(At("outside"), At("tree/sub/link_to_dir"));
  fs::create_symlink(At("outside/kept/file"), At("tree/link_to_file"));
  EXPECT_TRUE(Directory_DeleteTree(At("tree").c_str()));
  EXPECT_FALSE(fs::exists(At("tree")));
  EXPECT_TRUE(fs::exists(At("outside/kept/file")));
  // A link named as the tree is no tree: nothing behind it goes.
  fs::create_directory_symlink(At("outside"), At("alias"));
  EXPECT_FALSE(Directory_DeleteTree(At("alias").c_str()));
  EXPECT_TRUE(fs::exists(At("outside/kept/file")));
  EXPECT_FALSE(Directory_DeleteTree(At("missing").c_str()));
  // A null name is accepted without effect, and Directory_Delete removes outside even though it
  // still holds kept/file.
  Directory_Delete(nullptr);
  Directory_Delete(At("outside").c_str());
  EXPECT_FALSE(fs::exists(At("outside")));
}

TEST_F(FileSupportTest, ExistenceTellsFilesFromDirectories) {
  std::ofstream(At("file")) << "x";
  EXPECT_TRUE(File_Exists(At("file").c_str()));
  EXPECT_FALSE(Directory_Exists(At("file").c_str()));
  EXPECT_TRUE(Directory_Exists(scratch.path().c_str()));
  EXPECT_FALSE(File_Exists(scratch.path().c_str()));
  // File_Exists is true only for regular files: a directory or a device answers false.
  EXPECT_FALSE(File_Exists("/dev/null")) << "a device";
  EXPECT_FALSE(File_Exists(At("missing").c_str()));
  // Unlike Directory_CreateTree, Directory_Create makes one level and fails when the parent is
  // missing.
  EXPECT_FALSE(Directory_Create(At("x/y").c_str())) << "its parent is missing";
  EXPECT_TRUE(Directory_Create(At("x").c_str()));
}

TEST(FileNames, ExtractRows) {
  struct Row {
    const char* path;
    const char* drive;
    const char* extension;
    const char* name;
  };
  // The extension runs from the last dot to the end, even past a separator, while the name starts
  // after the last slash or backslash; the drive is only a leading letter and colon.
  const Row rows[] = {
      {"save.dat", "", ".dat", "save.dat"},
      {"readme", "", "", "readme"},
      {"dir.old\\file", "", ".old\\file", "file"},
      {"a/b\\c.txt", "", ".txt", "c.txt"},
      {"C:\\games\\x.win", "C:", ".win", "x.win"},
      {"", "", "", ""},
  };
  for (const Row& row : rows) {
    // Each helper returns a fresh string, empty for the empty path, so Take can free it.
    EXPECT_EQ(Take(File_ExtractDrive(row.path)), row.drive) << row.path;
    EXPECT_EQ(Take(File_ExtractExtension(row.path)), row.extension) << row.path;
    EXPECT_EQ(Take(File_ExtractName(row.path)), row.name) << row.path;
  }
  char one[] = "\\";
  // The text is cut in place, and one of under two bytes is left whole even when it is a
  // backslash.
  EXPECT_STREQ(File_StripTrailingBackslash(one), "\\") << "shorter than 2 bytes";
  char two[] = "a\\";
  EXPECT_STREQ(File_StripTrailingBackslash(two), "a");
}

TEST(CurrentDirectory, IsTheProcesssAndComesBack) {
  const std::string before = Take(Platform_GetCurrentDirectory());
  EXPECT_EQ(before, fs::current_path().string());
  test_support::ScratchFolder scratch;
  ASSERT_TRUE(Platform_SetCurrentDirectory(scratch.path().c_str()));
  EXPECT_EQ(Take(Platform_GetCurrentDirectory()), scratch.path().string());
  // The process goes back to its original directory before scratch goes out of scope at the end of
  // the test.
  ASSERT_TRUE(Platform_SetCurrentDirectory(before.c_str()));
  // A missing directory makes the call return false.
  EXPECT_FALSE(Platform_SetCurrentDirectory((scratch.path() / "missing").c_str()));
}

}  // namespace
