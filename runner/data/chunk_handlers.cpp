// The registry of the chunk readers above the loader.
#include "runner/data/chunk_handlers.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/data/data_file.h"

namespace {

// Each tag keeps at most four readers; a fifth distinct one is reported and dropped.
constexpr int32_t kRowsPerTag = 4;
constexpr int32_t kTags = 64;

struct TagRows {
  char tag[5] = {};
  ChunkHandler rows[kRowsPerTag] = {};
  int32_t count = 0;
};

// Constant-initialised, so layers may register before any other static.
constinit TagRows g_tags[kTags] = {};
constinit int32_t g_tag_count = 0;

// Rows are duplicates when all four step pointers match.
bool SameSteps(const ChunkHandler& a, const ChunkHandler& b) {
  return a.init == b.init && a.load == b.load && a.prepare == b.prepare && a.free == b.free;
}

TagRows* Find(const char* tag) {
  for (int32_t i = 0; i < g_tag_count; ++i) {
    // Compares only the first four bytes, so the tag passed must hold at least four.
    if (std::memcmp(g_tags[i].tag, tag, 4) == 0) return &g_tags[i];
  }
  return nullptr;
}

void Add(const ChunkHandler& row) {
  // Rows with a null tag, a tag not exactly four characters long, or one the data file does not
  // know are reported and skipped.
  if (row.tag == nullptr || std::strlen(row.tag) != 4 || !DataFile_KnowsChunk(row.tag)) {
    OutputConsole->Output("INTERNAL ERROR: no chunk \"%s\" to read\n",
                          row.tag != nullptr ? row.tag : "");
    return;
  }
  TagRows* tag = Find(row.tag);
  if (tag == nullptr) {
    // Once all 64 tags are taken, rows for a new tag are dropped without a message.
    if (g_tag_count == kTags) return;  // more tags than the loader knows
    tag = &g_tags[g_tag_count++];
    // Five bytes: the four checked characters plus the terminator.
    std::memcpy(tag->tag, row.tag, 5);
    tag->count = 0;
  }
  for (int32_t i = 0; i < tag->count; ++i) {
    // The same steps registered again for this tag are ignored.
    if (SameSteps(tag->rows[i], row)) return;
  }
  if (tag->count == kRowsPerTag) {
    OutputConsole->Output("INTERNAL ERROR: too many readers of chunk \"%s\"\n", row.tag);
    return;
  }
  tag->rows[tag->count++] = row;
}

}  // namespace

void ChunkHandlers_Register(const ChunkHandler* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Add(rows[i]);
}

// Forgets every tag; a tag's count is set to 0 again when it is next added.
void ChunkHandlers_Reset() { g_tag_count = 0; }

int32_t ChunkHandlers_ForTag(const char* tag, const ChunkHandler** rows) {
  const TagRows* found = Find(tag);
  *rows = found != nullptr ? found->rows : nullptr;
  return found != nullptr ? found->count : 0;
}
