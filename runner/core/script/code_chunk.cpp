// The CODE and GLOB tables of the loaded data file.
#include "runner/core/script/code_chunk.h"

#include "runner/base/console.h"

CodeChunkTables g_CodeChunkTables = {{nullptr, 0}, 0, 0, false};
GlobChunk g_GlobChunk = {{nullptr, 0}, 0, 0};

namespace {

// Reads the count of a {u32 count, count u32 words} body; false when the
// body is not inside the image or too short for its count.
bool ReadCountedList(const DataImage& image, uint64_t offset, uint64_t size, int32_t* count) {
  uint32_t n = 0;
  if (size < 4 || !DataImage_Contains(image, offset, size) ||
      !DataImage_ReadU32(image, offset, &n)) {
    return false;
  }
  if (n > (size - 4) / 4 || n > uint32_t(INT32_MAX)) return false;
  *count = int32_t(n);
  return true;
}

}  // namespace

bool CodeChunk_Set(const DataImage& image, uint64_t offset, uint64_t size) {
  CodeChunk_Clear();
  int32_t count = 0;
  if (!ReadCountedList(image, offset, size, &count)) {
    DebugOutputConsole->Output("Code_Load :: bad code chunk: entry count larger than the chunk\n");
    return false;
  }
  g_CodeChunkTables = {image, offset + 4, count, true};
  return true;
}

void CodeChunk_Clear() { g_CodeChunkTables = {{nullptr, 0}, 0, 0, false}; }

uint32_t CodeChunk_EntryOffset(int32_t index) {
  const CodeChunkTables& t = g_CodeChunkTables;
  uint32_t offset = 0;
  if (!t.present || index < 0 || index >= t.count) return 0;
  DataImage_ReadU32(t.image, t.table + uint64_t(index) * 4, &offset);  // inside: count checked
  return offset;
}

bool GlobChunk_Set(const DataImage& image, uint64_t offset, uint64_t size) {
  GlobChunk_Clear();
  int32_t count = 0;
  if (!ReadCountedList(image, offset, size, &count)) {
    DebugOutputConsole->Output("GLOB :: bad global-script chunk: count larger than the chunk\n");
    return false;
  }
  g_GlobChunk = {image, offset + 4, count};
  return true;
}

void GlobChunk_Clear() { g_GlobChunk = {{nullptr, 0}, 0, 0}; }

int32_t GlobChunk_Entry(int32_t index) {
  uint32_t entry = 0;
  if (index < 0 || index >= g_GlobChunk.count) return -1;
  DataImage_ReadU32(g_GlobChunk.image, g_GlobChunk.list + uint64_t(index) * 4, &entry);
  return int32_t(entry);
}
