// File-name mapping into the save area and the bundle directory, and the
// whole-file helpers.
#include "runner/io/load_save.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/file.h"
#include "platform/os/file_beneath.h"
#include "platform/os/file_names.h"
#include "runner/base/console.h"
#include "runner/base/file_support.h"
#include "runner/base/memory_manager.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/real_path.h"
#include "runner/io/save_area.h"

namespace fs = std::filesystem;

namespace {

bool g_sandbox_off = false;

// The name made absolute against the current directory with "." and ".."
// parts resolved; '\' counts as a separator.
std::string FullPath(const char* name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::error_code error;
  fs::path full = fs::absolute(fs::path(text), error);
  if (error) return std::string();
  return full.lexically_normal().string();
}

std::string CurrentDirectory() {
  std::error_code error;
  std::string current = fs::current_path(error).string();
  return error ? std::string() : current;
}

// The rest of full below the current directory, without the separator.
std::string BelowCurrent(const std::string& full, const std::string& current) {
  size_t skip = current.size();
  if (skip < full.size() && current.back() != '/') ++skip;
  return full.substr(std::min(skip, full.size()));
}

int32_t Store(char* destination, int32_t capacity, const std::string& path, int32_t result) {
  if (capacity <= 0) return result;
  // A path that does not fit is refused rather than cut.
  const bool fits = path.size() < size_t(capacity);
  std::memcpy(destination, path.data(), fits ? path.size() : 0);
  destination[fits ? path.size() : 0] = '\0';
  return result;
}

// The save-area path of full by the first root it lies within (the save area
// itself, the current directory, the working directory); empty when it lies
// within none, or when there is no save area, where nothing may be written.
// The save area can lie below the current directory (a game started from the
// home folder), so a path already inside it is taken as it is first.
std::string IntoSaveArea(const std::string& full, const std::string& save) {
  if (save.empty()) return std::string();
  if (Path_IsWithin(full, save)) return full;
  const std::string current = CurrentDirectory();
  if (Path_IsWithin(full, current)) return save + BelowCurrent(full, current);
  const std::string working = SaveArea_WorkingDirectory();
  if (Path_IsWithin(full, working)) return save + full.substr(working.size());
  return std::string();
}

// Links inside the save area must not lead out of it: with every link
// followed, the path must still lie within the save area (itself followed
// too, as it may sit behind a link of the user's).
bool StaysInSaveArea(const std::string& path, const std::string& save) {
  const std::string root = Path_ResolveLinks(save);
  const std::string real = Path_ResolveLinks(path);
  return !root.empty() && !real.empty() && Path_IsWithin(real, root);
}

// The folder part of a path below the save area ("" for none).
std::string FolderOf(const std::string& rest) {
  const size_t slash = rest.find_last_of('/');
  return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

// Reading opens regular files only, without waiting on a FIFO or a device;
// a folder is no file either, but is refused quietly.
FILE* OpenForReading(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::string root, rest;
  FILE* file = LoadSave_BelowSaveArea(path, &root, &rest)
                   ? PlatFile_OpenBeneath(root.c_str(), rest.c_str(), "rb")
                   : PlatFile_OpenForReading(path);
  if (file == nullptr && errno == EINVAL) {
    OutputConsole->Output("'%s' is not a regular file; it is not read\n", path);
  }
  return file;
}

int32_t Refuse(char* destination, int32_t capacity, const std::string& path) {
  DebugOutputConsole->Output("Error! not allowing file operation with filename '%s'.\n",
                             path.c_str());
  return Store(destination, capacity, "", 0);
}

}  // namespace

void LoadSave_SetSandboxOff(bool off) { g_sandbox_off = off; }

// The mapping's check alone would not hold, as a component could become a
// link between the check and the use.
bool LoadSave_BelowSaveArea(const char* path, std::string* root, std::string* rest) {
  if (g_sandbox_off || path == nullptr || path[0] == '\0') return false;
  const std::string save = GetSavePrePend();
  if (save.empty()) return false;
  *root = save.substr(0, save.size() - 1);
  if (*root == path) {
    rest->clear();
    return true;
  }
  if (!Path_IsWithin(path, save)) return false;
  *rest = std::string(path + save.size());
  return true;
}

int32_t LoadSave_MapToSavePath(char* destination, int32_t capacity, const char* name) {
  if (name == nullptr || name[0] == '\0') return Store(destination, capacity, "", -1);
  const std::string full = FullPath(name);
  const std::string save = GetSavePrePend();
  const bool allowed = LoadSave_IsPathAllowed(g_WriteAllowedPaths, full.c_str());
  const std::string mapped = IntoSaveArea(full, save);
  if (!mapped.empty()) {
    if (g_sandbox_off || StaysInSaveArea(mapped, save)) {
      // The user chose this path, but it lies under a root: say where it went.
      if (allowed) {
        DebugOutputConsole->Output("Warning! Save location - redirected to: '%s'\n",
                                   mapped.c_str());
      }
      return Store(destination, capacity, mapped, 0);
    }
    return Refuse(destination, capacity, mapped);
  }
  if (g_sandbox_off || allowed) return Store(destination, capacity, full, 0);
  return Refuse(destination, capacity, full);
}

int32_t LoadSave_MapToBundlePath(char* destination, int32_t capacity, const char* name) {
  if (name == nullptr) return Store(destination, capacity, "", -1);
  if (name[0] == '\0') return Store(destination, capacity, "", 0);
  const std::string full = FullPath(name);
  const std::string current = CurrentDirectory();
  const char* bundle = GetGameFileDirectory();
  const char* working = SaveArea_WorkingDirectory();
  if (Path_IsWithin(full, current)) {
    // Compared in full, so that a path mapped here once maps to itself again
    // when the game file was named relative to the current directory.
    if (Path_IsWithin(full, FullPath(bundle))) return Store(destination, capacity, full, 0);
    return Store(destination, capacity, bundle + BelowCurrent(full, current), 0);
  }
  if (Path_IsWithin(full, working)) {
    return Store(destination, capacity, bundle + full.substr(std::strlen(working)), 0);
  }
  const bool allowed = g_sandbox_off || LoadSave_IsPathAllowed(g_ReadAllowedPaths, full.c_str());
  return Store(destination, capacity, allowed ? full : std::string(), 0);
}

bool LoadSave_FileExistsUTF8(const char* path) {
  FILE* file = OpenForReading(path);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool LoadSave_BundleFileExists(const char* name) {
  char path[2048];
  LoadSave_MapToBundlePath(path, sizeof path, name);
  return LoadSave_FileExistsUTF8(path);
}

bool LoadSave_SaveFileExists(const char* name) {
  char path[2048];
  LoadSave_MapToSavePath(path, sizeof path, name);
  return LoadSave_FileExistsUTF8(path);
}

uint8_t* LoadSave_ReadFileUTF8(const char* path, int32_t* size, int64_t limit) {
  FILE* file = OpenForReading(path);
  if (file == nullptr) return nullptr;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length > limit && length < INT32_MAX) {
    std::fclose(file);
    OutputConsole->Output("'%s' is larger than %lld bytes; it is not read\n", path,
                          static_cast<long long>(limit));
    if (size != nullptr) *size = -1;
    return nullptr;
  }
  if (length < 0 || length >= INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(length) + 1));
  const size_t read = std::fread(block, 1, size_t(length), file);
  std::fclose(file);
  if (read != size_t(length)) {
    MM_Free(block);
    return nullptr;
  }
  block[length] = 0;
  if (size != nullptr) *size = int32_t(length);
  return block;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size, int64_t limit) {
  char path[2048];
  LoadSave_MapToBundlePath(path, sizeof path, name);
  return LoadSave_ReadFileUTF8(path, size, limit);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size, int64_t limit) {
  char path[2048];
  LoadSave_MapToSavePath(path, sizeof path, name);
  return LoadSave_ReadFileUTF8(path, size, limit);
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int32_t count) {
  char path[2048];
  LoadSave_MapToSavePath(path, sizeof path, name);
  if (path[0] == '\0') {
    errno = EACCES;
    return false;
  }
  LoadSave_CreateFileDirectories(path);
  // Through a link the file it names is replaced, as opening the link for
  // writing would replace it, and the link stays.
  const size_t n = count > 0 ? size_t(count) : 0;
  std::string root, rest;
  const int error = LoadSave_BelowSaveArea(path, &root, &rest)
                        ? PlatFile_WriteAtomicBeneath(root.c_str(), rest.c_str(), bytes, n)
                        : PlatFile_WriteAtomicThroughLink(path, bytes, n);
  errno = error;
  return error == 0;
}

