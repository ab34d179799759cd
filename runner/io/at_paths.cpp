// Moves "a@b@c.txt" of the current folder to "a/b/c.txt".
#include "runner/io/at_paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

static constexpr size_t kMaxNameLength = 2048;

// The plain files are listed before any is moved, so the moves cannot
// disturb the folder walk.
static std::vector<std::string> ListPlainFilesWithAt() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code status_error;
    fs::file_status status = entry.symlink_status(status_error);
    if (status_error || !fs::is_regular_file(status)) continue;
    // No owner write permission stands for the read-only attribute.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) continue;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || name.size() >= kMaxNameLength) continue;
    if (name.find('@') == std::string::npos) continue;
    names.push_back(std::move(name));
  }
  return names;
}

void File_MoveAtPaths() {
  for (const std::string& name : ListPlainFilesWithAt()) {
    // Rooted in the current folder, so a leading "@" cannot reach the
    // file-system root.
    std::string target = "./" + name;
    for (size_t at = target.find('@'); at != std::string::npos; at = target.find('@', at + 1)) {
      std::error_code error;
      fs::create_directory(target.substr(0, at), error);
      target[at] = '/';
    }
    // A move never replaces an existing file.
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) continue;
    fs::rename(name, target, error);
  }
}
