// Bounds-checked reads from the game data image, and the string table.
#include "runner/base/data_image.h"

#include <cstring>

StringTable g_StringTable = {0, nullptr};

bool DataImage_Contains(const DataImage& image, uint64_t offset, uint64_t size) {
  // The check is written as size <= image.size - offset only after offset is known to be within
  // the image, so offset + size is never formed and cannot wrap. For example, size 10, offset 8,
  // size 4 gives 4 <= 2, which is false.
  return offset <= image.size && size <= image.size - offset;
}

bool DataImage_ReadU32(const DataImage& image, uint64_t offset, uint32_t* out) {
  if (!DataImage_Contains(image, offset, 4)) return false;
  const uint8_t* p = image.base + offset;
  *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return true;
}

const char* DataImage_Text(const DataImage& image, uint64_t offset) {
  if (offset >= image.size) return nullptr;
  // The terminator is sought only among the bytes left in the image.
  const void* end = std::memchr(image.base + offset, 0, image.size - offset);
  return end != nullptr ? reinterpret_cast<const char*>(image.base + offset) : nullptr;
}
