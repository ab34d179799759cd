// The container check and the chunk walk.
#include "runner/data/chunk_walk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool DataFile_HasFormMagic(const DataImage& image) {
  // An image shorter than the magic cannot hold it; the four bytes are compared as they stand,
  // with no terminator.
  if (image.size < 4) return false;
  return std::memcmp(image.base, "FORM", 4) == 0 || std::memcmp(image.base, "MROF", 4) == 0;
}

bool ChunkWalk::Next(ChunkHeader* chunk) {
  uint32_t length = 0;
  // The length is read first. When the word at position_ + 4 cannot be read, the header is cut off
  // or the walk is at the end; nothing is copied or advanced, so later calls keep giving false.
  if (!DataImage_ReadU32(image_, position_ + 4, &length)) return false;
  std::memcpy(chunk->tag, image_.base + position_, 4);
  chunk->tag[4] = '\0';
  chunk->body = position_ + 8;
  chunk->length = length;
  if (!DataImage_Contains(image_, chunk->body, length)) return false;
  position_ = chunk->body + length;
  return true;
}

bool DataFile_CheckContainer(const DataImage& image, const char* what) {
  uint32_t length = 0;
  if (image.base == nullptr || !DataImage_ReadU32(image, 4, &length)) {
    OutputConsole->Output("%s: too short for a container (%llu bytes)\n", what,
                          static_cast<unsigned long long>(image.size));
    return false;
  }
  // Widened before the add, so a length of 0xFFFFFFFF cannot wrap; a 100-byte file needs 92 here.
  if (uint64_t(length) + 8 != image.size) {
    OutputConsole->Output("%s: container length %u does not match the file size %llu\n", what,
                          length, static_cast<unsigned long long>(image.size));
    return false;
  }
  uint64_t position = 8;
  while (position < image.size) {
    char tag[5] = {};
    uint32_t chunk_length = 0;
    // The copy is clamped, so a header cut off after two bytes still names those two.
    std::memcpy(tag, image.base + position, std::min<uint64_t>(4, image.size - position));
    if (!DataImage_ReadU32(image, position + 4, &chunk_length)) {
      return DataFile_Reject(tag, "chunk header cut off at offset %llu",
                             static_cast<unsigned long long>(position));
    }
    if (!DataImage_Contains(image, position + 8, chunk_length)) {
      return DataFile_Reject(tag, "length %u runs past the end of the file", chunk_length);
    }
    // A chunk at 8 with length 12 puts the next header at 28; the loop ends exactly at the file's
    // end.
    position += 8 + uint64_t(chunk_length);
  }
  return true;
}

bool DataFile_Reject(const char* tag, const char* format, ...) {
  char fault[512];
  va_list args;
  va_start(args, format);
  // A longer fault is cut to 511 characters.
  std::vsnprintf(fault, sizeof fault, format, args);
  va_end(args);
  OutputConsole->Output("Data file: chunk %.4s: %s\n", tag, fault);
  return false;
}
