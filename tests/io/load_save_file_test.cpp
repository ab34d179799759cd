// In-memory files: what opening loads, how writes and line ends land, and
// that only the close writes, into the save area.
#include "runner/io/load_save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "runner/base/console.h"
#include "runner/io/buffer.h"
#include "runner/io/kept_saves.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::RecordingConsole;

// Each test gets its own SaveAreaFixture from gtest; Save turns a bare name into the full
// save-area path, so tests pass the same kind of path the file builtins do.
class LoadSaveFileTest : public ::testing::Test {
 protected:
  // The mapped save path of a name, as the file builtins pass it.
  std::string Save(const char* name) { return files_.SavePath(name).string(); }
  std::string Bundle(const char* name) { return files_.BundlePath(name).string(); }

  test_support::SaveAreaFixture files_;
};

// The same three-byte byte order mark plus 'a' is opened twice: text mode steps past the mark to
// 'a', while binary mode returns its first byte, 0xEF.
TEST_F(LoadSaveFileTest, TextModeSkipsTheByteOrderMark) {
  files_.WriteSave("bom.txt", "\xEF\xBB\xBF" "a");
  LoadSaveFile* text = LoadSave_fopen(Save("bom.txt").c_str(), "rt");
  LoadSaveFile* binary = LoadSave_fopen(Save("bom.txt").c_str(), "rb");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(LoadSave_fgetc(text), 'a');
  EXPECT_EQ(LoadSave_fgetc(binary), 0xEF);
  LoadSave_fclose(text);
  LoadSave_fclose(binary);
}

// Each row gives the position after the open and the file after the close. "a+" on the ten-byte
// file loads all 10 bytes and starts at 10, so "!" makes 11 bytes. "rw" overwrites bytes 0 and 1
// and keeps the other eight. "wb+" empties an existing file.
TEST_F(LoadSaveFileTest, WhatTheOpenModesLoadAndWriteBack) {
  struct Case {
    const char* mode;
    bool exists;
    int32_t position_after_open;
    std::string written;  // at the position after the open
    std::string on_disk;  // after the close
  } cases[] = {
      {"w", true, 0, "xyz", "xyz"},
      {"a+", true, 10, "!", "0123456789!"},
      {"a+", false, 0, "!", "!"},
      {"rw", false, 0, "ab", "ab"},
      // Read and written without appending: what was not overwritten stays.
      {"rw", true, 0, "ab", "ab23456789"},
      {"wb+", true, 0, "", ""},
  };
  // The file is removed first so a missing case never sees the previous row's output.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.exists ? " existing" : " missing"));
    fs::remove(Save("f.bin"));
    if (c.exists) files_.WriteSave("f.bin", "0123456789");
    LoadSaveFile* file = LoadSave_fopen(Save("f.bin").c_str(), c.mode);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LoadSave_ftell(file), c.position_after_open);
    // Only an existing file opened for appending has bytes loaded into the buffer to check.
    if (std::string(c.mode) == "a+" && c.exists) {
      EXPECT_EQ(file->buffer->used_size, 10);
    }
    LoadSave_fwrite(c.written.data(), 1, int32_t(c.written.size()), file);
    LoadSave_fclose(file);
    EXPECT_EQ(files_.ReadSave("f.bin"), c.on_disk);
  }
}

// Read modes give null for a missing file; "rw" still opens it, with an empty buffer marked for
// writing.
TEST_F(LoadSaveFileTest, MissingFileOpensOnlyForWriting) {
  EXPECT_EQ(LoadSave_fopen(Save("none").c_str(), "r"), nullptr);
  EXPECT_EQ(LoadSave_fopen(Save("none").c_str(), "rb"), nullptr);
  LoadSaveFile* file = LoadSave_fopen(Save("none").c_str(), "rw");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->buffer->size, 0);
  EXPECT_TRUE(file->write);
  LoadSave_fclose(file);
}

// The write stays in memory until the close, and the lone "\n" lands as "\r\n".
TEST_F(LoadSaveFileTest, NothingReachesTheDiskBeforeTheClose) {
  files_.WriteSave("hs.sav", "old");
  LoadSaveFile* file = LoadSave_fopen(Save("hs.sav").c_str(), "w");
  LoadSave_fputs(file, "new\n");
  EXPECT_EQ(files_.ReadSave("hs.sav"), "old");
  LoadSave_fclose(file);
  EXPECT_EQ(files_.ReadSave("hs.sav"), "new\r\n");
}

// A bare name reads the bundle copy over the save copy, so "+" is appended to "bundle". The close
// writes to the save area and leaves the bundle file unchanged.
TEST_F(LoadSaveFileTest, BundleFilesAreReadFirstAndWrittenToTheSaveArea) {
  files_.WriteBundle("both.txt", "bundle");
  files_.WriteSave("both.txt", "save");
  LoadSaveFile* file = LoadSave_fopen("both.txt", "a+");
  ASSERT_NE(file, nullptr);
  LoadSave_fputs(file, "+");
  LoadSave_fclose(file);
  EXPECT_EQ(files_.ReadBundle("both.txt"), "bundle");
  EXPECT_EQ(files_.ReadSave("both.txt"), "bundle+");
}

