// File attributes and the folder walk of the file search.
#include "runner/io/file_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/os/file_names.h"

namespace fs = std::filesystem;

namespace {

int32_t AttributesOf(const fs::path& path, const std::string& name, fs::file_status status) {
  int32_t bits = 0;
  if (fs::is_directory(status)) bits |= FILE_ATTRIBUTE_DIRECTORY;
  if (fs::is_regular_file(status)) bits |= FILE_ATTRIBUTE_ARCHIVE;
  if (!name.empty() && name[0] == '.') bits |= FILE_ATTRIBUTE_HIDDEN;
  if (!PlatFile_IsWritable(path.c_str())) bits |= FILE_ATTRIBUTE_READONLY;
  return bits & FILE_ATTRIBUTE_MASK;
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
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!NameMatches(pattern, name)) continue;
    std::error_code status_error;
    const fs::file_status status = it->status(status_error);
    if (status_error) continue;
    if (Wanted(AttributesOf(it->path(), name, status), wanted)) found.push_back(name);
  }
  // The folder's own order differs between file systems: names go sorted.
  std::sort(found.begin(), found.end());
  for (std::string& name : found) {
    if (std::find(names->begin(), names->end(), name) == names->end()) {
      names->push_back(std::move(name));
    }
  }
}
