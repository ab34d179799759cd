// The code tables of the loaded data file that code objects and the script
// table read: the CODE chunk's table of entry offsets and the GLOB list of
// global-script initialisers. The loader hands over each chunk's body; the
// setters check the body's count against its size, so every later read of
// the table stays inside the chunk.
#pragma once

#include <cstdint>

#include "runner/base/data_image.h"

// A u32 count, then count u32 image offsets of code entries (0: no entry).
struct CodeChunkTables {
  DataImage image;
  uint64_t table;  // image offset of the first entry offset
  int32_t count;
  bool present;
};
extern CodeChunkTables g_CodeChunkTables;

// A u32 count, then count u32 code entry numbers.
struct GlobChunk {
  DataImage image;
  uint64_t list;  // image offset of the first entry number
  int32_t count;
};
extern GlobChunk g_GlobChunk;

// Takes the CODE chunk body of size bytes at offset in the image. A body
// that does not hold its count of offsets is reported and rejected (false):
// there is then no table.
bool CodeChunk_Set(const DataImage& image, uint64_t offset, uint64_t size);
void CodeChunk_Clear();
// The image offset of entry index; 0 for no entry or an index outside.
uint32_t CodeChunk_EntryOffset(int32_t index);

// Takes the GLOB chunk body; a body too short for its count is reported and
// rejected (false), leaving no global scripts.
bool GlobChunk_Set(const DataImage& image, uint64_t offset, uint64_t size);
void GlobChunk_Clear();
// The code entry number of global script index; -1 outside 0 .. count - 1.
int32_t GlobChunk_Entry(int32_t index);
