// The roots of the file sandbox: bundle directory, working directory and the
// per-user save area.
#include "runner/io/save_area.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/system_info.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/ref_string.h"

namespace {

namespace fs = std::filesystem;

char* g_game_file = nullptr;
char* g_game_file_directory = nullptr;
char* g_working_directory = nullptr;
char* g_save_prepend = nullptr;
char* g_project_name = nullptr;
bool g_roaming = false;

void Forget(char** slot) {
  MM_Free(*slot);
  *slot = nullptr;
}

// Index of the last '/', else of the last '\', else -1.
int64_t LastSeparator(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash - path : -1;
}

// A project name becomes one folder under the save root: it must not be
// empty, climb out ("." or ".."), or hold a separator.
bool IsPlainFolderName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

// The folder made absolute against the current directory, with "." and
// ".." parts, doubled separators and a trailing separator removed: the form
// every name mapped against the save root is brought to, so that the two
// compare byte for byte.
std::string CleanFolder(const std::string& folder) {
  std::error_code error;
  const fs::path full = fs::absolute(fs::path(folder), error);
  if (error) return std::string();
  std::string text = full.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string TakeEnv(const char* name) {
  char* value = Platform_GetEnv(name);
  std::string text = value != nullptr ? value : "";
  MM_Free(value);
  return text;
}

// $variable when it holds an absolute path (the XDG rules ignore a relative
// one), else home/fallback: $HOME when it is absolute (a relative one would
// move the save area with the current directory), else the home folder of
// the user's password entry; empty when there is none.
std::string UserFolder(const char* variable, const char* fallback) {
  const std::string value = TakeEnv(variable);
  if (!value.empty() && value[0] == '/') return CleanFolder(value);
  std::string home = TakeEnv("HOME");
  if (home.empty() || home[0] != '/') home = PlatSystem_UserHomeFolder();
  if (home.empty()) return std::string();
  return CleanFolder(home + fallback);
}

// The text as one word for a POSIX shell: in single quotes, each quote in
// it closed, escaped and opened again.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void ForgetRoots() {
  Forget(&g_game_file_directory);
  Forget(&g_working_directory);
  Forget(&g_save_prepend);
}

}  // namespace

void SaveArea_SetGameFile(const char* path) {
  Forget(&g_game_file);
  ForgetRoots();
  if (path != nullptr) g_game_file = String_Duplicate(path);
}

void SaveArea_SetProject(const char* project_name, bool roaming) {
  Forget(&g_project_name);
  Forget(&g_save_prepend);
  if (project_name != nullptr) g_project_name = String_Duplicate(project_name);
  g_roaming = roaming;
}

const char* GetGameFileDirectory() {
  if (g_game_file_directory != nullptr) return g_game_file_directory;
  const char* path = g_game_file != nullptr ? g_game_file : "";
  const int64_t separator = LastSeparator(path);
  if (separator < 0) {
    g_game_file_directory = String_Duplicate("./");
  } else {
    auto* directory = static_cast<char*>(MM_Alloc(uint64_t(separator) + 2));
    std::memcpy(directory, path, size_t(separator));
    directory[separator] = '/';
    g_game_file_directory = directory;
  }
  return g_game_file_directory;
}

const char* SaveArea_WorkingDirectory() {
  if (g_working_directory == nullptr) {
    g_working_directory = g_game_file != nullptr ? Path_GetDirectory(g_game_file, true)
                                                 : String_Duplicate("");
  }
  return g_working_directory;
}

const char* GetSavePrePend() {
  if (g_save_prepend != nullptr && g_save_prepend[0] != '\0') return g_save_prepend;
  if (g_save_prepend == nullptr) g_save_prepend = String_Duplicate("");
  const char* name = g_project_name;
  if (name == nullptr || name[0] == '\0') return g_save_prepend;
  if (!IsPlainFolderName(name)) {
    OutputConsole->Output("No save area: the project name '%s' is not a plain folder name\n",
                          name);
    return g_save_prepend;
  }
  const std::string root = SaveArea_UserFolder();
  if (root.empty()) return g_save_prepend;
  const std::string prefix =
      root + (root.back() == '/' ? "" : "/") + SAVE_AREA_RUNNER_FOLDER + "/" + name + "/";
  MM_Free(g_save_prepend);
  g_save_prepend = String_Duplicate(prefix.c_str());
  SilentConsole->Output("SavePrePend = %s\n", g_save_prepend);
  return g_save_prepend;
}

const char* SaveArea_Project() {
  return IsPlainFolderName(g_project_name) ? g_project_name : nullptr;
}

std::string SaveArea_UserFolder() {
  return g_roaming ? UserFolder("XDG_CONFIG_HOME", "/.config")
                   : UserFolder("XDG_DATA_HOME", "/.local/share");
}

void SaveArea_NoteOldPlace() {
  const char* project = SaveArea_Project();
  // A project named like the runner's folder has that folder as its old place.
  if (project == nullptr || std::strcmp(project, SAVE_AREA_RUNNER_FOLDER) == 0) return;
  const std::string user = SaveArea_UserFolder();
  if (user.empty()) return;
  const std::string folder = user + (user.back() == '/' ? "" : "/");
  const std::string runner_folder = folder + SAVE_AREA_RUNNER_FOLDER;
  const std::string area = runner_folder + "/" + project;
  const std::string old_place = folder + project;
  std::error_code error;
  // A link in either place is not followed: only its name is looked at.
  if (fs::symlink_status(area, error).type() != fs::file_type::not_found) return;
  const fs::file_type old_type = fs::symlink_status(old_place, error).type();
  if (old_type != fs::file_type::directory && old_type != fs::file_type::symlink) return;
  ErrorConsole->Output(
      "The game now saves in %s. The folder %s is where earlier builds saved it, but a folder "
      "of that name may be another program's: if it holds this game's saves, quit the game "
      "and move it there with\n",
      ShellQuoted(area).c_str(), ShellQuoted(old_place).c_str());
  ErrorConsole->Output("  mkdir -p %s && mv -T %s %s\n", ShellQuoted(runner_folder).c_str(),
                       ShellQuoted(old_place).c_str(), ShellQuoted(area).c_str());
}

void SaveArea_Reset() {
  Forget(&g_game_file);
  Forget(&g_project_name);
  g_roaming = false;
  ForgetRoots();
}
