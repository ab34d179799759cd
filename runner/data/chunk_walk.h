// The "FORM" container of the game data file and of its debug companion:
// the container check, the walk over the chunks, and the one way a
// malformed chunk is reported. The file is untrusted input: every chunk is
// checked to lie inside the image before its body is read.
#pragma once

#include <cstdint>

#include "runner/base/console.h"
#include "runner/base/data_image.h"

struct ChunkHeader {
  char tag[5];  // the four tag bytes and a terminator
  uint64_t body;  // image offset of the body
  uint32_t length;
};

// "FORM" (or the same bytes reversed) at offset 0.
bool DataFile_HasFormMagic(const DataImage& image);
// The length field is the image size - 8 and every chunk header and body
// lies inside the image. Otherwise the fault is reported (naming the chunk
// where there is one) and the result is false.
bool DataFile_CheckContainer(const DataImage& image, const char* what);

// Walks the chunks in file order from offset 8.
class ChunkWalk {
 public:
  explicit ChunkWalk(const DataImage& image) : image_(image) {}
  // The next chunk; false at the end or at a chunk that does not fit.
  bool Next(ChunkHeader* chunk);

 private:
  DataImage image_;
  uint64_t position_ = 8;
};

inline bool Chunk_Is(const ChunkHeader& chunk, const char* tag) {
  return chunk.tag[0] == tag[0] && chunk.tag[1] == tag[1] && chunk.tag[2] == tag[2] &&
         chunk.tag[3] == tag[3];
}

// Reports a malformed chunk on the output console ("Data file: chunk
// <tag>: <fault>") and gives false.
bool DataFile_Reject(const char* tag, const char* format, ...) CONSOLE_PRINTF(2, 3);
