// Whole files replaced in one step: what the new file keeps of the old one,
// what stops the replacement, and that a failure leaves nothing behind.
#include "platform/os/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts a folder's entries, so a leftover temporary file shows up as an extra one.
size_t EntryCount(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PlatFile, WriteAtomicReplacesTheFileAndKeepsItsPermissions) {
  test_support::ScratchFolder scratch;
  const fs::path file = scratch.path() / "f.bin";
  ASSERT_EQ(PlatFile_WriteAtomic(file.c_str(), "first", 5), 0);
  EXPECT_EQ(FileText(file), "first");
  // Permissions set here between the writes are what the second write must keep.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A zero-length write succeeds and leaves an empty file.
  ASSERT_EQ(PlatFile_WriteAtomic(file.c_str(), "", 0), 0);
  EXPECT_EQ(FileText(file), "");
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Exactly one entry means the replacement left no temporary file beside the target.
  EXPECT_EQ(EntryCount(scratch.path()), 1u);
}

TEST(PlatFile, WriteAtomicFailuresLeaveTheOldStateAndNoTemporary) {
  test_support::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  fs::create_directory(folder / "dir");
  std::ofstream(folder / "old.bin") << "old";
  const std::string big(64, 'x');
  {
    test_support::FileSizeLimit limit(16);  // the disk fills up mid-write
    // Sixty-four bytes against a 16-byte limit make the write fail with EFBIG.
    EXPECT_EQ(PlatFile_WriteAtomic((folder / "old.bin").c_str(), big.data(), big.size()), EFBIG);
  }
  // The failed write leaves the old contents in place.
  EXPECT_EQ(FileText(folder / "old.bin"), "old");
  // A directory as the target gives EISDIR and the directory is left alone.
  EXPECT_EQ(PlatFile_WriteAtomic((folder / "dir").c_str(), "x", 1), EISDIR);
  EXPECT_TRUE(fs::is_directory(folder / "dir"));
  // A path whose folder does not exist gives ENOENT.
  EXPECT_EQ(PlatFile_WriteAtomic((folder / "missing" / "f").c_str(), "x", 1), ENOENT);
  // Only "dir" and "old.bin" remain, so none of the three failures left a file behind.
  EXPECT_EQ(EntryCount(folder), 2u);
}

}  // namespace
