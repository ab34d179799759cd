// The save area on this platform and the mapping of file names into it and
// into the bundle directory; whole-file reads and writes.
#include "runner/io/load_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"
#include "runner/io/file_search.h"
#include "runner/io/ini_file.h"
#include "runner/io/load_save_file.h"
#include "runner/io/save_area.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::RecordingConsole;
using test_support::ScopedEnv;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Makes path the current folder for the life of the object.
class ScopedCurrentPath {
 public:
  explicit ScopedCurrentPath(const fs::path& path) { fs::current_path(path); }
  ~ScopedCurrentPath() { fs::current_path(old_); }

 private:
  fs::path old_ = fs::current_path();
};

class LoadSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "game");
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root_ / "game" / "data.win").c_str());
  }
  void TearDown() override {
    SaveArea_Reset();
    LoadSave_SetSandboxOff(false);
  }
  std::string MapSave(const char* name) {
    char path[2048];
    LoadSave_MapToSavePath(path, sizeof path, name);
    return path;
  }
  std::string MapBundle(const char* name) {
    char path[2048];
    LoadSave_MapToBundlePath(path, sizeof path, name);
    return path;
  }

  test_support::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "xdg_data").c_str()};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", (root_ / "xdg_config").c_str()};
};

TEST_F(LoadSaveTest, SaveAreaByFolderAndProjectName) {
  EXPECT_EQ(GetSavePrePend(), (root_ / "xdg_data").string() + "/rarera/hexbees/");

  SaveArea_SetProject("hexbees", true);
  EXPECT_EQ(GetSavePrePend(), (root_ / "xdg_config").string() + "/rarera/hexbees/");

  {
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/player");
    SaveArea_SetProject("Hex Bees", false);
    EXPECT_EQ(GetSavePrePend(), std::string("/home/player/.local/share/rarera/Hex Bees/"));
  }
  // A HOME that is unset, empty or relative gives way to the user's
  // password entry (as a relative XDG_DATA_HOME is ignored): a run from a
  // bare environment still has somewhere to save.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string user_home = user->pw_dir;
  for (const char* home_value : {static_cast<const char*>(nullptr), "", "home/player"}) {
    SCOPED_TRACE(home_value != nullptr ? home_value : "unset");
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", home_value);
    SaveArea_SetProject("hexbees", false);
    EXPECT_EQ(GetSavePrePend(),
              (fs::path(user_home) / ".local/share/rarera/hexbees").string() + "/");
  }

  RecordingConsole output(OutputConsole);
  for (const char* name : {"../up", "a/b", "a\\b", "..", ".", ""}) {
    SCOPED_TRACE(name);
    SaveArea_SetProject(name, false);
    EXPECT_STREQ(GetSavePrePend(), "");
  }
  EXPECT_NE(output.text.find("'../up' is not a plain folder name"), std::string::npos);
}

// Every project's save area is a folder in the runner's own, so a project
// named like another program's folder ("autostart", "bash-completion",
// "git") writes beside the other games, never into that folder.
TEST_F(LoadSaveTest, ProjectsNamedLikeOtherProgramsFoldersStayInTheRunnersFolder) {
  for (const bool roaming : {false, true}) {
    const fs::path user = root_ / (roaming ? "xdg_config" : "xdg_data");
    for (const char* name : {"autostart", "systemd", "bash-completion", "git"}) {
      SCOPED_TRACE(name);
      fs::create_directories(user / name);
      SaveArea_SetProject(name, roaming);
      EXPECT_EQ(GetSavePrePend(), (user / "rarera" / name).string() + "/");
      ASSERT_TRUE(LoadSave_WriteSaveFile("completions/git", "x", 1));
      EXPECT_EQ(FileText(user / "rarera" / name / "completions" / "git"), "x");
      EXPECT_EQ(Entries(user / name), std::vector<std::string>{}) << name;
    }
  }
}

