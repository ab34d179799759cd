// Failed write-backs kept for another try.
#include "runner/io/kept_saves.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "runner/base/console.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"

namespace {

namespace fs = std::filesystem;

// What the disk held at the failure, to see whether another save came since.
struct DiskState {
  bool exists = false;
  fs::file_time_type written{};
  uintmax_t size = 0;
  bool operator==(const DiskState&) const = default;
};

struct KeptSave {
  std::string name;  // as the write was given it
  std::vector<uint8_t> bytes;
  std::string path;  // where it maps; empty when the save area refused it
  DiskState disk;
};

// By the file's place in the save area, so that a later save of the same
// file under another spelling (or once a refusal is mended) replaces it.
std::map<std::string, KeptSave> g_kept;
bool g_last_try = false;

DiskState DiskStateOf(const std::string& path) {
  DiskState state;
  std::error_code error;
  if (path.empty() || !fs::exists(fs::path(path), error)) return state;
  state.exists = true;
  state.written = fs::last_write_time(fs::path(path), error);
  state.size = fs::is_regular_file(fs::path(path), error) ? fs::file_size(fs::path(path), error)
                                                            : 0;
  return state;
}

std::string MappedPath(const char* name) {
  char path[2048];
  LoadSave_MapToSavePath(path, sizeof path, name);
  return path;
}

// Where a name the save area refused would have gone: in the save folder
// unless it names a place of its own.
std::string RefusedPath(const std::string& name) {
  const std::string area = GetSavePrePend();
  return area.empty() || name.empty() || name[0] == '/' ? name : area + name;
}

// Why the save failed, for a player: a refusal of the save area in its own
// words, any other failure as the system names its error.
std::string Reason(const std::string& path, int error) {
  if (!path.empty()) return std::strerror(error);
  if (GetSavePrePend()[0] == '\0') {
    return "there is no save folder (no home folder is known, nor XDG_DATA_HOME)";
  }
  return "the save area refuses it: a link leads out of the save folder, or it lies outside it";
}

}  // namespace

void KeptSaves_Note(const char* name, const void* bytes, int32_t count, bool written,
                    int error) {
  KeptSave kept;
  kept.name = name != nullptr ? name : "";
  kept.path = MappedPath(kept.name.c_str());
  const std::string place = kept.path.empty() ? RefusedPath(kept.name) : kept.path;
  if (written) {
    g_kept.erase(place);
    return;
  }
  const std::string reason = Reason(kept.path, error);
  if (g_last_try) {
    ErrorConsole->Output("Could not save '%s': %s; what the game saved there is lost\n",
                         place.c_str(), reason.c_str());
    return;
  }
  ErrorConsole->Output(
      "Could not save '%s': %s; it is kept, and tried again at the file's next save and when "
      "the game ends\n",
      place.c_str(), reason.c_str());
  const auto* first = static_cast<const uint8_t*>(bytes);
  if (count > 0) kept.bytes.assign(first, first + count);
  kept.disk = DiskStateOf(kept.path);
  g_kept[place] = std::move(kept);
}

void KeptSaves_RetryAll() {
  std::map<std::string, KeptSave> kept;
  kept.swap(g_kept);
  g_last_try = true;
  for (const auto& [place, save] : kept) {
    if (DiskStateOf(save.path) != save.disk) continue;
    const int32_t count = int32_t(save.bytes.size());
    const bool written = LoadSave_WriteSaveFile(save.name.c_str(), save.bytes.data(), count);
    KeptSaves_Note(save.name.c_str(), save.bytes.data(), count, written, errno);
  }
  g_last_try = false;
  g_kept.clear();
}

int32_t KeptSaves_Count() { return int32_t(g_kept.size()); }
