// The embedded-image table: reading "EMBI" and finding an image by name.
#include "runner/graphics/sprites/embedded_image.h"

#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"
#include "runner/render/texture_table.h"

EmbeddedImageTable g_EmbeddedImages = {};

// The chunk is a version word and a count word, then count records of two words each: a name
// offset and a page-entry offset into the image.
bool GR_EmbeddedImage_Load(const DataImage& image, uint64_t body, uint64_t length) {
  // The old table is freed first, so every reject below leaves g_EmbeddedImages empty.
  EmbeddedImage_Free();
  uint32_t version = 0;
  uint32_t count = 0;
  if (length < 8 || !DataImage_ReadU32(image, body, &version) ||
      !DataImage_ReadU32(image, body + 4, &count)) {
    return DataFile_Reject("EMBI", "chunk too short");
  }
  if (version != 1) return DataFile_Reject("EMBI", "version %u is not supported", version);
  // Bounds the record array by the chunk: a length of 40 leaves 32 bytes, so at most 4 records,
  // and the unchecked reads in the loop stay inside the chunk's length.
  if (count > (length - 8) / 8) return DataFile_Reject("EMBI", "count larger than the chunk");
  if (count == 0) return true;
  auto* images = static_cast<EmbeddedImage*>(MM_Alloc(uint64_t(count) * sizeof(EmbeddedImage)));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name = 0;
    uint32_t entry = 0;
    DataImage_ReadU32(image, body + 8 + 8 * uint64_t(i), &name);
    DataImage_ReadU32(image, body + 12 + 8 * uint64_t(i), &entry);
    // An offset of 0 means the record has no name; likewise for the page entry below.
    if (name != 0) {
      images[i].name = DataImage_Text(image, name);
      if (images[i].name == nullptr) {
        MM_Free(images);
        return DataFile_Reject("EMBI", "image %u: name lies outside the file", i);
      }
    }
    if (entry != 0) {
      if (!DataImage_Contains(image, entry, sizeof(TexturePageEntry))) {
        MM_Free(images);
        return DataFile_Reject("EMBI", "image %u: page entry lies outside the file", i);
      }
      // Page entries are used in place, as the texture chunks use them.
      images[i].page_entry =
          reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(image.base) + entry);
    }
  }
  // Published only after every record passed, so a rejected load never leaves a partly filled
  // table.
  g_EmbeddedImages = {int32_t(count), images};
  return true;
}

// Linear scan in table order, so the first match wins.
EmbeddedImage* GR_EmbeddedImage_Find(const char* name, bool substring) {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < g_EmbeddedImages.count; ++i) {
    EmbeddedImage& image = g_EmbeddedImages.images[i];
    if (image.name == nullptr) continue;
    const bool match =
        substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0;
    if (match) return &image;
  }
  return nullptr;
}

// Resetting to {} makes count 0, so Find sees no entries after a free or a rejected load.
void EmbeddedImage_Free() {
  MM_Free(g_EmbeddedImages.images);
  g_EmbeddedImages = {};
}