// However the environment spells the save root (a trailing or doubled
// separator, "." or ".." parts, a relative XDG_DATA_HOME, which the XDG rules
// say to ignore), the same file is found, read and written in one place,
// and a mapped name maps to itself again, as the text-file builtins map it
// once more when they open it.
TEST_F(LoadSaveTest, UncleanSaveRootsMapToOneFolder) {
  const fs::path home = root_ / "home";
  const fs::path area = home / ".local" / "share" / SAVE_AREA_RUNNER_FOLDER / "hexbees";
  fs::create_directories(area);
  fs::create_directories(root_ / "work");
  const std::string h = home.string();
  struct Case {
    const char* label;
    std::string home;
    std::optional<std::string> data_home;
    fs::path current;
  } cases[] = {
      {"home with a trailing separator", h + "/", std::nullopt, root_ / "work"},
      {"same, run from home", h + "/", std::nullopt, home},
      {"home with a doubled separator", root_.string() + "//home", std::nullopt, root_ / "work"},
      {"relative data home", h, "rel/data", root_ / "work"},
      {"relative data home, run from home", h, ".local/share", home},
      {"data home with //", h, (h + "//.local/share"), root_ / "work"},
      {"data home with /./", h, (h + "/./.local/share/"), root_ / "work"},
      {"data home with /../", h, (h + "/.local/x/../share"), home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv home_env("HOME", c.home.c_str());
    ScopedEnv data_env("XDG_DATA_HOME", c.data_home ? c.data_home->c_str() : nullptr);
    ScopedCurrentPath in(c.current);
    SaveArea_SetProject("hexbees", false);
    EXPECT_EQ(GetSavePrePend(), area.string() + "/");
    std::ofstream(area / "hs.sav", std::ios::binary) << "best";

    const std::string mapped = MapSave("hs.sav");
    EXPECT_EQ(mapped, (area / "hs.sav").string());
    EXPECT_EQ(MapSave(mapped.c_str()), mapped);
    EXPECT_TRUE(LoadSave_SaveFileExists("hs.sav"));
    LoadSaveFile* file = LoadSave_fopen(mapped.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->buffer->size, 4);
    LoadSave_fclose(file);

    ASSERT_TRUE(LoadSave_WriteSaveFile("hs.sav", "new", 3));
    ASSERT_TRUE(LoadSave_WriteSaveFile(mapped.c_str(), "newer", 5));
    EXPECT_EQ(FileText(area / "hs.sav"), "newer");
    EXPECT_EQ(Entries(area), std::vector<std::string>{"hs.sav"});
    EXPECT_EQ(Entries(root_ / "work"), std::vector<std::string>{});
  }
}

TEST_F(LoadSaveTest, GameFileDirectories) {
  EXPECT_EQ(GetGameFileDirectory(), (root_ / "game").string() + "/");
  SaveArea_SetGameFile("C:\\games\\data.win");
  EXPECT_STREQ(GetGameFileDirectory(), "C:\\games/");
  EXPECT_STREQ(SaveArea_WorkingDirectory(), "C:\\games\\");
  SaveArea_SetGameFile("data.win");
  EXPECT_STREQ(GetGameFileDirectory(), "./");
  EXPECT_STREQ(SaveArea_WorkingDirectory(), "");
}

TEST_F(LoadSaveTest, Mapping) {
  const std::string save = GetSavePrePend();
  const std::string bundle = GetGameFileDirectory();
  const std::string game = (root_ / "game").string();
  RecordingConsole debug(DebugOutputConsole);
  struct Case {
    std::string name;
    std::string save_path;
    std::string bundle_path;
  } cases[] = {
      {"hs.sav", save + "hs.sav", bundle + "hs.sav"},  // relative: below the current folder
      {"sub\\a.txt", save + "sub/a.txt", bundle + "sub/a.txt"},
      {game + "/x.ini", save + "x.ini", bundle + "x.ini"},  // below the working folder
      {save + "in/area.txt", save + "in/area.txt", ""},  // already inside the save area
      {"/etc/passwd", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapSave(c.name.c_str()), c.save_path);
    EXPECT_EQ(MapBundle(c.name.c_str()), c.bundle_path);
  }
  EXPECT_NE(debug.text.find("Error! not allowing file operation with filename '/etc/passwd'"),
            std::string::npos);

  LoadSave_SetSandboxOff(true);
  EXPECT_EQ(MapSave("/etc/passwd"), "/etc/passwd");
  EXPECT_EQ(MapBundle("/etc/passwd"), "/etc/passwd");

  char path[16] = "x";
  EXPECT_EQ(LoadSave_MapToSavePath(path, sizeof path, ""), -1);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(LoadSave_MapToBundlePath(path, sizeof path, ""), 0);
  EXPECT_EQ(LoadSave_MapToBundlePath(path, sizeof path, nullptr), -1);
  EXPECT_EQ(LoadSave_MapToSavePath(path, sizeof path, "a-name-longer-than-the-buffer"), 0);
  EXPECT_STREQ(path, "");  // refused rather than cut
}

TEST_F(LoadSaveTest, NoSaveAreaNoWrites) {
  SaveArea_SetProject("../escape", false);
  RecordingConsole output(OutputConsole);
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(MapSave("hs.sav"), "");
  EXPECT_FALSE(LoadSave_WriteSaveFile("hs.sav", "x", 1));
}

TEST_F(LoadSaveTest, WholeFiles) {
  const std::string save = GetSavePrePend();
  ASSERT_TRUE(LoadSave_WriteSaveFile("sub/deep/f.bin", "abc", 3));
  EXPECT_TRUE(fs::exists(save + "sub/deep/f.bin"));
  EXPECT_TRUE(LoadSave_SaveFileExists("sub/deep/f.bin"));
  int32_t size = -1;
  uint8_t* bytes = LoadSave_ReadSaveFile("sub/deep/f.bin", &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "abc");
  MM_Free(bytes);

  ASSERT_TRUE(LoadSave_WriteSaveFile("empty", "", 0));
  bytes = LoadSave_ReadSaveFile("empty", &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(bytes[0], 0);
  MM_Free(bytes);

  size = 9;
  EXPECT_EQ(LoadSave_ReadSaveFile("missing", &size), nullptr);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(LoadSave_ReadFileUTF8(root_.c_str(), &size), nullptr);  // a folder
  EXPECT_FALSE(LoadSave_FileExistsUTF8(root_.c_str()));
}

// Anything but a regular file is refused at once with a line on the
// console: a FIFO named like a save file would otherwise hold an open (and
// with it the game's start) until some writer came. Each check runs while a
// watchdog waits; a check still blocked after a few seconds is released by
// opening the FIFO's other end, and counts as hung.
TEST_F(LoadSaveTest, OnlyRegularFilesAreRead) {
  const fs::path save = GetSavePrePend();
  fs::create_directories(save);
  const fs::path fifo = save / "hs.sav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool message;
  } cases[] = {
      {fifo.string(), true},
      {"/dev/null", true},  // a character device
      {root_.string(), false},  // a folder, refused quietly as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingConsole output(OutputConsole);
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!done && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Opening the writing end lets a blocked reader's open return.
      while (!done) {
        released = true;
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const bool exists = LoadSave_FileExistsUTF8(c.path.c_str());
    int32_t size = -1;
    uint8_t* bytes = LoadSave_ReadFileUTF8(c.path.c_str(), &size);
    FILE* file = LoadSave_fopenUTF8(c.path.c_str(), "rb");
    done = true;
    watchdog.join();
    EXPECT_FALSE(released) << "a check waited on the file";
    EXPECT_FALSE(exists);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(file, nullptr);
    MM_Free(bytes);
    if (file != nullptr) std::fclose(file);
    EXPECT_EQ(output.text.find("'" + c.path + "' is not a regular file") != std::string::npos,
              c.message)
        << output.text;
  }
  EXPECT_FALSE(LoadSave_SaveFileExists("hs.sav"));
  EXPECT_EQ(LoadSave_ReadSaveFile("hs.sav", nullptr), nullptr);
}

// Files read whole for the file builtins and INI files (the best times and
// the options at start-up) are refused above a bound far beyond any real
// one, before anything is read, with a line on the console: a huge file
// named like one cannot hold the start for minutes. A file opened to be
// written as well is refused too, so that its write-back cannot replace it.
TEST_F(LoadSaveTest, HugeTextFilesAreNotReadWhole) {
  const fs::path save = GetSavePrePend();
  fs::create_directories(save);
  for (const char* name : {"big.ini", "edge.ini"}) std::ofstream(save / name) << "[s]\nk=1\n";
  fs::resize_file(save / "big.ini", uintmax_t(LOADSAVE_TEXT_FILE_LIMIT) + 1);
  fs::resize_file(save / "edge.ini", uintmax_t(LOADSAVE_TEXT_FILE_LIMIT));
  RecordingConsole output(OutputConsole);
  for (const char* mode : {"rt", "rb", "a", "r+"}) {
    SCOPED_TRACE(mode);
    LoadSaveFile* big = LoadSave_fopen("big.ini", mode);
    EXPECT_EQ(big, nullptr);
    LoadSaveFile* edge = LoadSave_fopen("edge.ini", mode);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->buffer->size, int32_t(LOADSAVE_TEXT_FILE_LIMIT));
    for (LoadSaveFile* file : {big, edge}) {
      if (file == nullptr) continue;
      file->write = false;
      LoadSave_fclose(file);
    }
  }
  IniFile big("big.ini", true);
  EXPECT_EQ(big.sections, nullptr);
  IniFile edge("edge.ini", true);
  EXPECT_STREQ(edge.ReadString("s", "k", nullptr), "1");
  EXPECT_EQ(fs::file_size(save / "big.ini"), uintmax_t(LOADSAVE_TEXT_FILE_LIMIT) + 1);
  EXPECT_NE(output.text.find("big.ini' is larger than 262144 bytes; it is not read"),
            std::string::npos)
      << output.text;
}

// A disk that fills up mid-write: the write is reported as failed, the old
// file stays whole and no temporary file is left behind.
TEST_F(LoadSaveTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  const fs::path save = GetSavePrePend();
  ASSERT_TRUE(LoadSave_WriteSaveFile("hs.sav", "old", 3));
  const std::string big(64, 'x');
  {
    test_support::FileSizeLimit limit(16);
    EXPECT_FALSE(LoadSave_WriteSaveFile("hs.sav", big.data(), int32_t(big.size())));
    EXPECT_FALSE(LoadSave_WriteSaveFile("new.sav", big.data(), int32_t(big.size())));
  }
  EXPECT_EQ(FileText(save / "hs.sav"), "old");
  EXPECT_EQ(Entries(save), std::vector<std::string>{"hs.sav"});

  ASSERT_TRUE(LoadSave_WriteSaveFile("hs.sav", big.data(), int32_t(big.size())));
  EXPECT_EQ(FileText(save / "hs.sav"), big);
  EXPECT_EQ(Entries(save), std::vector<std::string>{"hs.sav"});
}

TEST_F(LoadSaveTest, LinksInTheSaveAreaDoNotLeadOutOfIt) {
  const fs::path save = GetSavePrePend();
  const fs::path outside = root_ / "outside";
  fs::create_directories(save / "sub");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  std::ofstream(save / "sub" / "a.txt") << "a";
  fs::create_directory_symlink(outside, save / "out");
  fs::create_directory_symlink("../../outside", save / "relative_out");
  fs::create_symlink(outside / "secret.txt", save / "file_link");
  fs::create_symlink(outside / "new.txt", save / "dangling");
  fs::create_symlink("loop", save / "loop");
  fs::create_directory_symlink(save / "sub", save / "inside");
  fs::create_symlink("sub/a.txt", save / "inside_file");

  RecordingConsole debug(DebugOutputConsole);
  const std::string area = save.string();
  struct Case {
    std::string name;
    bool allowed;
  } cases[] = {
      {"out/secret.txt", false},
      {"relative_out/secret.txt", false},
      {"file_link", false},
      {"dangling", false},  // opening it for writing would create the file outside
      {"loop", false},
      {area + "out/secret.txt", false},  // named inside the save area
      {"inside/a.txt", true},
      {"inside_file", true},
      {"sub/new.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in_area = c.name.rfind(area, 0) == 0 ? c.name : area + c.name;
    EXPECT_EQ(MapSave(c.name.c_str()), c.allowed ? in_area : "");
  }
  EXPECT_NE(debug.text.find("Error! not allowing file operation with filename '" + area +
                            "out/secret.txt'"),
            std::string::npos);

  int32_t size = 0;
  EXPECT_EQ(LoadSave_ReadSaveFile("out/secret.txt", &size), nullptr);
  EXPECT_FALSE(LoadSave_WriteSaveFile("dangling", "x", 1));
  EXPECT_FALSE(LoadSave_WriteSaveFile("out/secret.txt", "x", 1));
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_EQ(FileText(outside / "secret.txt"), "secret");

  // A link that stays inside is written through, as an open would, and stays.
  ASSERT_TRUE(LoadSave_WriteSaveFile("inside_file", "new", 3));
  EXPECT_TRUE(fs::is_symlink(save / "inside_file"));
  EXPECT_EQ(FileText(save / "sub" / "a.txt"), "new");

  // With the sandbox off, names are used as they are.
  LoadSave_SetSandboxOff(true);
  EXPECT_EQ(MapSave("out/secret.txt"), area + "out/secret.txt");
}

// The race of a local process that can write in the save area: a folder
// the mapping checked is swapped for a link before the path is used. Every
// use of the mapped path then stays inside, and nothing outside is read,
// written, made or deleted.
TEST_F(LoadSaveTest, AFolderSwappedForALinkAfterTheCheckLeadsNowhere) {
  const fs::path save = GetSavePrePend();
  const fs::path outside = root_ / "outside";
  fs::create_directories(save / "sub" / "e");
  fs::create_directories(outside / "e");
  std::ofstream(save / "sub" / "a.txt") << "a";
  std::ofstream(outside / "a.txt") << "secret";
  std::ofstream(outside / "e" / "keep.txt") << "keep";
  for (const fs::path& link : {fs::path(outside), fs::path("../../outside")}) {
    SCOPED_TRACE(link.string());
    const std::string file = MapSave("sub/a.txt");
    const std::string folder = MapSave("sub/e");
    const std::string made = MapSave("sub/new");
    const std::string moved = MapSave("b.txt");
    const std::string mask = MapSave("sub/*");
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(folder.empty());
    fs::rename(save / "sub", save / "sub_checked");
    fs::create_directory_symlink(link, save / "sub");

    int32_t size = 0;
    EXPECT_EQ(LoadSave_ReadFileUTF8(file.c_str(), &size), nullptr);
    EXPECT_FALSE(LoadSave_FileExistsUTF8(file.c_str()));
    EXPECT_EQ(LoadSave_fopenUTF8(file.c_str(), "rb"), nullptr);
    EXPECT_EQ(LoadSave_fopenUTF8(file.c_str(), "wb"), nullptr);
    EXPECT_EQ(LoadSave_fopenUTF8(file.c_str(), "ab"), nullptr);
    EXPECT_FALSE(LoadSave_WriteSaveFile(file.c_str(), "x", 1));
    EXPECT_FALSE(LoadSave_DeleteSaveFile(file.c_str()));
    EXPECT_FALSE(LoadSave_RenameNoReplace(file.c_str(), moved.c_str()));
    EXPECT_FALSE(LoadSave_CreateDirectory(made.c_str()));
    EXPECT_FALSE(LoadSave_DeleteDirectory(folder.c_str()));
    EXPECT_FALSE(LoadSave_DirectoryExists(folder.c_str()));
    std::vector<std::string> names;
    FileFind_Collect(mask, 16, &names);
    EXPECT_EQ(names, std::vector<std::string>{});

    EXPECT_EQ(FileText(outside / "a.txt"), "secret");
    EXPECT_EQ(FileText(outside / "e" / "keep.txt"), "keep");
    EXPECT_EQ(Entries(outside), (std::vector<std::string>{"a.txt", "e"}));
    EXPECT_FALSE(fs::exists(save / "b.txt"));
    fs::remove(save / "sub");
    fs::rename(save / "sub_checked", save / "sub");
  }
  // Unswapped, the same paths work.
  EXPECT_TRUE(LoadSave_DirectoryExists(MapSave("sub/e").c_str()));
  std::vector<std::string> names;
  FileFind_Collect(MapSave("sub/*"), 16, &names);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "e"}));
  EXPECT_TRUE(LoadSave_DeleteDirectory(MapSave("sub/e").c_str()));
  EXPECT_FALSE(fs::exists(save / "sub" / "e"));
  EXPECT_TRUE(LoadSave_RenameNoReplace(MapSave("sub/a.txt").c_str(), MapSave("b.txt").c_str()));
  EXPECT_EQ(FileText(save / "b.txt"), "a");
}