// A write-back that fails is one line on the error console naming the file
// and why; what is there stays, also when the game's end tries again.
TEST_F(LoadSaveFileTest, FailedWriteBackIsSaidAndKeepsWhatIsThere) {
  // The file is opened before a folder takes its name, so the close cannot write it back. The
  // failure prints one line and keeps the save for a retry, and the retry reports it lost.
  LoadSaveFile* file = LoadSave_fopen(Save("keep").c_str(), "w");
  LoadSave_fputs(file, "lost");
  fs::create_directories(Save("keep"));
  files_.WriteSave("keep/inside", "kept");
  RecordingConsole output(ErrorConsole);
  LoadSave_fclose(file);
  EXPECT_NE(output.text.find("Could not save '" + Save("keep") + "': "), std::string::npos)
      << output.text;
  EXPECT_EQ(std::count(output.text.begin(), output.text.end(), '\n'), 1);
  EXPECT_EQ(KeptSaves_Count(), 1);
  KeptSaves_RetryAll();
  EXPECT_EQ(KeptSaves_Count(), 0);
  EXPECT_NE(output.text.find("is lost"), std::string::npos) << output.text;
  EXPECT_EQ(files_.ReadSave("keep/inside"), "kept");
}

// The result counts bytes after conversion: "a\nb\r\nc" has 6 characters and becomes 7 bytes. A
// "\r\n" that is already there is not doubled.
TEST_F(LoadSaveFileTest, PutsMakesLoneLineFeedsCarriageReturnLineFeed) {
  struct Case {
    const char* text;
    int32_t result;
    std::string bytes;
  } cases[] = {
      {"a\nb\r\nc", 7, "a\r\nb\r\nc"},
      {"", 0, ""},
      {"\n", 2, "\r\n"},
      {"x", 1, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadSaveFile* file = LoadSave_fopen(Save("p.txt").c_str(), "w");
    EXPECT_EQ(LoadSave_fputs(file, c.text), c.result);
    LoadSave_fclose(file);
    EXPECT_EQ(files_.ReadSave("p.txt"), c.bytes);
  }
}

// Whence 2 counts back from the end, so offset 3 on 10 bytes gives 7. The unknown whence 5 leaves
// the position at 10. Each read past the end returns 0xFF, moves the position one further and sets
// end of file.
TEST_F(LoadSaveFileTest, ReadingAtTheEndAndSeeking) {
  files_.WriteSave("ten", "0123456789");
  LoadSaveFile* file = LoadSave_fopen(Save("ten").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(LoadSave_fseek(file, 3, 2), 7);
  EXPECT_EQ(LoadSave_fseek(file, 0, 2), 10);
  EXPECT_EQ(LoadSave_fseek(file, 4, 5), 10);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(LoadSave_fgetc(file), 0xFF);
    EXPECT_EQ(LoadSave_ftell(file), 10 + i);
    EXPECT_TRUE(LoadSave_feof(file));
  }
  EXPECT_EQ(LoadSave_fseek(file, 2, 0), 2);
  EXPECT_EQ(LoadSave_fseek(file, -1, 1), 1);
  char bytes[4] = {};
  EXPECT_EQ(LoadSave_fread(bytes, 1, 4, file), 4);
  EXPECT_EQ(std::string(bytes, 4), "1234");
  LoadSave_fclose(file);
}

// The consumed count covers only the number, while the position also includes skipped whitespace
// and line ends. For "  12.5x" that is 4 characters at position 6. With no number, the result is 0
// and the value 0.0.
TEST_F(LoadSaveFileTest, ReadRealAndLineEnds) {
  struct Case {
    const char* text;
    double value;
    int32_t consumed;
    int32_t position;
  } cases[] = {
      {"  12.5x", 12.5, 4, 6},
      {"abc", 0.0, 0, 0},
      {"\r\n-3e2 ", -300.0, 4, 6},
      {"   ", 0.0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadSaveFile* file = LoadSave_OpenFromMemory(c.text, int32_t(std::strlen(c.text)));
    // x starts at -1, so the rows show that a failed read still stores 0.0.
    double x = -1;
    EXPECT_EQ(LoadSave_ReadReal(file, &x), c.consumed);
    EXPECT_EQ(x, c.value);
    EXPECT_EQ(LoadSave_ftell(file), c.position);
    LoadSave_fclose(file);
  }

  // eoln is true on both '\r' and '\n', and at the end. Reading 'a' then '\r' leaves the position
  // at 2.
  LoadSaveFile* file = LoadSave_OpenFromMemory("a\r\nb", 4);
  EXPECT_FALSE(LoadSave_eoln(file));
  LoadSave_fgetc(file);
  EXPECT_TRUE(LoadSave_eoln(file));
  LoadSave_fgetc(file);
  EXPECT_TRUE(LoadSave_eoln(file));
  EXPECT_EQ(LoadSave_ftell(file), 2);
  LoadSave_fseek(file, 0, 2);
  EXPECT_TRUE(LoadSave_eoln(file));
  LoadSave_fclose(file);
}

}  // namespace
