/*
 * Checks the runner's text and path helpers: copies of environment variables, wide-to-narrow
 * conversion, legacy '#' newlines, directory parts of paths, powers of two, the table of legacy
 * variable names, and moving files whose names hold '@' into folders. The runner allocates each
 * returned text, so each goes through Take, which copies and frees it and spells null as "<null>".
 * The '@' test runs inside a ScratchFolder, which changes the working directory and restores it
 * afterwards.
 */
#include "runner/foundation/text_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "runner/foundation/game_header_flags.h"
#include "runner/foundation/at_paths.h"
#include "runner/foundation/legacy_variables.h"
#include "runner/foundation/memory_manager.h"

namespace {

// Takes ownership of a returned text.
std::string Take(char* text) {
  std::string copy = text != nullptr ? text : "<null>";
  MM_Free(text);
  return copy;
}

}  // namespace

TEST(TextUtil, GetEnvCopiesOrGivesNull) {
  const char* path = std::getenv("PATH");
  if (path != nullptr) {
    // The copy must match what the process environment holds.
    EXPECT_EQ(Take(Platform_GetEnv("PATH")), path);
  }
  EXPECT_EQ(Platform_GetEnv("TEXTUTIL_SURELY_UNSET_VARIABLE"), nullptr);
}

TEST(TextUtil, WideToNarrowKeepsLowBytes) {
  // Only the low byte of each code unit is kept, so U+00E9 gives 0xE9 and U+0141 gives 0x41.
  EXPECT_EQ(Take(Text_WideToNarrowLowByte(u"ab\u00E9\u0141")), "ab\xE9\x41");
  EXPECT_EQ(Take(Text_WideToNarrowLowByte(u"")), "");
}

TEST(TextUtil, ConvertLegacyNewlines) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  };
  // count is the length of the converted text, so "one#two" gives 7. A backslash before '#' is
  // dropped and the '#' kept; with two backslashes the first stays and the second escapes the '#'.
  const Case cases[] = {
      {"one#two", "one\ntwo", 7},     {"a\\#b", "a#b", 3}, {"\\##", "#\n", 2}, {"\\\\#", "\\#", 2},
      {"\xC3\xA9#", "\xC3\xA9\n", 2}, {"", "", 0},
  };
  // The conversion applies only while newer_format is false; the global flag is set back to false
  // at the end.
  g_GameHeaderFlags.newer_format = false;
  for (const Case& k : cases) {
    std::string text = k.in;
    EXPECT_EQ(Text_ConvertLegacyNewlines(text.data()), k.count) << k.in;
    EXPECT_STREQ(text.c_str(), k.out) << k.in;
  }
  g_GameHeaderFlags.newer_format = true;
  std::string text = "a\\#b#\xC3\xA9";
  // With newer_format set, the text is left alone and the count is its length, 6.
  EXPECT_EQ(Text_ConvertLegacyNewlines(text.data()), 6);
  EXPECT_EQ(text, "a\\#b#\xC3\xA9");
  g_GameHeaderFlags.newer_format = false;
}

TEST(TextUtil, PathGetDirectory) {
  struct Case {
    const char* path;
    bool keep;
    const char* directory;
  };
  const Case cases[] = {
      {"a/b\\c.txt", true, "a/b\\"}, {"a/b\\c.txt", false, "a/b"}, {"c.txt", true, ""},
      {"/c.txt", false, ""},         {"/c.txt", true, "/"},        {"", false, ""},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Take(Path_GetDirectory(k.path, k.keep)), k.directory) << k.path << " / " << k.keep;
  }
}

TEST(TextUtil, NextPowerOfTwo) {
  // 0 stays 0, a power of two maps to itself, and anything above 0x80000000 has no 32-bit power of
  // two and gives 0.
  const uint32_t cases[][2] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 4}, {17, 32}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  for (const auto& k : cases) EXPECT_EQ(NextPowerOfTwo(k[0]), k[1]) << k[0];
  // The host is expected to be little-endian.
  EXPECT_FALSE(Platform_IsBigEndian());
}

TEST(TextUtil, LegacyVariableNames) {
  for (const char* name : {"application_surface", "argument10", "argument_count", "fps",
                           "brisklume_version", "view_yview"}) {
    EXPECT_TRUE(IsLegacyVariableName(name)) << name;
  }
  // Names match whole and by case, so argument16, fps_rea and View_yview are not in the table.
  for (const char* name : {"", "argument16", "x", "image_index", "View_yview", "fps_rea"}) {
    EXPECT_FALSE(IsLegacyVariableName(name)) << name;
  }
}

namespace {

// Runs the test inside a fresh folder and returns to the old one whatever
// happens.
struct ScratchFolder {
  std::filesystem::path old_cwd = std::filesystem::current_path();
  // A random suffix keeps runs apart; the constructor removes any leftover folder of the same name
  // before moving into it.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("at_paths_test_" + std::to_string(std::random_device()()));
  ScratchFolder() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~ScratchFolder() {
    // Restores the old directory before removing the scratch folder.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST(TextUtil, MoveAtPathsMovesOnlyPlainWritableFiles) {
  namespace fs = std::filesystem;
  ScratchFolder scratch;
  auto write = [](const std::string& name, const char* body) { std::ofstream(name) << body; };
  write("a@b@c.txt", "1");
  write("@top.txt", "2");
  write(".hidden@x", "3");
  write("locked@x", "4");
  // Removing owner write makes this a file the move must leave in place.
  fs::permissions("locked@x", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory("folder@x");
  write("taken@y", "6");
  fs::create_directory("taken");
  write("taken/y", "kept");

  // Each '@' in a plain file's name becomes a folder level; names that start with a dot, read-only
  // files, folders and names whose target already exists stay where they are.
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
