#include "runner/io/at_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Runs the test inside a fresh folder and returns to the old one whatever
// happens.
struct ScratchFolder {
  std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("at_paths_test_" + std::to_string(std::random_device()()));
  ScratchFolder() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST(AtPaths, MoveAtPathsMovesOnlyPlainWritableFiles) {
  namespace fs = std::filesystem;
  ScratchFolder scratch;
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
