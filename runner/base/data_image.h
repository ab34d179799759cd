// The loaded game data file as the script runtime reads it: bounds-checked
// reads from its bytes, and its string table. The file is untrusted, so
// every offset read from it is checked against the image before use.
#pragma once

#include <cstdint>

struct DataImage {
  const uint8_t* base;
  uint64_t size;
};

// False when the four bytes at offset do not lie inside the image.
bool DataImage_ReadU32(const DataImage& image, uint64_t offset, uint32_t* out);
// The zero-terminated text at offset, or null when the offset is outside
// the image or the text has no terminator inside it.
const char* DataImage_Text(const DataImage& image, uint64_t offset);
// Whether [offset, offset + size) lies inside the image.
bool DataImage_Contains(const DataImage& image, uint64_t offset, uint64_t size);

// The data file's string table, filled by the loader: texts[i] is entry i
// (null for an entry without text).
struct StringTable {
  int32_t count;
  const char* const* texts;
};
extern StringTable g_StringTable;