TEST_F(LoadSaveTest, SaveAreaBehindALinkIsStillTheSaveArea) {
  fs::create_directories(root_ / "real_home");
  fs::create_directory_symlink(root_ / "real_home", root_ / "linked_home");
  ScopedEnv data_home("XDG_DATA_HOME", (root_ / "linked_home").c_str());
  SaveArea_SetProject("hexbees", false);
  ASSERT_TRUE(LoadSave_WriteSaveFile("hs.sav", "abc", 3));
  EXPECT_EQ(FileText(root_ / "real_home" / SAVE_AREA_RUNNER_FOLDER / "hexbees" / "hs.sav"), "abc");
}

// "<root>X" is another folder than "<root>", not a folder below it.
TEST_F(LoadSaveTest, RootsCompareWholeFolderNames) {
  fs::create_directories(root_ / "cwd");
  ScopedCurrentPath in_cwd(root_ / "cwd");
  RecordingConsole debug(DebugOutputConsole);
  const std::string save = GetSavePrePend();
  const std::string bundle = GetGameFileDirectory();
  const std::string area_sibling = save.substr(0, save.size() - 1) + "X/f";
  struct Case {
    std::string name;
    std::string save_path;
    std::string bundle_path;
  } cases[] = {
      {(root_ / "cwd" / "f").string(), save + "f", bundle + "f"},
      {(root_ / "cwdX" / "f").string(), "", ""},
      {(root_ / "gameX" / "f").string(), "", ""},
      {area_sibling, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapSave(c.name.c_str()), c.save_path);
    EXPECT_EQ(MapBundle(c.name.c_str()), c.bundle_path);
  }
}

}  // namespace
