// Files and folders reached below a root handle, through openat2 and
// through the component walk alike: links are followed while they stay
// below the root, and nothing reaches, creates or deletes outside it.
#include "platform/os/file_beneath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file straight from disk, not through the beneath calls, so the tests can check
// what those calls really did to the tree.
std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// true: the component walk; false: openat2 where the kernel has it.
class FileBeneathTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    PlatFile_SetBeneathWalkOnly(GetParam());
    fs::create_directories(root_ / "sub");
    fs::create_directories(outside_ / "tree");
    std::ofstream(root_ / "sub" / "a.txt") << "a";
    std::ofstream(outside_ / "secret.txt") << "secret";
    std::ofstream(outside_ / "tree" / "keep.txt") << "keep";
    fs::create_directory_symlink(outside_, root_ / "out");
    // Relative links resolve from the folder holding them, root_, so "../outside" lands on
    // outside_ without naming it.
    fs::create_directory_symlink("../outside", root_ / "rel_out");
    fs::create_directory_symlink("sub", root_ / "inside");
    fs::create_directory_symlink(root_ / "sub", root_ / "abs_inside");
    fs::create_symlink("sub/a.txt", root_ / "file_link");
    fs::create_symlink("sub/new.txt", root_ / "dangling_in");
    fs::create_symlink("../outside/new.txt", root_ / "dangling_out");
    // Following this link never ends, so each call meeting it must report failure (ELOOP in the
    // entry test) rather than keep resolving.
    fs::create_symlink("loop", root_ / "loop");
  }
  // Puts the mode back to openat2 so the parameter of this test does not carry over to tests run
  // after it.
  void TearDown() override { PlatFile_SetBeneathWalkOnly(false); }

  // A null FILE becomes "<refused>", so a refusal and a file's text compare in one EXPECT_EQ; 64
  // bytes is far more than the one-word files hold.
  std::string Read(const char* relative) {
    std::FILE* file = PlatFile_OpenBeneath(root_.c_str(), relative, "rb");
    if (file == nullptr) return "<refused>";
    char buffer[64] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    return std::string(buffer, n);
  }

  // Declared before root_ and outside_ because members are initialised in declaration order, and
  // those two are built from scratch_.path().
  test_support::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path() / "root";
  const fs::path outside_ = scratch_.path() / "outside";
};

// abs_inside names a folder below the root yet is refused, so absolute links fail whatever they
// point at; "sub/../sub/./a.txt" shows dot components are resolved without leaving the root.
TEST_P(FileBeneathTest, LinksAreFollowedOnlyWhileTheyStayBelowTheRoot) {
  const struct {
    const char* relative;
    const char* read;
  } rows[] = {
      {"sub/a.txt", "a"},
      {"inside/a.txt", "a"},
      {"file_link", "a"},
      {"sub/../sub/./a.txt", "a"},
      {"out/secret.txt", "<refused>"},
      {"rel_out/secret.txt", "<refused>"},
      {"abs_inside/a.txt", "<refused>"},  // absolute links are refused
      {"../outside/secret.txt", "<refused>"},
      {"/etc/hostname", "<refused>"},
      {"loop", "<refused>"},
      {"sub", "<refused>"},  // a folder is no file
  };
  for (const auto& row : rows) EXPECT_EQ(Read(row.relative), row.read) << row.relative;
}

