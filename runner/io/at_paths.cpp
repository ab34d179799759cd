// Moves "a@b@c.txt" of a folder to "a/b/c.txt" in that folder.
#include "runner/io/at_paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

static constexpr size_t kMaxNameLength = 2048;

// Every part between at signs names a folder or the file inside the folder.
static bool PartsStayInside(const std::string& name) {
  size_t start = 0;
  while (true) {
    const size_t at = name.find('@', start);
    const std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (at == std::string::npos) return true;
    start = at + 1;
  }
}

// The plain files are listed before any is moved, so the moves cannot
// disturb the folder walk.
static std::vector<std::string> ListPlainFilesWithAt(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code status_error;
    fs::file_status status = entry.symlink_status(status_error);
    if (status_error || !fs::is_regular_file(status)) continue;
    // No owner write permission stands for the read-only attribute.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) continue;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || name.size() >= kMaxNameLength) continue;
    if (name.find('@') == std::string::npos || !PartsStayInside(name)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// Creates the folder unless it is there; false when the path is anything
// but a real folder (a symbolic link could lead outside).
static bool MakeRealFolder(const fs::path& path) {
  std::error_code error;
  fs::create_directory(path, error);
  return fs::is_directory(fs::symlink_status(path, error));
}

void File_MoveAtPaths(const char* folder) {
  const fs::path root = folder != nullptr && folder[0] != '\0' ? fs::path(folder) : fs::path(".");
  for (const std::string& name : ListPlainFilesWithAt(root)) {
    std::string relative = name;
    bool inside = true;
    for (size_t at = relative.find('@'); inside && at != std::string::npos;
         at = relative.find('@', at + 1)) {
      inside = MakeRealFolder(root / relative.substr(0, at));
      relative[at] = '/';
    }
    if (!inside) continue;
    // A move never replaces an existing file.
    const fs::path target = root / relative;
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) continue;
    fs::rename(root / name, target, error);
  }
}
