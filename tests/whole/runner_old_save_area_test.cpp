// Start-up and the place earlier builds saved in: the user's data folder (or
// config folder, for a roaming game) followed by the project name, where
// other programs keep folders of the same names. The started runner leaves
// every folder there as it is and the game cannot read it; while the game's
// save area does not exist, the player is told once, on standard error and
// in the "-output" log, where the game saves and how to move its old folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/data/game_header.h"
#include "tests/support/builtin_call.h"
#include "tests/support/captured_stream.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

namespace fs = std::filesystem;
using test_support::LoopClock;

constexpr char kNotice[] = "The game now saves in ";

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every entry below the user's folder but the runner's own folder, links
// not followed: its kind, mode and, for a file, its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (auto entry = fs::recursive_directory_iterator(folder);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const std::string name = fs::relative(entry->path(), folder).string();
    if (name == "rarera") {
      entry.disable_recursion_pending();
      continue;
    }
    const fs::file_status status = entry->symlink_status();
    std::string& seen = tree[name];
    seen = std::to_string(int(status.type())) + " " + std::to_string(int(status.permissions()));
    if (status.type() == fs::file_type::regular) seen += " " + FileText(entry->path());
  }
  return tree;
}

// What the game's first frame found of the names it tried.
std::vector<std::string> g_names;
std::vector<std::string> g_found;

void TryTheNames() {
  using test_support::CallReal;
  using test_support::String;
  g_found.clear();
  for (const std::string& name : g_names) {
    if (CallReal("file_exists", {String(name.c_str())}) != 0.0) {
      g_found.push_back("file_exists " + name);
    }
    const double file = CallReal("file_text_open_read", {String(name.c_str())});
    if (file >= 0.0) {
      g_found.push_back("file_text_open_read " + name);
      RValue closed = test_support::CallRow("file_text_close", {test_support::Real(file)});
      RValue_Free(&closed);
    }
  }
}

struct Case {
  const char* label;
  std::string project;
  bool roaming;
  bool xdg_set;  // else the folders below HOME
  std::map<std::string, std::string> files;  // at the old place
  bool area_exists;
  bool notice;
};

class RunnerOldSaveAreaTest : public test_support::WholeRunnerTest {
 protected:
  std::string WriteGame(const std::string& project, bool roaming) const {
    datafile::DataFileWriter writer;
    datafile::Header header;
    header.project_name = project;
    header.flag_word = roaming ? GAME_FLAG_ROAMING_SAVE_AREA : 0;
    header.window_width = 64;
    header.window_height = 64;
    header.room_order = {0};
    writer.Gen8(header);
    writer.Optn(datafile::Options{});
    writer.Strg();
    datafile::RoomRecord room;
    room.name = "rm_only";
    writer.Room({room});
    // In a folder of its own: the game reads what lies beside its file.
    fs::create_directories(folder.path() / "game");
    return WriteGameFile("game/game.win", writer.Finish());
  }

  // Lays out the case's folders, starts the game for a few frames, in whose
  // first it tries to read every file at the old place, and checks that the
  // user's folder is as it was, that the game found nothing and that the
  // notice came once or not at all. The notice's place in the log, or npos.
  size_t Start(const Case& c) {
    fs::remove_all(home);
    fs::remove_all(data);
    fs::remove_all(config);
    fs::remove(out);
    test_support::ScopedEnv data_env("XDG_DATA_HOME", c.xdg_set ? data.c_str() : nullptr);
    test_support::ScopedEnv config_env("XDG_CONFIG_HOME", c.xdg_set ? config.c_str() : nullptr);
    user = c.xdg_set ? (c.roaming ? config : data)
                     : home / (c.roaming ? ".config" : ".local/share");
    old_place = user / c.project;
    area = user / "rarera" / c.project;
    g_names.clear();
    for (const auto& [name, bytes] : c.files) {
      Write(old_place / name, bytes);
      // Through the save area, up out of it, and by the full path.
      g_names.push_back(name);
      g_names.push_back("../../" + c.project + "/" + name);
      g_names.push_back((old_place / name).string());
    }
    if (c.area_exists) Write(area / "kept.txt", "kept");
    fs::create_directories(user);
    const auto tree_before = Tree(user);
    EXPECT_EQ(tree_before.empty(), c.files.empty());

    const std::string game = WriteGame(c.project, c.roaming);
    LoopClock::sleeps = 0;
    LoopClock::on_sleep = [](int32_t sleep) {
      if (sleep == 1) TryTheNames();
      if (sleep == 4) Window_PostQuit();
    };
    test_support::CapturedStream errors(stderr, STDERR_FILENO);
    EXPECT_EQ(Run(game), 0);
    error_text = errors.Text();
    log = FileText(out);

    EXPECT_EQ(Tree(user), tree_before);
    EXPECT_EQ(g_found, std::vector<std::string>{});
    EXPECT_EQ(Count(error_text, kNotice), c.notice ? 1u : 0u) << error_text;
    EXPECT_EQ(Count(log, kNotice), c.notice ? 1u : 0u) << log;
    return log.find(kNotice);
  }

  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  const fs::path home = folder.path() / "home";
  const fs::path data = folder.path() / "xdg_data";
  const fs::path config = folder.path() / "xdg_config";
  test_support::ScopedEnv home_env{"HOME", home.c_str()};
  // The case's folders, and what its start wrote.
  fs::path user, old_place, area;
  std::string error_text, log;
};

}  // namespace

