// Texture-page entry list and texture records.
#include "runner/data/texture_chunks.h"

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/chunk_walk.h"

// g_TextureChunks starts with no textures, no page entries and no texture ids.
TextureChunks g_TextureChunks = {0, nullptr, 0, 0, nullptr};

namespace {

constexpr uint64_t kPageEntrySize = 22;

// v starts at 0, so the result is 0 whenever DataImage_ReadU32 leaves it unwritten.
uint32_t ReadU32(const DataImage& image, uint64_t offset) {
  uint32_t v = 0;
  DataImage_ReadU32(image, offset, &v);
  return v;
}

// The body is a u32 count followed by count 4-byte offsets. Dividing rather than multiplying keeps
// the test from overflowing, and the length < 4 test runs before the subtraction: a length of 12
// allows (12 - 4) / 4 = 2 offsets, so a count of 3 is rejected.
bool ReadCount(const DataImage& image, const char* tag, uint64_t body, uint64_t length,
               uint32_t* count) {
  *count = ReadU32(image, body);
  if (length < 4 || *count > (length - 4) / 4) {
    return DataFile_Reject(tag, "count larger than the chunk");
  }
  return true;
}

}  // namespace

void TextureChunks_Free() {
  MM_Free(g_TextureChunks.textures);
  MM_Free(g_TextureChunks.texture_ids);
  g_TextureChunks = {0, nullptr, 0, 0, nullptr};
}

bool TPAG_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  if (!ReadCount(image, "TPAG", body, length, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = ReadU32(image, body + 4 + 4 * uint64_t(i));
    // A zero offset passes without a check; any other offset must have a whole entry inside the
    // image.
    if (entry != 0 && !DataImage_Contains(image, entry, kPageEntrySize)) {
      return DataFile_Reject("TPAG", "entry %u lies outside the file", i);
    }
  }
  g_TextureChunks.page_entry_count = int32_t(count);
  // Only the list's image offset is kept, and TexturePage_EntryOffset reads each offset from the
  // image when asked.
  g_TextureChunks.page_entries = body + 4;
  return true;
}

uint32_t TexturePage_EntryOffset(const DataImage& image, int32_t index) {
  if (index < 0 || index >= g_TextureChunks.page_entry_count) return 0;
  return ReadU32(image, g_TextureChunks.page_entries + 4 * uint64_t(index));
}

bool TXTR_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  if (!ReadCount(image, "TXTR", body, length, &count)) return false;
  const bool newer = g_GameHeaderFlags.newer_runtime;
  // The data offset is always the record's last 4 bytes: at 8 in the newer 12-byte layout and at 4
  // in the 8-byte one.
  const uint64_t record_size = newer ? 12 : 8;
  auto* textures = static_cast<TextureRecord*>(MM_Alloc(uint64_t(count) * sizeof(TextureRecord)));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = ReadU32(image, body + 4 + 4 * uint64_t(i));
    if (record == 0 || !DataImage_Contains(image, record, record_size)) {
      MM_Free(textures);
      return DataFile_Reject("TXTR", "texture %u lies outside the file", i);
    }
    const uint32_t data = ReadU32(image, record + record_size - 4);
    // For example, an image of 1000 bytes with data at 600 gives a data_length of 400.
    if (data == 0 || data >= image.size) {
      MM_Free(textures);
      return DataFile_Reject("TXTR", "data of texture %u lies outside the file", i);
    }
    textures[i] = {ReadU32(image, record), newer ? ReadU32(image, record + 4) : 0,
                   image.base + data, image.size - data};
  }
  // The old records go only after every record has passed, so a rejected chunk leaves the previous
  // textures in place. Their ids are freed as well, since they belonged to those records.
  MM_Free(g_TextureChunks.textures);
  MM_Free(g_TextureChunks.texture_ids);
  g_TextureChunks.texture_ids = nullptr;
  g_TextureChunks.textures = textures;
  g_TextureChunks.texture_count = int32_t(count);
  return true;
}
