#include "runner/io/at_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

// Runs the test inside a fresh folder and returns to the old one whatever
// happens.
struct InScratchFolder {
  std::filesystem::path old_cwd = std::filesystem::current_path();
  test_support::ScratchFolder folder;
  InScratchFolder() { std::filesystem::current_path(folder.path()); }
  ~InScratchFolder() { std::filesystem::current_path(old_cwd); }
};

}  // namespace

TEST(AtPaths, MoveAtPathsMovesOnlyPlainWritableFiles) {
  namespace fs = std::filesystem;
  InScratchFolder scratch;
  auto write = [](const std::string& name, const char* body) { std::ofstream(name) << body; };
  write("a@b@c.txt", "1");
  write("@top.txt", "2");
  write(".hidden@x", "3");
  write("locked@x", "4");
  fs::permissions("locked@x", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory("folder@x");
  write("taken@y", "6");
  fs::create_directory("taken");
  write("taken/y", "kept");

  File_MoveAtPaths();

  EXPECT_TRUE(fs::is_regular_file("a/b/c.txt"));
  EXPECT_FALSE(fs::exists("a@b@c.txt"));
  EXPECT_TRUE(fs::is_regular_file("top.txt"));
  EXPECT_TRUE(fs::exists(".hidden@x"));
  EXPECT_TRUE(fs::exists("locked@x"));
  EXPECT_TRUE(fs::is_directory("folder@x"));
  EXPECT_TRUE(fs::exists("taken@y"));  // an existing target is never replaced
  std::ifstream kept("taken/y");
  std::string body;
  kept >> body;
  EXPECT_EQ(body, "kept");
}