// Other programs' folders named like the game's project stay as they are and
// the game reads nothing from them; while the save area does not exist the
// notice names both folders.
TEST_F(RunnerOldSaveAreaTest, OtherProgramsFoldersStayAndTheGameCannotReadThem) {
  const Case cases[] = {
      {"another program's keyrings",
       "keyrings",
       false,
       true,
       {{"login.keyring", "keyring\n\r\x01\n"}, {"user.keystore", "secret"}},
       false,
       true},
      {"the desktop's trash",
       "Trash",
       false,
       true,
       {{"files/letter.txt", "dear"}, {"info/letter.txt.trashinfo", "[Trash Info]\n"}},
       false,
       true},
      {"a roaming game and another program's login",
       "gh",
       true,
       true,
       {{"hosts.yml", "host:\n    oauth_token: x\n"}},
       false,
       true},
      {"keyrings below HOME", "keyrings", false, false, {{"login.keyring", "k"}}, false, true},
      {"a login below HOME", "gh", true, false, {{"hosts.yml", "token"}}, false, true},
      {"the roaming save area exists", "gh", true, true, {{"hosts.yml", "token"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (Start(c) == std::string::npos) continue;
    const std::string notice =
        kNotice + ("'" + area.string() + "'. The folder '") + old_place.string() +
        "' is where earlier builds saved it, but a folder of that name may be another "
        "program's: if it holds this game's saves, quit the game and move it there with\n"
        "  mkdir -p '" +
        (user / "rarera").string() + "' && mv -T '" + old_place.string() + "' '" +
        area.string() + "'\n";
    EXPECT_NE(error_text.find(notice), std::string::npos) << error_text;
    EXPECT_NE(log.find(notice), std::string::npos) << log;
  }
}

// This game's folder at the old place stays there too, and the notice's
// command moves it into the runner's folder, whatever the project's name
// holds; nothing is said once the save area exists.
TEST_F(RunnerOldSaveAreaTest, AnOldSaveFolderIsNamedWithTheCommandThatMovesIt) {
  const Case cases[] = {
      {"this game's old saves", "hexbees", false, true, {{"hs.sav", "best"}}, false, true},
      {"a name with a space and quotes", "Bee's \"Hive\"", false, true, {{"hs.sav", "best"}},
       false, true},
      {"roaming, below HOME", "hexbees", true, false, {{"hs.sav", "best"}}, false, true},
      {"the save area exists", "hexbees", false, true, {{"hs.sav", "best"}}, true, false},
      {"nothing at the old place", "hexbees", false, true, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t notice_at = Start(c);
    if (notice_at == std::string::npos) continue;
    const size_t line_at = log.find("\n  mkdir -p ", notice_at);
    ASSERT_NE(line_at, std::string::npos) << log;
    const std::string line = log.substr(line_at + 1, log.find('\n', line_at + 1) - line_at - 1);
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    EXPECT_FALSE(fs::exists(fs::symlink_status(old_place)));
    EXPECT_EQ(FileText(area / "hs.sav"), "best");
  }
}