bool LoadSave_DeleteSaveFile(const char* name) {
  char path[2048];
  LoadSave_MapToSavePath(path, sizeof path, name);
  if (path[0] == '\0') return false;
  std::string root, rest;
  if (LoadSave_BelowSaveArea(path, &root, &rest)) {
    return PlatFile_DeleteBeneath(root.c_str(), rest.c_str()) == 0;
  }
  // Files only: a folder, or a link to one, is not deleted here.
  std::error_code error;
  if (fs::is_directory(fs::path(path), error)) return false;
  return fs::remove(fs::path(path), error) && !error;
}

void LoadSave_CreateFileDirectories(const char* path) {
  if (path == nullptr) return;
  std::string root, rest;
  if (LoadSave_BelowSaveArea(path, &root, &rest)) {
    PlatDir_CreateBeneath(root.c_str(), FolderOf(rest).c_str());
    return;
  }
  const char* separator = std::strrchr(path, '/');
  if (separator == nullptr) separator = std::strrchr(path, '\\');
  if (separator == nullptr || separator == path) return;
  std::string directory(path, size_t(separator - path));
  Directory_CreateTree(directory.data());
}

FILE* LoadSave_fopenUTF8(const char* path, const char* mode) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  if (mode != nullptr && std::strpbrk(mode, "wa+") == nullptr) return OpenForReading(path);
  std::string root, rest;
  if (mode != nullptr && LoadSave_BelowSaveArea(path, &root, &rest)) {
    return PlatFile_OpenBeneath(root.c_str(), rest.c_str(), mode);
  }
  // A folder opens for reading here, but is no file.
  std::error_code error;
  if (fs::is_directory(fs::path(path), error)) return nullptr;
  return std::fopen(path, mode);
}

