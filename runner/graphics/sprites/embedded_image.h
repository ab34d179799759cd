// Embedded images ("EMBI"): named images on the texture pages that the
// runner itself looks up by name (the particle shapes). Names and page
// entries point into the loaded game data.
#pragma once

#include <cstdint>

struct DataImage;
struct TexturePageEntry;

struct EmbeddedImage {
  const char* name;              // null when the record has none
  TexturePageEntry* page_entry;  // null when the record has none
};

struct EmbeddedImageTable {
  int32_t count;
  EmbeddedImage* images;
};
extern EmbeddedImageTable g_EmbeddedImages;

// Reads "EMBI": false unless its version is 1, or (reported) when a name
// or page entry lies outside the image; the table is then empty.
bool GR_EmbeddedImage_Load(const DataImage& image, uint64_t body, uint64_t length);
// The first image named name (substring false) or whose name contains name
// (substring true); unnamed images are skipped; null for a null name.
EmbeddedImage* GR_EmbeddedImage_Find(const char* name, bool substring);
void EmbeddedImage_Free();
