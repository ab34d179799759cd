// Zip extraction: archives made by python's zipfile in the test, extracted
// through zip_unzip's row or the core with a lowered bound; names that lead
// out of the folder and sizes past the bound are refused.
#include "runner/io/zip_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/io/builtins_file.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct Member {
  std::string name;
  std::string bytes;
};

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

// Writes a zip of the members (compressed, names unchanged) to path.
void MakeZip(const fs::path& path, const std::vector<Member>& members) {
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  for (const Member& m : members) {
    script += "z.writestr(zipfile.ZipInfo(bytes.fromhex('" + Hex(m.name) +
              "').decode()), bytes.fromhex('" + Hex(m.bytes) + "'))\n";
  }
  script += "z.close()\n";
  fs::create_directories(path.parent_path());
  const fs::path script_path = path.string() + ".py";
  std::ofstream(script_path) << script;
  const std::string command = "python3 '" + script_path.string() + "' '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  fs::remove(script_path);
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files under a folder, relative, sorted.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ZipExtractTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Zip_Register();
  }
  void TearDown() override {
    Function_File_Clear();
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  static double Unzip(const char* archive, const char* folder) {
    RValue result = CallRow("zip_unzip", {String(archive), String(folder)});
    const double x = result.real;
    RValue_Free(&result);
    return x;
  }

  SaveAreaFixture files;
  RecordingConsole log{DebugOutputConsole};
};

TEST_F(ZipExtractTest, FilesAreExtractedFoldersAndEmptyFilesAreNot) {
  MakeZip(files.SavePath("in.zip"), {{"a/b.txt", "hello"}, {"a/", ""}, {"empty.txt", ""}});
  EXPECT_EQ(Unzip("in.zip", "out"), 3);
  EXPECT_EQ(FilesUnder(files.SavePath("out")), std::vector<std::string>{"a/b.txt"});
  EXPECT_EQ(FileBytes(files.SavePath("out/a/b.txt")), "hello");
  // Again over the same folder: the files are replaced.
  MakeZip(files.SavePath("in.zip"), {{"a/b.txt", "bye"}});
  EXPECT_EQ(Unzip("in.zip", "out"), 1);
  EXPECT_EQ(FileBytes(files.SavePath("out/a/b.txt")), "bye");
}

TEST_F(ZipExtractTest, ArchivesFromTheBundleLandInTheSaveArea) {
  MakeZip(files.BundlePath("game.zip"), {{"level.txt", "12"}});
  EXPECT_EQ(Unzip("game.zip", "levels"), 1);
  EXPECT_EQ(files.ReadSave("levels/level.txt"), "12");
  EXPECT_FALSE(fs::exists(files.BundlePath("levels")));

  EXPECT_EQ(Unzip("missing.zip", "x"), 0);
  EXPECT_NE(log.text.find("Unable to open " + files.SavePath("missing.zip").string() +
                          " for decompression\n"),
            std::string::npos)
      << log.text;
  files.WriteSave("bad.zip", "PK\x03\x04 not really");
  EXPECT_EQ(Unzip("bad.zip", "x"), 0);
  EXPECT_FALSE(fs::exists(files.SavePath("x")));
}

// Zip slip: whatever the sandbox says, names that are absolute, hold a '\'
// or a ".." part are refused; the other entries are still extracted and
// every entry is counted.
TEST_F(ZipExtractTest, NamesLeadingOutOfTheFolderAreRefused) {
  for (bool sandbox_off : {false, true}) {
    SCOPED_TRACE(sandbox_off);
    LoadSave_SetSandboxOff(sandbox_off);
    const fs::path archive = files.SavePath("slip.zip");
    MakeZip(archive, {{"../x", "1"},
                      {"/abs", "2"},
                      {"a\\b", "3"},
                      {"a/../../y", "4"},
                      {"..", "5"},
                      {"ok/..data", "6"}});
    EXPECT_EQ(Unzip("slip.zip", "deep/out"), 6);
    EXPECT_EQ(FilesUnder(files.SavePath("")),
              (std::vector<std::string>{"deep/out/ok/..data", "slip.zip"}));
    EXPECT_FALSE(fs::exists("/abs"));
    fs::remove_all(files.SavePath("deep"));
  }
  for (const char* name : {"../x", "/abs", "a\\b", "a/../b", "a/..", "", ".."}) {
    EXPECT_FALSE(Zip_IsSafeEntryName(name)) << name;
  }
  for (const char* name : {"a", "a/b", "..a", "a..", "a/.../b", "./a"}) {
    EXPECT_TRUE(Zip_IsSafeEntryName(name)) << name;
  }
}

// Each entry and the whole archive are bounded by their declared sizes: a
// bomb is refused before anything is allocated for it.
TEST_F(ZipExtractTest, SizesPastTheBoundAreRefused) {
  const fs::path archive = files.SavePath("bomb.zip");
  MakeZip(archive, {{"big", std::string(2000, 'z')},
                    {"first", std::string(600, 'a')},
                    {"second", std::string(600, 'b')},
                    {"small", "s"}});
  const std::string out = files.SavePath("out").string();
  EXPECT_EQ(Zip_ExtractArchive(archive.c_str(), out.c_str(), 1000), 4);
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"first", "small"}));
  EXPECT_NE(log.text.find("UNZIP: entry big refused"), std::string::npos) << log.text;

  // From memory, as the fuzz target reads archives.
  fs::remove_all(out);
  const std::string bytes = FileBytes(archive);
  EXPECT_EQ(Zip_ExtractArchiveFromMemory(bytes.data(), bytes.size(), out.c_str(), 1300), 4);
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"first", "second", "small"}));
  EXPECT_EQ(Zip_ExtractArchiveFromMemory(bytes.data(), bytes.size() / 2, out.c_str()), 0);
}

// Entries that say they hold more than their data gives: their reads come
// up short, which the log says once for the archive; nothing goes to the
// standard output.
TEST_F(ZipExtractTest, ShortReadsAreSaidOnceInTheLog) {
  const fs::path archive = files.SavePath("short.zip");
  MakeZip(archive, {{"a", std::string(100, 'a')}, {"b", std::string(100, 'b')}});
  std::string bytes = FileBytes(archive);
  // The uncompressed size of each local header (at 22) and directory entry
  // (at 24) becomes 200.
  for (const auto& [signature, at] : {std::pair{std::string("PK\x03\x04"), 22},
                                      std::pair{std::string("PK\x01\x02"), 24}}) {
    for (size_t p = bytes.find(signature); p != std::string::npos;
         p = bytes.find(signature, p + 4)) {
      bytes[p + at] = char(200);
    }
  }
  std::ofstream(archive, std::ios::binary) << bytes;
  const std::string out = files.SavePath("out").string();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Zip_ExtractArchive(archive.c_str(), out.c_str(), 1000), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  size_t lines = 0;
  for (size_t p = log.text.find("read underflow detected\n"); p != std::string::npos;
       p = log.text.find("read underflow detected\n", p + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log.text;
}

}  // namespace
