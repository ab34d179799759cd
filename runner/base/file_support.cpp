// Directory and file-name helpers over the standard library's file system.
#include "runner/base/file_support.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/file_beneath.h"
#include "runner/base/memory_manager.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char* Copy(const char* text, size_t length) {
  auto* copy = static_cast<char*>(MM_Alloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// A separator other than the host's names the same thing here.
fs::path HostPath(const std::string& text) {
  std::string path = text;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return fs::path(path);
}

bool IsDrive(const char* path, size_t length) {
  return (length == 2 && path[1] == ':') || (length == 1 && IsSeparator(path[0]));
}

}  // namespace

bool Directory_Exists(const char* path) {
  std::error_code error;
  return path != nullptr && path[0] != '\0' && fs::is_directory(HostPath(path), error);
}

bool File_Exists(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::error_code error;
  const fs::file_status status = fs::status(HostPath(path), error);
  if (error || !fs::exists(status)) return false;
  return !fs::is_directory(status) && !fs::is_block_file(status) &&
         !fs::is_character_file(status);
}

bool Directory_Create(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::error_code error;
  return fs::create_directory(HostPath(path), error) && !error;
}

char* File_StripTrailingBackslash(char* path) {
  const size_t length = std::strlen(path);
  if (length >= 2 && IsSeparator(path[length - 1])) path[length - 1] = '\0';
  return path;
}

bool Directory_CreateTree(char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  // A trailing slash names the folder itself, so it is created like one
  // without; a short name is a folder like any other: only a drive or the
  // root alone is never made.
  File_StripTrailingBackslash(path);
  const size_t length = std::strlen(path);
  if (IsDrive(path, length)) return true;
  if (Directory_Exists(path)) return true;
  size_t cut = length;
  while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
  // The root keeps its separator: "/a" has the parent "/".
  const size_t parent_length = cut > 1 ? cut - 1 : cut;
  std::string parent(path, parent_length);
  if (parent == path) return true;
  if (!Directory_CreateTree(parent.data())) return false;
  return Directory_Create(path);
}

void Directory_Delete(const char* path) {
  if (path != nullptr) Directory_DeleteTree(path);
}

// By folder handles, so that a folder swapped for a link while the tree is
// walked is not followed either.
bool Directory_DeleteTree(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  return PlatDir_DeleteTree(HostPath(path).c_str()) == 0;
}

char* File_ExtractDrive(const char* path) {
  if (path != nullptr && path[0] != '\0' && path[1] == ':') return Copy(path, 2);
  return Copy("", 0);
}

char* File_ExtractExtension(const char* name) {
  const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
  return dot != nullptr ? Copy(dot, std::strlen(dot)) : Copy("", 0);
}

char* File_ExtractName(const char* path) {
  if (path == nullptr) return Copy("", 0);
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSeparator(*p)) last = p + 1;
  }
  return Copy(last, std::strlen(last));
}

char* Platform_GetCurrentDirectory() {
  std::error_code error;
  const std::string text = fs::current_path(error).string();
  return Copy(text.c_str(), error ? 0 : text.size());
}

bool Platform_SetCurrentDirectory(const char* path) {
  std::error_code error;
  fs::current_path(HostPath(path), error);
  return !error;
}