bool LoadSave_DirectoryExists(const char* path) {
  std::string root, rest;
  if (!LoadSave_BelowSaveArea(path, &root, &rest)) return Directory_Exists(path);
  PlatBeneathEntry entry;
  return PlatFile_StatBeneath(root.c_str(), rest.c_str(), &entry) == 0 && entry.folder;
}

bool LoadSave_CreateDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string root, rest;
  if (LoadSave_BelowSaveArea(path, &root, &rest)) {
    return PlatDir_CreateBeneath(root.c_str(), rest.c_str()) == 0;
  }
  std::string copy = path;
  return Directory_CreateTree(copy.data());
}

bool LoadSave_DeleteDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string root, rest;
  if (LoadSave_BelowSaveArea(path, &root, &rest)) {
    return PlatDir_DeleteTreeBeneath(root.c_str(), rest.c_str()) == 0;
  }
  return Directory_DeleteTree(path);
}

bool LoadSave_RenameNoReplace(const char* from, const char* to) {
  std::string root, from_rest, to_rest;
  if (LoadSave_BelowSaveArea(from, &root, &from_rest) &&
      LoadSave_BelowSaveArea(to, &root, &to_rest)) {
    return PlatFile_RenameNoReplaceBeneath(root.c_str(), from_rest.c_str(), to_rest.c_str()) == 0;
  }
  return PlatFile_RenameNoReplace(from, to) == 0;
}