TEST_P(FileBeneathTest, WritesStayBelowTheRoot) {
  // Through a link that stays below, the file it names is made; the link stays.
  EXPECT_EQ(PlatFile_WriteAtomicBeneath(root_.c_str(), "dangling_in", "n", 1), 0);
  EXPECT_EQ(Text(root_ / "sub" / "new.txt"), "n");
  EXPECT_TRUE(fs::is_symlink(root_ / "dangling_in"));
  std::FILE* file = PlatFile_OpenBeneath(root_.c_str(), "inside/b.txt", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("b", file);
  std::fclose(file);
  EXPECT_EQ(Text(root_ / "sub" / "b.txt"), "b");

  // Every one of these leads outside through a link; each writing mode is refused, including "r+b"
  // on a file that exists.
  for (const char* relative :
       {"dangling_out", "out/secret.txt", "rel_out/new.txt", "out/new.txt"}) {
    EXPECT_NE(PlatFile_WriteAtomicBeneath(root_.c_str(), relative, "x", 1), 0) << relative;
    for (const char* mode : {"wb", "ab", "r+b"}) {
      EXPECT_EQ(PlatFile_OpenBeneath(root_.c_str(), relative, mode), nullptr) << relative;
    }
  }
  EXPECT_NE(PlatFile_RenameNoReplaceBeneath(root_.c_str(), "sub/a.txt", "out/a.txt"), 0);
  EXPECT_NE(PlatDir_CreateBeneath(root_.c_str(), "out/made"), 0);
  EXPECT_NE(PlatDir_CreateBeneath(root_.c_str(), "rel_out/made"), 0);
  // Both missing levels are made, through the inside link.
  EXPECT_EQ(PlatDir_CreateBeneath(root_.c_str(), "inside/made/deeper"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "sub" / "made" / "deeper"));
  EXPECT_NE(PlatFile_DeleteBeneath(root_.c_str(), "out/secret.txt"), 0);

  // Checked on disk: nothing outside the root was written, renamed, made or deleted.
  EXPECT_EQ(Text(outside_ / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "a.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "made"));
}

TEST_P(FileBeneathTest, TreesAreDeletedWithoutLeavingTheRoot) {
  fs::create_directories(root_ / "d" / "e");
  std::ofstream(root_ / "d" / "e" / "f.txt") << "f";
  fs::create_directory_symlink(outside_ / "tree", root_ / "d" / "e" / "link");
  fs::create_symlink(outside_ / "secret.txt", root_ / "d" / "file_link");
  // A link in place of the tree, or on the way to it, is not followed.
  EXPECT_EQ(PlatDir_DeleteTreeBeneath(root_.c_str(), "out"), ENOTDIR);
  EXPECT_NE(PlatDir_DeleteTreeBeneath(root_.c_str(), "out/tree"), 0);
  EXPECT_NE(PlatDir_DeleteTreeBeneath(root_.c_str(), "rel_out/tree"), 0);
  // d holds links to outside_/tree and outside_/secret.txt; the tree goes, but only the links are
  // removed, as the next two checks show.
  EXPECT_EQ(PlatDir_DeleteTreeBeneath(root_.c_str(), "d"), 0);
  EXPECT_FALSE(fs::exists(root_ / "d"));
  EXPECT_EQ(Text(outside_ / "tree" / "keep.txt"), "keep");
  EXPECT_EQ(Text(outside_ / "secret.txt"), "secret");
  EXPECT_TRUE(fs::is_symlink(root_ / "out"));

  // By path, the folder above is reached as named and the tree itself by handle.
  fs::create_directories(root_ / "g");
  fs::create_directory_symlink(outside_ / "tree", root_ / "g" / "link");
  // The path form removes g with its link to outside_/tree while keep.txt survives, and refuses a
  // path that is itself a link.
  EXPECT_EQ(PlatDir_DeleteTree((root_ / "g").c_str()), 0);
  EXPECT_FALSE(fs::exists(root_ / "g"));
  EXPECT_EQ(PlatDir_DeleteTree((root_ / "out").c_str()), ENOTDIR);
  EXPECT_EQ(Text(outside_ / "tree" / "keep.txt"), "keep");
}

// Entries are looked at and folders listed through links that stay below
// the root only; a link out reads as nothing there.
TEST_P(FileBeneathTest, EntriesAndListingsStayBelowTheRoot) {
  // An empty relative path stands for the root itself. A link leading out gives EXDEV even where
  // its target is missing (dangling_out), while a missing target below the root gives ENOENT.
  const struct {
    const char* relative;
    int error;
    bool folder;
  } rows[] = {
      {"", 0, true},
      {"sub", 0, true},
      {"inside", 0, true},
      {"sub/a.txt", 0, false},
      {"file_link", 0, false},
      {"out", EXDEV, false},
      {"rel_out", EXDEV, false},
      {"out/tree", EXDEV, false},
      {"dangling_in", ENOENT, false},
      {"dangling_out", EXDEV, false},
      {"loop", ELOOP, false},
      {"missing", ENOENT, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.relative);
    PlatBeneathEntry entry{};
    EXPECT_EQ(PlatFile_StatBeneath(root_.c_str(), row.relative, &entry), row.error);
    // The entry's fields are checked only where the lookup succeeded.
    if (row.error != 0) continue;
    EXPECT_EQ(entry.folder, row.folder);
    EXPECT_EQ(entry.regular, !row.folder);
    EXPECT_TRUE(entry.writable);
  }

  std::vector<std::string> names;
  // Listing through a link that stays below gives the folder it names; links out and a file are
  // refused and add no names.
  EXPECT_EQ(PlatDir_ListBeneath(root_.c_str(), "inside", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
  for (const char* relative : {"out", "rel_out", "out/tree", "sub/a.txt"}) {
    names.clear();
    EXPECT_NE(PlatDir_ListBeneath(root_.c_str(), relative, &names), 0) << relative;
    EXPECT_EQ(names, std::vector<std::string>{}) << relative;
  }
}

// Bool() runs every test twice; the names Openat2 and Walk tell which path a failure came from.
INSTANTIATE_TEST_SUITE_P(OpenatAndWalk, FileBeneathTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Walk" : "Openat2");
                         });

}  // namespace
