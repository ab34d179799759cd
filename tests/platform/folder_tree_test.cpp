// The verdict on a folder tree: plain folders and files of the user's pass,
// and the first thing a program writing plain files never makes decides
// against it.
#include "platform/os/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes four entries below the folder, two folders and two files, which stays within the default
// limit of 7; the row adding four more files passes it.
void Plain(const fs::path& folder) {
  fs::create_directories(folder / "sub" / "deeper");
  std::ofstream(folder / "hs.sav") << "best";
  std::ofstream(folder / "sub" / "deeper" / "level.txt") << "1";
}

TEST(FolderTreeTest, VerdictsOfTrees) {
  test_support::ScratchFolder scratch;
  const fs::path tree = scratch.path() / "tree";
  struct Row {
    const char* label;
    std::function<void()> make;
    PlatTreeVerdict verdict;
    // Every row but the deep one uses this limit.
    size_t limit = 7;
  } rows[] = {
      {"plain", [&] { Plain(tree); }, PLAT_TREE_PLAIN},
      {"missing", [] {}, PLAT_TREE_MISSING},
      {"folders without a file", [&] { fs::create_directories(tree / "a" / "b"); },
       PLAT_TREE_EMPTY},
      {"a file", [&] { std::ofstream(tree) << "x"; }, PLAT_TREE_NOT_FOLDER},
      {"a link to a plain tree",
       [&] {
         // The tree's own path is a link; a plain tree behind it does not change the verdict.
         Plain(scratch.path() / "real");
         fs::create_directory_symlink(scratch.path() / "real", tree);
       },
       PLAT_TREE_LINK},
      {"a link deep inside",
       [&] {
         Plain(tree);
         // A link anywhere inside decides the verdict, even one naming a file inside the same
         // tree.
         fs::create_symlink("../../hs.sav", tree / "sub" / "deeper" / "link");
       },
       PLAT_TREE_LINK},
      {"a FIFO",
       [&] {
         Plain(tree);
         ASSERT_EQ(mkfifo((tree / "sub" / "pipe").c_str(), 0600), 0);
       },
       PLAT_TREE_SPECIAL_FILE},
      {"an executable file",
       [&] {
         Plain(tree);
         // Group execute alone on one file is enough.
         fs::permissions(tree / "sub" / "deeper" / "level.txt", fs::perms::group_exec,
                         fs::perm_options::add);
       },
       PLAT_TREE_EXECUTABLE},
      {"a set-group-id file",
       [&] {
         Plain(tree);
         // set-group-id without any execute bit still gives the executable verdict.
         fs::permissions(tree / "hs.sav", fs::perms::set_gid, fs::perm_options::add);
       },
       PLAT_TREE_EXECUTABLE},
      {"past the entry limit",
       [&] {
         Plain(tree);
         for (int i = 0; i < 4; ++i) std::ofstream(tree / ("f" + std::to_string(i))) << i;
       },
       PLAT_TREE_TOO_LARGE},
      {"nested past 32 folders",
       [&] {
         // Thirty-three nested folders, with the limit raised to 100 so that depth alone, not the
         // entry count, decides.
         fs::path deep = tree;
         for (int i = 0; i < 33; ++i) deep /= "d";
         fs::create_directories(deep);
         std::ofstream(deep / "f") << "x";
       },
       PLAT_TREE_TOO_LARGE, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row starts from nothing; the missing row depends on this, and "real" is removed for the
    // link row.
    fs::remove_all(tree);
    fs::remove_all(scratch.path() / "real");
    row.make();
    EXPECT_EQ(PlatDir_InspectTree(tree.c_str(), row.limit), row.verdict);
  }
}

// Only a process that may give files away (root, as CI runs) can make this
// tree.
TEST(FolderTreeTest, AnotherUsersFileDecidesAgainstTheTree) {
  test_support::ScratchFolder scratch;
  const fs::path tree = scratch.path() / "tree";
  Plain(tree);
  // Giving a file to another user fails without the privilege to do so; the test is skipped then.
  if (chown((tree / "sub" / "deeper" / "level.txt").c_str(), geteuid() + 1, getegid()) != 0) {
    GTEST_SKIP() << "files cannot be given to another user here";
  }
  EXPECT_EQ(PlatDir_InspectTree(tree.c_str(), 100), PLAT_TREE_OTHER_OWNER);
  // With the top folder given away as well, the verdict is the same.
  ASSERT_EQ(chown(tree.c_str(), geteuid() + 1, getegid()), 0);
  EXPECT_EQ(PlatDir_InspectTree(tree.c_str(), 100), PLAT_TREE_OTHER_OWNER);
}

}  // namespace
