// Indexing of the debug companion file and its look-ups.
#include "runner/data/debug_file.h"

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"

// The one debug file: its block, its size and the offsets and counts of its three indexed lists.
// All zero means none is loaded, and then every look-up below answers null because each count is
// 0.
DebugFile g_DebugFile = {};

namespace {

// Built on each call from the current globals, so it always follows the latest scan or free.
DataImage Image() { return DataImage{g_DebugFile.image, g_DebugFile.size}; }

// Ignores the read's success flag; callers either bound the offset first or treat a 0 word as
// none.
uint32_t ReadU32(const DataImage& image, uint64_t offset) {
  uint32_t v = 0;
  DataImage_ReadU32(image, offset, &v);
  return v;
}

// A u32 count at `at` followed by count u32 words inside the chunk's end.
bool CountedList(const DataImage& image, uint64_t at, uint64_t end, int32_t* count,
                 uint64_t* list) {
  // The count word itself must fit before `end`, and the check is ordered so no sum can overflow.
  // Example: with at = 100 and end = 112, 8 bytes follow the count, so n may be at most (112 - 100
  // - 4) / 4 = 2, and 3 is refused.
  if (at > end || end - at < 4) return false;
  const uint32_t n = ReadU32(image, at);
  if (n > (end - at - 4) / 4) return false;
  *count = int32_t(n);
  *list = at + 4;
  return true;
}

// Text behind a two-step indirection: list entry -> u32 -> text.
const char* IndirectText(int32_t index, int32_t count, uint64_t list) {
  // An absent list has count 0, so every index answers null.
  if (index < 0 || index >= count) return nullptr;
  const DataImage image = Image();
  const uint32_t holder = ReadU32(image, list + 4 * uint64_t(index));
  // An offset of 0 at either step means the entry has no text.
  if (holder == 0) return nullptr;
  uint32_t text = 0;
  if (!DataImage_ReadU32(image, holder, &text) || text == 0) return nullptr;
  return DataImage_Text(image, text);
}

}  // namespace

bool DebugFile_Scan(uint8_t* image_bytes, uint64_t size) {
  DebugFile_Free();
  g_DebugFile.image = image_bytes;
  g_DebugFile.size = size;
  const DataImage image = Image();
  uint32_t length = 0;
  // A length field that disagrees with the size still answers true: the block is kept but nothing
  // is indexed. Example: a 1,000-byte file must hold 992 at offset 4.
  if (!DataImage_ReadU32(image, 4, &length) || uint64_t(length) + 8 != size) return true;

  ChunkWalk walk(image);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    SilentConsole->Output("Process Chunk: %s   %d\n", chunk.tag, int32_t(chunk.length));
    // Empty chunks are skipped without touching the lists.
    if (chunk.length == 0) continue;
    const uint64_t end = chunk.body + chunk.length;
    DebugFile& d = g_DebugFile;
    if (Chunk_Is(chunk, "DBGI")) {
      // The record-offset list starts right after the last entry number, and both must fit inside
      // the chunk. If either does not, both counts are cleared.
      if (!CountedList(image, chunk.body, end, &d.entry_count, &d.entry_numbers) ||
          !CountedList(image, d.entry_numbers + 4 * uint64_t(d.entry_count), end, &d.record_count,
                       &d.record_offsets)) {
        d.entry_count = d.record_count = 0;
        // The rejection is only reported here: the scan goes on to the next chunk and still
        // answers true.
        DataFile_Reject("DBGI", "lists run past the chunk");
      }
    } else if (Chunk_Is(chunk, "SCPT")) {
      if (!CountedList(image, chunk.body, end, &d.source_count, &d.sources)) {
        d.source_count = 0;
        DataFile_Reject("SCPT", "source list runs past the chunk");
      }
    } else if (Chunk_Is(chunk, "INST")) {
      if (!CountedList(image, chunk.body, end, &d.instance_count, &d.instances)) {
        d.instance_count = 0;
        DataFile_Reject("INST", "instance list runs past the chunk");
      }
    }
  }
  return true;
}

void DebugFile_Free() {
  // Frees the block itself, then zeroes every offset and count, so look-ups answer null until the
  // next scan.
  MM_Free(g_DebugFile.image);
  g_DebugFile = DebugFile{};
}

const uint8_t* Code_GetDebugInfo(int32_t index) {
  const DebugFile& d = g_DebugFile;
  if (index < 0 || index >= d.entry_count) return nullptr;
  const DataImage image = Image();
  const int32_t entry = int32_t(ReadU32(image, d.entry_numbers + 4 * uint64_t(index)));
  if (entry < 0 || entry >= d.record_count) return nullptr;
  const uint32_t record = ReadU32(image, d.record_offsets + 4 * uint64_t(entry));
  uint32_t words = 0;
  // The record is a count word followed by that many words, all inside the file. Example: a record
  // at 200 holding 3 needs bytes 204 to 215 inside the image.
  if (record == 0 || !DataImage_ReadU32(image, record, &words) ||
      !DataImage_Contains(image, uint64_t(record) + 4, 4 * uint64_t(words))) {
    return nullptr;
  }
  // The pointer is into the debug block, and stays good until the next scan or DebugFile_Free.
  return d.image + record;
}

const char* DebugFile_SourceText(int32_t index) {
  return IndirectText(index, g_DebugFile.source_count, g_DebugFile.sources);
}

const char* DebugFile_InstanceName(int32_t index) {
  return IndirectText(index, g_DebugFile.instance_count, g_DebugFile.instances);
}
