// File attributes and the folder walk of the file search.
#include "runner/io/file_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/os/file_beneath.h"
#include "platform/os/file_names.h"
#include "runner/io/load_save.h"

namespace fs = std::filesystem;

namespace {

int32_t AttributesOf(const std::string& name, bool folder, bool regular, bool writable) {
  int32_t bits = 0;
  if (folder) bits |= FILE_ATTRIBUTE_DIRECTORY;
  if (regular) bits |= FILE_ATTRIBUTE_ARCHIVE;
  if (!name.empty() && name[0] == '.') bits |= FILE_ATTRIBUTE_HIDDEN;
  if (!writable) bits |= FILE_ATTRIBUTE_READONLY;
  return bits & FILE_ATTRIBUTE_MASK;
}

int32_t AttributesOf(const fs::path& path, const std::string& name, fs::file_status status) {
  return AttributesOf(name, fs::is_directory(status), fs::is_regular_file(status),
                      PlatFile_IsWritable(path.c_str()));
}

bool NameMatches(const std::string& pattern, const std::string& name) {
  if (PlatFile_NameMatches(pattern.c_str(), name.c_str())) return true;
  const size_t n = pattern.size();
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
         PlatFile_NameMatches(pattern.substr(0, n - 2).c_str(), name.c_str());
}

bool Wanted(int32_t bits, int32_t wanted) {
  if ((bits & FILE_ATTRIBUTE_DIRECTORY) != 0) return (wanted & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return (wanted & ~FILE_ATTRIBUTE_DIRECTORY) == 0 || (bits & wanted) != 0;
}

// The matching entries of a folder in the save area, each listed and looked
// at below the save area's handle: a folder swapped for a link after the
// mask was mapped, or an entry that is a link out, shows nothing outside.
void CollectBeneath(const std::string& root, const std::string& folder,
                    const std::string& pattern, int32_t wanted, std::vector<std::string>* found) {
  std::vector<std::string> names;
  if (PlatDir_ListBeneath(root.c_str(), folder.c_str(), &names) != 0) return;
  for (const std::string& name : names) {
    if (!NameMatches(pattern, name)) continue;
    PlatBeneathEntry entry;
    if (PlatFile_StatBeneath(root.c_str(), (folder + name).c_str(), &entry) != 0) continue;
    if (Wanted(AttributesOf(name, entry.folder, entry.regular, entry.writable), wanted)) {
      found->push_back(name);
    }
  }
}

// The same by path elsewhere (the game's folder, a folder the player chose).
void CollectByPath(const std::string& folder, const std::string& pattern, int32_t wanted,
                   std::vector<std::string>* found) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!NameMatches(pattern, name)) continue;
    std::error_code status_error;
    const fs::file_status status = it->status(status_error);
    if (status_error) continue;
    if (Wanted(AttributesOf(it->path(), name, status), wanted)) found->push_back(name);
  }
}

}  // namespace

int32_t File_Attributes(const char* path) {
  std::error_code error;
  const fs::path entry(path);
  const fs::file_status status = fs::status(entry, error);
  if (error || !fs::exists(status)) return 0;
  return AttributesOf(entry, entry.filename().string(), status);
}

void FileFind_Collect(const std::string& mask, int32_t wanted, std::vector<std::string>* names) {
  if (mask.empty()) return;
  const size_t separator = mask.find_last_of('/');
  const std::string folder = separator == std::string::npos ? "." : mask.substr(0, separator + 1);
  const std::string pattern = separator == std::string::npos ? mask : mask.substr(separator + 1);
  std::vector<std::string> found;
  std::string root, below;
  if (LoadSave_BelowSaveArea(folder.c_str(), &root, &below)) {
    if (!below.empty() && below.back() != '/') below += '/';
    CollectBeneath(root, below, pattern, wanted, &found);
  } else {
    CollectByPath(folder, pattern, wanted, &found);
  }
  // The folder's own order differs between file systems: names go sorted.
  std::sort(found.begin(), found.end());
  for (std::string& name : found) {
    if (std::find(names->begin(), names->end(), name) == names->end()) {
      names->push_back(std::move(name));
    }
  }
}
