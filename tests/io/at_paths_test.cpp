#include "runner/io/at_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const char* body) { std::ofstream(path) << body; }

std::string Read(const fs::path& path) {
  std::string body;
  std::ifstream(path) >> body;
  return body;
}

}  // namespace

TEST(AtPaths, MoveAtPathsMovesOnlyPlainWritableFiles) {
  test_support::ScratchFolder scratch;
  const fs::path& root = scratch.path();
  Write(root / "a@b@c.txt", "1");
  Write(root / ".hidden@x", "3");
  Write(root / "locked@x", "4");
  fs::permissions(root / "locked@x", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(root / "folder@x");
  Write(root / "taken@y", "6");
  fs::create_directory(root / "taken");
  Write(root / "taken/y", "kept");

  File_MoveAtPaths(root.c_str());

  EXPECT_EQ(Read(root / "a/b/c.txt"), "1");
  EXPECT_FALSE(fs::exists(root / "a@b@c.txt"));
  EXPECT_TRUE(fs::exists(root / ".hidden@x"));
  EXPECT_TRUE(fs::exists(root / "locked@x"));
  EXPECT_TRUE(fs::is_directory(root / "folder@x"));
  EXPECT_TRUE(fs::exists(root / "taken@y"));  // an existing target is never replaced
  EXPECT_EQ(Read(root / "taken/y"), "kept");
}

// Parts that would climb out of the folder, or name nothing, leave the file
// where it is and create no folder.
TEST(AtPaths, NamesWhosePartsLeaveTheFolderStay) {
  test_support::ScratchFolder scratch;
  const fs::path inner = scratch.path() / "game";
  fs::create_directory(inner);
  const char* names[] = {"a@..@..@x", "..@x", "a@.@x", "@top", "a@@b", "tail@"};
  for (const char* name : names) Write(inner / name, name);

  File_MoveAtPaths(inner.c_str());

  for (const char* name : names) EXPECT_TRUE(fs::exists(inner / name)) << name;
  EXPECT_FALSE(fs::exists(scratch.path() / "x"));
  EXPECT_FALSE(fs::exists(inner / "a"));
  EXPECT_FALSE(fs::exists(inner / "top"));
}

// A folder on the way that is a symbolic link would lead outside.
TEST(AtPaths, ALinkedFolderOnTheWayIsNotFollowed) {
  test_support::ScratchFolder scratch;
  const fs::path inner = scratch.path() / "game";
  const fs::path outside = scratch.path() / "outside";
  fs::create_directory(inner);
  fs::create_directory(outside);
  fs::create_directory_symlink(outside, inner / "link");
  Write(inner / "link@x", "1");

  File_MoveAtPaths(inner.c_str());

  EXPECT_TRUE(fs::exists(inner / "link@x"));
  EXPECT_FALSE(fs::exists(outside / "x"));
}

// Only the named folder is worked on: the working folder is left alone.
TEST(AtPaths, OnlyTheNamedFolderIsWorkedOn) {
  test_support::ScratchFolder scratch;
  const fs::path game = scratch.path() / "game";
  const fs::path other = scratch.path() / "other";
  fs::create_directory(game);
  fs::create_directory(other);
  Write(other / "levels@one", "1");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(other);

  File_MoveAtPaths(game.c_str());

  fs::current_path(old_cwd);
  EXPECT_TRUE(fs::exists(other / "levels@one"));
}
