#include "runner/services/mapped_path.h"

#include <cstdint>

#include "runner/io/load_save.h"

namespace {

// The mappers refuse a path that does not fit by giving the empty text, so
// an empty answer is asked again with more room; a refused name stays empty.
constexpr int32_t kFirstCapacity = 1024;
constexpr int32_t kLastCapacity = 1 << 20;

std::string Map(int32_t (*mapper)(char*, int32_t, const char*), const char* name) {
  std::string path;
  for (int32_t capacity = kFirstCapacity; capacity <= kLastCapacity; capacity *= 2) {
    path.assign(size_t(capacity), '\0');
    mapper(path.data(), capacity, name);
    path.resize(path.find('\0'));
    if (!path.empty()) break;
  }
  return path;
}

}  // namespace

std::string MappedPath_Save(const char* name) { return Map(LoadSave_MapToSavePath, name); }

std::string MappedPath_Bundle(const char* name) { return Map(LoadSave_MapToBundlePath, name); }
