// A test's own file world: the current folder, the bundle (the game file's
// folder) and the save area in the runner's folder under XDG_DATA_HOME, all
// in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

// Members are built in declaration order, so XDG_DATA_HOME already points into the scratch folder
// when the constructor body runs. They are torn down in reverse: the destructor body runs first,
// then data_home_ restores the variable, and only then does scratch_ remove the folder.
class SaveAreaFixture {
 public:
  // Makes root/work the current folder before naming the project and the game file, whose folder
  // is root/game. The save folder itself is not created here; Write creates it on first use.
  SaveAreaFixture() {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / "work");
    fs::create_directories(bundle_);
    fs::current_path(root_ / "work");
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((bundle_ / "data.win").c_str());
  }
  // Runs before any member is destroyed, so the process leaves the scratch folder before
  // ScratchFolder removes it.
  ~SaveAreaFixture() {
    std::filesystem::current_path(old_current_);
    SaveArea_Reset();
    LoadSave_SetSandboxOff(false);
  }
  SaveAreaFixture(const SaveAreaFixture&) = delete;
  SaveAreaFixture& operator=(const SaveAreaFixture&) = delete;

  std::filesystem::path SavePath(const std::string& name) const { return save_ / name; }
  std::filesystem::path BundlePath(const std::string& name) const { return bundle_ / name; }
  void WriteSave(const std::string& name, const std::string& bytes) { Write(save_ / name, bytes); }
  void WriteBundle(const std::string& name, const std::string& bytes) {
    Write(bundle_ / name, bytes);
  }
  std::optional<std::string> ReadSave(const std::string& name) const { return Read(save_ / name); }
  std::optional<std::string> ReadBundle(const std::string& name) const {
    return Read(bundle_ / name);
  }

  // Creates any missing parent folders first, so a name such as "sub/a.txt" works. It replaces any
  // existing file with exactly the given bytes.
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // Returns nullopt for a missing path or a folder. An existing empty file gives an empty string,
  // not nullopt.
  static std::optional<std::string> Read(const std::filesystem::path& path) {
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // Declared first, so it records the current folder before the constructor body changes it.
  std::filesystem::path old_current_ = std::filesystem::current_path();
  ScratchFolder scratch_;
  // Depends on scratch_, which is declared just above it and therefore built first.
  const std::filesystem::path root_ = scratch_.path();
  const std::filesystem::path bundle_ = root_ / "game";
  // Uses the same project name the constructor passes to SaveArea_SetProject; changing one without
  // the other points SavePath at a folder nothing writes to.
  const std::filesystem::path save_ = root_ / "xdg_data" / SAVE_AREA_RUNNER_FOLDER / "hexbees";
  // Declared last so it is initialised after root_ has its value, and it is the first member to be
  // undone at destruction.
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "xdg_data").c_str()};
};

}  // namespace test_support
