// The one move of a save area from its old place, the user's folder followed
// by the project name, into the runner's folder. The old place is only a
// name, which another program may own ("git", "fonts"), so the folder
// moves only when it can have been this runner's save area and holds
// nothing the runner never makes there; otherwise it stays, and the player
// is told where the game now saves.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/file_names.h"
#include "platform/os/folder_tree.h"
#include "runner/base/console.h"
#include "runner/io/save_area.h"

namespace {

namespace fs = std::filesystem;

// Far above the files a game keeps; it also bounds the walk at start-up.
constexpr size_t kMaxEntries = 10000;

// The runner refused these project names a save area at the old place, so
// a folder of that name there was never a game's.
bool WasRefusedBefore(const char* name) {
  static const char* const kRefused[] = {"autostart", "applications", "systemd",
                                         "environment.d", "dbus-1"};
  for (const char* refused : kRefused) {
    if (std::strcmp(name, refused) == 0) return true;
  }
  return false;
}

// Why the folder at the old place may not be a save area of the runner's.
const char* Why(PlatTreeVerdict verdict) {
  switch (verdict) {
    case PLAT_TREE_LINK:
      return "it is a link, or holds one, which the runner never makes there";
    case PLAT_TREE_SPECIAL_FILE:
      return "it holds a FIFO, socket or device, which the runner never makes there";
    case PLAT_TREE_EXECUTABLE:
      return "it holds an executable file, which the runner never makes there";
    case PLAT_TREE_OTHER_OWNER:
      return "it holds files of another user";
    case PLAT_TREE_OTHER_DEVICE:
      return "it holds a folder of another file system";
    case PLAT_TREE_TOO_LARGE:
      return "it holds more entries than a save folder";
    default:
      return "a folder in it could not be read";
  }
}

}  // namespace

void SaveArea_MoveOldArea() {
  const char* project = SaveArea_Project();
  // The runner's own folder as a project: its old place is where every save
  // area now lies.
  if (project == nullptr || WasRefusedBefore(project) ||
      std::strcmp(project, SAVE_AREA_RUNNER_FOLDER) == 0) {
    return;
  }
  std::string user = SaveArea_UserFolder();
  if (user.empty()) return;
  if (user.back() != '/') user += '/';
  const std::string old_place = user + project;
  const std::string runner_folder = user + SAVE_AREA_RUNNER_FOLDER;
  const std::string new_place = runner_folder + "/" + project;

  // Once the new area exists (a dangling link counts), the game has its saves there.
  std::error_code error;
  if (fs::symlink_status(new_place, error).type() != fs::file_type::not_found) return;
  const PlatTreeVerdict verdict = PlatDir_InspectTree(old_place.c_str(), kMaxEntries);
  if (verdict == PLAT_TREE_MISSING || verdict == PLAT_TREE_EMPTY ||
      verdict == PLAT_TREE_NOT_FOLDER) {
    return;
  }
  if (verdict != PLAT_TREE_PLAIN) {
    ErrorConsole->Output(
        "The folder '%s' is not moved to the save folder '%s': %s, so it may be another "
        "program's. If it holds this game's saves, move it there by hand\n",
        old_place.c_str(), new_place.c_str(), Why(verdict));
    return;
  }
  fs::create_directories(runner_folder, error);
  const int failed = error ? error.value() : PlatFile_RenameNoReplace(old_place.c_str(),
                                                                      new_place.c_str());
  if (failed != 0) {
    ErrorConsole->Output(
        "The save folder '%s' could not be moved to '%s': %s; it is left where it is, and the "
        "game saves in the new folder\n",
        old_place.c_str(), new_place.c_str(), std::strerror(failed));
    return;
  }
  OutputConsole->Output("The save folder '%s' moved to '%s'\n", old_place.c_str(),
                        new_place.c_str());
}
